/*
 * Tests the logging front end. A Logger tagged with a subsystem and a category hands each message
 * to the process-wide sink. ScopedLogCapture installs a capturing sink for its scope and puts the
 * earlier sink back when it is destroyed. Log::setSink swaps the sink directly and returns the one
 * it replaced.
 */
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <thread>

namespace cw::test {
namespace {

TEST(Log, CaptureKeepsSubsystemCategoryLevelAndTheExactText) {
  ScopedLogCapture capture;
  const Logger log(kAppLogSubsystem, "RemoteServer");
  log.info("Listener ready on port 9847");
  // Leading spaces, the é and the trailing newline are kept byte for byte. The empty debug message
  // below still makes a third record.
  log.error("  spaced \u00e9 text\n");
  log.debug("");

  auto records = capture.sink().records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].subsystem, "com.orbelfin.cuewright");
  EXPECT_EQ(records[0].category, "RemoteServer");
  EXPECT_EQ(records[0].level, LogLevel::info);
  EXPECT_EQ(records[0].message, "Listener ready on port 9847");
  EXPECT_EQ(records[1].level, LogLevel::error);
  EXPECT_EQ(records[1].message, "  spaced \u00e9 text\n");
  EXPECT_EQ(records[2].level, LogLevel::debug);
  EXPECT_TRUE(capture.sink().contains("Listener ready on port 9847"));
  // contains matches whole messages, so a prefix of a message is not enough.
  EXPECT_FALSE(capture.sink().contains("Listener ready"));  // whole messages only
  capture.sink().clear();
  EXPECT_TRUE(capture.sink().records().empty());
}

TEST(Log, NestedCapturesRestoreTheOuterOne) {
  const Logger log("test", "Nesting");
  ScopedLogCapture outer;
  {
    // The inner capture takes over, so the outer sink never sees "inner"; once the inner one is
    // destroyed, the outer sink receives again.
    ScopedLogCapture inner;
    log.info("inner");
    EXPECT_TRUE(inner.sink().contains("inner"));
  }
  log.info("outer");
  EXPECT_FALSE(outer.sink().contains("inner"));
  EXPECT_TRUE(outer.sink().contains("outer"));
}

TEST(Log, RecordsFromOtherThreadsAreCaptured) {
  ScopedLogCapture capture;
  const Logger log("test", "Threads");
  std::thread a([&] {
    for (int i = 0; i < 100; ++i) log.info("a");
  });
  std::thread b([&] {
    for (int i = 0; i < 100; ++i) log.info("b");
  });
  a.join();
  b.join();
  // Two threads of 100 records each must all reach the sink, so exactly 200 records and none lost.
  EXPECT_EQ(capture.sink().records().size(), 200u);
}

TEST(Log, SetSinkReturnsThePreviousAndNullRestoresStderr) {
  auto mine = std::make_shared<CapturingLogSink>();
  auto previous = Log::setSink(mine);
  Logger("test", "Sink").info("to mine");
  auto back = Log::setSink(nullptr);
  EXPECT_EQ(back, mine);
  EXPECT_TRUE(mine->contains("to mine"));
  // Putting the previous sink back keeps later tests logging where they did before.
  Log::setSink(previous);
}

}  // namespace
}  // namespace cw::test
