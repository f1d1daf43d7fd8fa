#include "app/settings/SupportEmailCopy.h"

#include <algorithm>

namespace cw {

SupportEmailCopy::SupportEmailCopy(std::function<void(const std::string&)> putOnClipboard, Scheduler& mainQueue,
                                   std::string address)
    : putOnClipboard_(std::move(putOnClipboard)), main_(mainQueue), address_(std::move(address)), emailCopied_(false) {}

SupportEmailCopy::~SupportEmailCopy() {
  for (const auto& [due, reset] : resets_) reset->cancel();
}

void SupportEmailCopy::copy() {
  putOnClipboard_(address_);
  emailCopied_.assign(true);
  // Resets that are due are dropped: the list holds only the presses of the last 2 s.
  const MonoTime now = main_.now();
  std::erase_if(resets_, [now](const auto& r) { return r.first <= now; });
  const Duration delay = durationFromSeconds(kEmailCopiedSeconds);
  resets_.emplace_back(now + delay, main_.postAfter(delay, [this] { emailCopied_.assign(false); }));
}

}  // namespace cw
