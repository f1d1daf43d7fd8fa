// The model over the real JSON-file preferences.
#include <filesystem>
#include <fstream>

#include "platform/foundation/Log.h"
#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;

class Persistence : public ModelFixture {
 protected:
  // Each test gets its own directory, named from the process id and the test name, so separate
  // runs and separate tests never share a preferences file.
  fs::path dir = fs::temp_directory_path() / ("cw-model-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path file = dir / "preferences.json";
  void SetUp() override {
    // Anything an earlier interrupted run left behind is removed first, so each test starts with
    // no file.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Persistence, SettingsSurviveARestart) {
  usePlainDisplay();
  {
    prefs = Preferences::openFile(file);
    auto m = make();
    m->setSpeed(33.5);
    m->setTextColor({0.25, 0.5, 0.75, 1});
    m->setShortcut(CueAction::record, {1, 0x120000});
    m->setScrollMode(ScrollMode::voiceActivated);
    m->setSlotText("Slot two\nwith ünïcode", 1);
    m->saveSlot(1);
    // The model was built with a reference to *prefs, so it is destroyed before the preferences it
    // writes to.
    m.reset();
    prefs.reset();  // flushes at quit
  }
  prefs = Preferences::openFile(file);
  auto m = make();
  EXPECT_EQ(m->speed()(), 33.5);
  EXPECT_EQ(m->textColor()(), (RGBAColor{0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(m->shortcutRecord()(), (CueWrightShortcut{1, 0x120000}));
  EXPECT_EQ(m->scrollMode()(), ScrollMode::voiceActivated);
  EXPECT_EQ(m->slotText(1), "Slot two\nwith ünïcode");
  // After the restart, the script also reads as slot 1's text, and the newline and accented
  // letters come back unchanged through the JSON file.
  EXPECT_EQ(m->script()(), "Slot two\nwith ünïcode");
}

TEST_F(Persistence, CorruptFileIsMovedAsideAndTheModelStartsFromDefaults) {
  {
    std::ofstream out(file, std::ios::binary);
    // The string value is cut off partway, so the file is not valid JSON.
    out << "{\"cw.speed\": 40, \"cw.script\": \"trunc";
  }
  ScopedLogCapture logs;
  prefs = Preferences::openFile(file);
  auto m = make();
  // Neither the 40 nor the partial script is used; speed comes back as 20 and the script as the
  // default.
  EXPECT_EQ(m->speed()(), 20);
  EXPECT_EQ(m->script()(), kDefaultScript);
  bool movedAside = false;
  for (const auto& entry : fs::directory_iterator(dir))
    movedAside |= entry.path().filename().string().rfind("preferences.json.corrupt-", 0) == 0;
  EXPECT_TRUE(movedAside);
  bool logged = false;
  for (const auto& r : logs.sink().records()) logged |= r.level == LogLevel::error;
  EXPECT_TRUE(logged);
  m->setSpeed(21);
  // After the move aside, flushing writes a new file in the original place, which reopening reads
  // back as 21.
  EXPECT_TRUE(prefs->flush());
  prefs = Preferences::openFile(file);
  EXPECT_EQ(prefs->doubleValue("cw.speed"), 21);
}

}  // namespace
}  // namespace cw::test
