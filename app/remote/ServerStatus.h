// ServerStatus: where the phone remote's server stands, as the settings window shows it.
// Two values are equal when they are the same case and, for `error`, hold the same text.
//
//   if (server.status()() == ServerStatus::ready()) ...
//   ServerStatus::error("Self-test timed out — check firewall").message  // shown to the user
//
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace cw {

struct ServerStatus {
  enum class Kind : std::uint8_t {
    stopped,    // not listening; the initial value
    starting,   // start() was called; the listener is being created
    verifying,  // listening; the loopback self-test runs
    ready,      // the self-test got its pong; phones get the state
    error,      // `message` says what went wrong
  };

  Kind kind = Kind::stopped;
  std::string message;  // `error` only

  [[nodiscard]] static ServerStatus stopped() { return {Kind::stopped, {}}; }
  [[nodiscard]] static ServerStatus starting() { return {Kind::starting, {}}; }
  [[nodiscard]] static ServerStatus verifying() { return {Kind::verifying, {}}; }
  [[nodiscard]] static ServerStatus ready() { return {Kind::ready, {}}; }
  [[nodiscard]] static ServerStatus error(std::string message) { return {Kind::error, std::move(message)}; }

  // The states in which start() does nothing and the settings' button stops instead.
  [[nodiscard]] bool isRunning() const {
    return kind == Kind::starting || kind == Kind::verifying || kind == Kind::ready;
  }

  friend bool operator==(const ServerStatus&, const ServerStatus&) = default;
};

}  // namespace cw
