// SupportEmailCopy: the About section's copy button: puts the support address on the
// clipboard and shows "Copied!" for 2.0 s. Each press schedules its own reset and none is
// cancelled, so after quick presses the confirmation goes 2 s after the first.
//
//   SupportEmailCopy copy([&](const std::string& t) { clipboard.setText(t); }, mainQueue, kSupportEmail);
//   copy.copy();                              // emailCopied() is true
//   // 2 s later on the main queue: false
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"

namespace cw {

inline constexpr double kEmailCopiedSeconds = 2.0;

class SupportEmailCopy {
 public:
  // `putOnClipboard` replaces the clipboard's content with the text.
  SupportEmailCopy(std::function<void(const std::string&)> putOnClipboard, Scheduler& mainQueue, std::string address);
  // Resets still pending never run.
  ~SupportEmailCopy();
  SupportEmailCopy(const SupportEmailCopy&) = delete;
  SupportEmailCopy& operator=(const SupportEmailCopy&) = delete;

  [[nodiscard]] const Published<bool>& emailCopied() const { return emailCopied_; }
  [[nodiscard]] const std::string& address() const { return address_; }
  void copy();

 private:
  std::function<void(const std::string&)> putOnClipboard_;
  Scheduler& main_;
  std::string address_;
  Published<bool> emailCopied_;
  std::vector<std::pair<MonoTime, std::shared_ptr<WorkItem>>> resets_;  // due time, reset
};

}  // namespace cw
