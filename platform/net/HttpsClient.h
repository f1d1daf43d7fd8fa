// HttpsClient: one HTTPS GET, answered once on the client's own callback thread. QtHttpsClient
// is the implementation; tests of its callers use a fake.
//
//   client.get({"https://cuewright.app/cuewright/api/version.json"}, [](HttpsResponse r) { ... });
//
// What every implementation guarantees: the server's certificate and host name are verified
// (an untrusted or mismatched certificate is an error); no redirect leads away from https;
// nothing is taken from or put into a cache; the transfer gives up once no data has moved for
// `timeout`; a body larger than `maxBodyBytes` is an error, and reading stops there. A client
// destroyed before its answer drops `done` without running it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"

namespace cw {

struct HttpsRequest {
  std::string url;
  Duration timeout = std::chrono::seconds(10);
  std::size_t maxBodyBytes = 64 * 1024;
};

struct HttpsResponse {
  std::optional<std::string> error;  // transport, TLS, time-out, redirect or size failure
  std::optional<std::string> body;   // none: no body was delivered
  int statusCode = 0;                // HTTP status; 0 when there was no answer
  std::string finalURL;              // where the body came from; empty when nothing redirected
};

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  // Starts the request; `done` runs exactly once, on the client's callback thread, unless the
  // client goes away first.
  // Main thread; never blocks.
  virtual void get(HttpsRequest request, std::function<void(HttpsResponse)> done) = 0;
};

}  // namespace cw
