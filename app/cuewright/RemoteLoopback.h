// RemoteLoopback: CUEWRIGHT_REMOTE_LOOPBACK=1 keeps the phone remote on this machine: the
// server listens on 127.0.0.1 only, on any free port, and its address (and QR code) name
// 127.0.0.1. For tests that drive the application with a local browser; without the variable
// the server listens on every interface on port 9847 and names the LAN address.
//
//   RemoteLoopback loopback = RemoteLoopback::fromEnvironment();
//   TeleprompterRemoteServer server(main, loopback.port(9847), loopback.options());
//
// Main thread; reads the environment once.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/remote/TeleprompterRemoteServer.h"

namespace cw {

class RemoteLoopback {
 public:
  static constexpr const char* kEnvironmentVariable = "CUEWRIGHT_REMOTE_LOOPBACK";

  [[nodiscard]] static RemoteLoopback fromEnvironment() {
    const char* raw = std::getenv(kEnvironmentVariable);
    return RemoteLoopback(raw != nullptr && std::string_view(raw) == "1");
  }

  [[nodiscard]] bool isOn() const { return on_; }
  [[nodiscard]] std::uint16_t port(std::uint16_t normal) const { return on_ ? 0 : normal; }
  [[nodiscard]] RemoteServerOptions options() const {
    RemoteServerOptions o;
    if (on_) {
      o.bindAddress = "127.0.0.1";
      o.urlAddress = "127.0.0.1";
    }
    return o;
  }

 private:
  explicit RemoteLoopback(bool on) : on_(on) {}
  bool on_;
};

}  // namespace cw
