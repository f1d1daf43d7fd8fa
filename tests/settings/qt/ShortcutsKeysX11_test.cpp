// Real keys on a real X server: the settings window in an xcb window, the shortcut field
// clicked and Shift+Ctrl+P typed with xdotool, the result read from the preferences file.
// The check runs in a child inside Xvfb (runInXvfbSession); every wait is bounded.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/control/ShortcutCapture.h"
#include "app/settings/qt/ContentView.h"
#include "app/settings/qt/ShortcutsTab.h"
#include "platform/ui/KeyPressFilter.h"
#include "tests/fakes/qt/SettingsRig.h"
#include "tests/ui/detail/X11Tools.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

// The capture is checked all the way to disk: a real X click starts recording in the play/pause
// field, and real keys are stored, flushed and read back as JSON.
TEST(ShortcutsTabX11, DISABLED_ARealShiftCtrlPIsStoredInThePreferencesFile) {
  ASSERT_TRUE(inX11Session());
  if (!haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  // The temporary directory is removed together with the preferences file when the test ends.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "preferences.json";
  // The rig is backed by a real file, so the JSON read at the end shows what flush wrote.
  SettingsRig rig(Preferences::openFile(file));
  int performed = 0;
  // While a field captures, the handler returns false and lets the key through to the field;
  // otherwise it counts the key as performed and consumes it.
  KeyPressFilter handler([&](std::uint16_t, std::uint64_t) {
    if (isCapturingShortcut) return false;
    ++performed;
    return true;
  });
  ContentView view(rig.services());
  view.resize(800, 560);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); })) << "the window never became active";
  view.navButton(NavItem::shortcuts).click();
  auto* tab = dynamic_cast<ShortcutsTab*>(view.currentTab());
  ASSERT_NE(tab, nullptr);
  KeyCaptureField& field = tab->row(CueAction::playPause).field();
  // Lets the tab switch and its layout take effect before the field's centre is read.
  QApplication::processEvents();
  const QPoint centre = field.mapToGlobal(field.rect().center());
  // Without --window, xdotool takes screen coordinates, which is why mapToGlobal is used here.
  ToolRun click = runTool("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
  ASSERT_EQ(click.exitCode, 0) << click.out;
  ASSERT_TRUE(spinUntil([&] { return field.isRecording(); })) << "the click did not start a capture";
  EXPECT_TRUE(isCapturingShortcut);

  ToolRun keys = runTool("xdotool", {"key", "shift+ctrl+p"});
  ASSERT_EQ(keys.exitCode, 0) << keys.out;
  // 0x120000 is the Ctrl bit 0x100000 plus the Shift bit 0x20000, the same forms the key table in
  // the Shortcuts tab tests uses; 35 is P.
  ASSERT_TRUE(spinUntil([&] { return rig.model->shortcutPlayPause()() == CueWrightShortcut{35, 0x120000}; }))
      << "stored " << rig.model->shortcutPlayPause()().keyCode << " " << rig.model->shortcutPlayPause()().modifiers;
  EXPECT_FALSE(isCapturingShortcut);
  EXPECT_EQ(field.text(), "Ctrl+Shift+P");
  EXPECT_EQ(performed, 0) << "the capture performed nothing";

  ASSERT_TRUE(rig.prefs->flush());
  std::ifstream in(file);
  // With exceptions turned off, a file that is missing or malformed parses to a discarded value,
  // which is_object then rejects.
  const auto doc = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(doc.is_object());
  // The -1 default makes a missing key fail this comparison instead of throwing.
  EXPECT_EQ(doc.value("cw.shortcut.playPause", -1), 35);
  EXPECT_EQ(doc.value("cw.shortcut.playPause.mods", -1), 0x120000);

  // Once captured, the same keys are a shortcut again.
  ASSERT_EQ(runTool("xdotool", {"key", "shift+ctrl+p"}).exitCode, 0);
  EXPECT_TRUE(spinUntil([&] { return performed == 1; }));
}

// The suite name keeps the pattern, which needs a dot right after ShortcutsTabX11, from selecting
// this test again in the child.
TEST(SettingsX11, ShortcutKeysOnARealXServer) { runInXvfbSession("ShortcutsTabX11.*"); }

}  // namespace
}  // namespace cw::test
