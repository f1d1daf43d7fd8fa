// An HTTPS client whose requests wait until the test answers them (from any thread), and a
// settable wall clock.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/net/HttpsClient.h"
#include "tests/fakes/FakeWallClock.h"

namespace cw::test {

// A version document naming 1.4.2, as the site serves it.
inline constexpr const char* kValid =
    R"({"version": "1.4.2", "url": "https://cuewright.app/get", "notes": "Faster scrolling"})";

class FakeHttpsClient final : public HttpsClient {
 public:
  void get(HttpsRequest request, std::function<void(HttpsResponse)> done) override {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    pending_.push_back(std::move(done));
  }
  // Answers the oldest pending request; false when there is none.
  bool respond(HttpsResponse response) {
    std::function<void(HttpsResponse)> done;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return false;
      done = std::move(pending_.front());
      pending_.pop_front();
    }
    done(std::move(response));
    return true;
  }
  bool respondBody(std::string body, int status = 200) {
    HttpsResponse r;
    r.body = std::move(body);
    r.statusCode = status;
    return respond(std::move(r));
  }
  [[nodiscard]] std::vector<HttpsRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  [[nodiscard]] std::size_t pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<HttpsRequest> requests_;
  std::deque<std::function<void(HttpsResponse)>> pending_;
};

}  // namespace cw::test
