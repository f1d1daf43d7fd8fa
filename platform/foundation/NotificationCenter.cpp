/*
 * Keeps one subject per notification name, created by the first addObserver for that name. Posting
 * a name nobody has observed returns before a Notification is built.
 */
#include "platform/foundation/NotificationCenter.h"

namespace cw {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

Cancellable NotificationCenter::addObserver(const std::string& name, Sink<Notification> observer) {
  auto& subject = subjects_[name];
  // Entries are never removed, so a name keeps its subject after every observer cancels.
  if (!subject) subject = std::make_unique<Subject<Notification>>();
  return subject->publisher().sink(std::move(observer));
}

void NotificationCenter::post(const std::string& name, std::any object) {
  auto it = subjects_.find(name);
  if (it == subjects_.end()) return;
  it->second->send(Notification{name, std::move(object)});
}

}  // namespace cw
