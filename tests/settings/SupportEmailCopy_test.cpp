// The support address's copy button on virtual time: "Copied!" from the first press until 2 s
// after it, whatever presses follow.
#include "app/settings/SupportEmailCopy.h"

#include <gtest/gtest.h>

#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeClipboard.h"
#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {

// Adapts the fake clipboard to the copy's write callback. The lambda keeps a reference, so the
// clipboard must outlive the copy.
std::function<void(const std::string&)> onClipboard(FakeClipboard& clipboard) {
  return [&clipboard](const std::string& text) { clipboard.setText(text); };
}

// The hide is timed from the first press. A second press at 1 s writes the clipboard again but
// does not push the reset back, so the flag drops at exactly 2 s.
TEST(SupportEmailCopy, PressesAtZeroAndOneSecondHideTheConfirmationAtTwo) {
  VirtualScheduler main;
  FakeClipboard clipboard;
  SupportEmailCopy copy(onClipboard(clipboard), main, "support@example.org");
  EXPECT_FALSE(copy.emailCopied()());

  copy.copy();
  EXPECT_TRUE(copy.emailCopied()());
  EXPECT_EQ(clipboard.text(), "support@example.org");
  main.advance(secs(1.0));
  copy.copy();
  EXPECT_EQ(clipboard.writes, 2);
  main.advance(secs(0.999));
  EXPECT_TRUE(copy.emailCopied()()) << "at 1.999 s";
  main.advance(secs(0.001));
  EXPECT_FALSE(copy.emailCopied()()) << "2 s after the first press, not the second";
  main.advance(secs(1.0));
  EXPECT_FALSE(copy.emailCopied()());
}

// Once the flag has dropped, a new press starts a fresh 2 s window measured from that press.
TEST(SupportEmailCopy, APressAfterTheResetShowsItAgainForTwoSeconds) {
  VirtualScheduler main;
  FakeClipboard clipboard;
  SupportEmailCopy copy(onClipboard(clipboard), main, "a@b.c");
  copy.copy();
  main.advance(secs(2.5));
  ASSERT_FALSE(copy.emailCopied()());
  copy.copy();
  EXPECT_TRUE(copy.emailCopied()());
  main.advance(secs(1.9));
  EXPECT_TRUE(copy.emailCopied()());
  main.advance(secs(0.1));
  EXPECT_FALSE(copy.emailCopied()());
}

// The main queue, counting the work it runs that was not cancelled.
class CountingScheduler final : public Scheduler {
 public:
  explicit CountingScheduler(VirtualScheduler& inner) : inner_(inner) {}
  // Plain posts cannot be cancelled, so every one that runs is counted.
  void post(std::function<void()> work) override {
    inner_.post([this, work = std::move(work)] {
      ++ran;
      work();
    });
  }
  // A delayed item is checked for cancellation only when it comes due. Only items that still
  // perform are counted, so ran shows whether a reset really ran.
  void schedule(std::shared_ptr<WorkItem> item, Duration delay) override {
    inner_.postAfter(delay, [this, item] {
      if (item->isCancelled()) return;
      ++ran;
      item->perform();
    });
  }
  [[nodiscard]] MonoTime now() const override { return inner_.now(); }
  int ran = 0;

 private:
  VirtualScheduler& inner_;
};

// Two presses schedule two delayed items. Destroying the copy cancels them, so they leave the
// queue when due but neither performs. With a live copy, its single reset does run and clears the
// flag.
TEST(SupportEmailCopy, AResetDueAfterTheButtonIsGoneNeverRuns) {
  VirtualScheduler virtualTime;
  CountingScheduler main(virtualTime);
  FakeClipboard clipboard;
  {
    SupportEmailCopy copy(onClipboard(clipboard), main, "a@b.c");
    copy.copy();
    copy.copy();
    ASSERT_EQ(virtualTime.pendingCount(), 2u);
  }
  virtualTime.advance(secs(3));
  EXPECT_EQ(virtualTime.pendingCount(), 0u) << "the resets' time has come";
  EXPECT_EQ(main.ran, 0) << "a reset ran after its button was gone";

  // The same presses with the button alive: the count sees its reset.
  SupportEmailCopy copy(onClipboard(clipboard), main, "a@b.c");
  copy.copy();
  virtualTime.advance(secs(3));
  EXPECT_EQ(main.ran, 1);
  EXPECT_FALSE(copy.emailCopied()());
}

}  // namespace
}  // namespace cw::test
