// QtHttpsClient: HttpsClient over Qt Network (QNetworkAccessManager).
//
// The server's certificate chain is checked against the system's CA store and its name
// against the address; a redirect is followed only when it stays on https; nothing is read
// from or written to a cache; the request's `timeout` is the transfer time-out (the request
// fails once no byte has moved for that long); a body larger than `maxBodyBytes` aborts the
// transfer and is reported as an error. Only https addresses are fetched.
//
//   QtHttpsClient https;   // on a thread that runs a Qt event loop (the app's main thread)
//   https.get({"https://cuewright.app/cuewright/api/version.json"},
//             [](HttpsResponse r) { ... });   // later, once, on that same thread
//
// Owning thread: the thread that constructs the client; it must run a Qt event loop, and
// every call and every `done` happens there. `done` never runs inside `get`. A client
// destroyed while requests run abandons them: their `done` is released without running, so
// nothing calls back into freed memory.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/HttpsClient.h"

namespace cw {

class QtHttpsClient final : public HttpsClient {
 public:
  static constexpr int kMaxRedirects = 10;

  // Owning thread, after the Qt application object exists; never blocks: the TLS back-end
  // loads at the first request, which blocks briefly then (and reads the system store when
  // `extraCaCertificatesPem` is given). `extraCaCertificatesPem`: PEM certificates trusted in
  // addition to the system's store; for tests only.
  explicit QtHttpsClient(const std::string& extraCaCertificatesPem = {});
  // Owning thread; never blocks. Aborts running requests without calling their `done`.
  ~QtHttpsClient() override;
  QtHttpsClient(const QtHttpsClient&) = delete;
  QtHttpsClient& operator=(const QtHttpsClient&) = delete;

  // Owning thread; does not wait for the network (the process's first request loads Qt's TLS
  // backend). `done` runs exactly once, later, on the owning thread, unless the client is
  // destroyed first.
  void get(HttpsRequest request, std::function<void(HttpsResponse)> done) override;

  // Owning thread: requests whose `done` has not yet been queued.
  [[nodiscard]] std::size_t runningCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
