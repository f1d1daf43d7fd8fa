#include "app/capture/recording/RecordingFileName.h"

#include <clocale>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/fakes/ScratchFolder.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

TEST(RecordingFileName, formatsTheLocalTimeWithAsciiDigits) {
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(recordingFileName(t), "cuewright_2025-03-07_14-05-09.mov");
  t = {};
  t.tm_year = 9999 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 60;  // a leap second
  EXPECT_EQ(recordingFileName(t), "cuewright_9999-12-31_23-59-60.mov");
}

TEST(RecordingFileName, aClockReadingGivesTheSameShape) {
  const std::string name = recordingFileName(std::chrono::system_clock::now());
  ASSERT_EQ(name.size(), std::string("cuewright_2025-03-07_14-05-09.mov").size());
  EXPECT_EQ(name.rfind("cuewright_", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".mov");
  for (std::size_t i : {10u, 11u, 12u, 13u, 15u, 16u, 18u, 19u, 21u, 22u, 24u, 25u, 27u, 28u})
    EXPECT_TRUE(name[i] >= '0' && name[i] <= '9') << name;
}

TEST(RecordingFileName, aNameTakenInEitherFolderGetsTheNextNumber) {
  test::ScratchFolder a("cw-names-a");
  test::ScratchFolder b("cw-names-b");
  const std::string base = "cuewright_2025-03-07_14-05-09.mov";
  EXPECT_EQ(uniqueRecordingFileName(base, {a.path(), b.path()}), base);
  { std::ofstream(a.path() / base) << "1"; }
  EXPECT_EQ(uniqueRecordingFileName(base, {a.path(), b.path()}), "cuewright_2025-03-07_14-05-09_2.mov");
  { std::ofstream(b.path() / "cuewright_2025-03-07_14-05-09_2.mov") << "2"; }
  fs::create_symlink(a.path() / "nowhere", a.path() / "cuewright_2025-03-07_14-05-09_3.mov");  // dangling
  EXPECT_EQ(uniqueRecordingFileName(base, {a.path(), b.path()}), "cuewright_2025-03-07_14-05-09_4.mov");
  EXPECT_EQ(uniqueRecordingFileName(base, {b.path(), fs::path()}), base);
}

}  // namespace
}  // namespace cw
