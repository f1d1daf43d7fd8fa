// NotificationCenter: in-process notifications by name, delivered synchronously on the
// posting thread (the main thread) to observers in the order they were added.
//
//   Cancellable token = center.addObserver("navigateToTab", [](const Notification& n) {
//     if (auto* tab = n.objectAs<std::string>()) select(*tab);
//   });
//   center.post("navigateToTab", std::string("Recording"));
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Observable.h"

namespace cw {

struct Notification {
  std::string name;
  std::any object;

  template <class T>
  [[nodiscard]] const T* objectAs() const {
    return std::any_cast<T>(&object);
  }
};

// Main thread only.
class NotificationCenter {
 public:
  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process's default centre.
  static NotificationCenter& defaultCenter();

  [[nodiscard]] Cancellable addObserver(const std::string& name, Sink<Notification> observer);
  void post(const std::string& name, std::any object = {});

 private:
  std::map<std::string, std::unique_ptr<Subject<Notification>>> subjects_;
};

}  // namespace cw
