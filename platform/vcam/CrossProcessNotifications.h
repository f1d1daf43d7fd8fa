// CrossProcessNotifications: named notifications between the processes of one user, in place
// of a system-wide notify centre. Each observing process binds one datagram socket in the
// runtime folder's notify/; posting sends the name to every socket there. A receiver takes a
// name only from a sender of its own user (the kernel's SCM_CREDENTIALS) and only when it is
// a plain name; it runs the handlers on the queue it was given.
//
//   auto listener = NotificationListener::open(notifyFolder, mainQueue, &why);
//   Cancellable token = listener->observe("com.cuewright.streamStarted", [] { ... });
//   NotificationPoster(notifyFolder).post("com.cuewright.streamStarted");
//
// Any thread. post() never blocks (a full receiver misses the notification); handlers run on
// the listener's queue, in arrival order.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"

namespace cw::vcam {

// Names are 1 to 255 characters of letters, digits, '.', '-' and '_'.
[[nodiscard]] bool isNotificationName(std::string_view name);

class NotificationPoster {
 public:
  explicit NotificationPoster(std::filesystem::path notifyFolder) : folder_(std::move(notifyFolder)) {}
  // Sends `name` to every listener; removes sockets whose process is gone. Returns how many
  // listeners took it.
  int post(const std::string& name) const;

 private:
  std::filesystem::path folder_;
};

class NotificationListener {
 public:
  // Null (and `why`) when the socket cannot be made.
  [[nodiscard]] static std::unique_ptr<NotificationListener> open(const std::filesystem::path& notifyFolder,
                                                                  Scheduler& queue, std::string* why = nullptr);
  ~NotificationListener();
  NotificationListener(const NotificationListener&) = delete;
  NotificationListener& operator=(const NotificationListener&) = delete;

  // Runs `handler` on the queue each time `name` arrives, until the token goes.
  [[nodiscard]] Cancellable observe(const std::string& name, std::function<void()> handler);
  [[nodiscard]] const std::filesystem::path& socketPath() const;

 private:
  struct State;
  explicit NotificationListener(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace cw::vcam
