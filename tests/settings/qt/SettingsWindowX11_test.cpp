// The settings window with its content on a real X server: the checks run in one child
// process of this suite inside Xvfb with the xcb platform, clicking and typing with xdotool.
// Their tests are DISABLED_ here, so they run only there.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/control/ShortcutCapture.h"
#include "app/delegate/qt/SettingsWindowController.h"
#include "app/settings/qt/ContentView.h"
#include "app/settings/qt/ScriptTab.h"
#include "tests/fakes/qt/SettingsRig.h"
#include "tests/ui/detail/X11Tools.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

// The suite name differs from the fixture's so that the pattern, which needs a dot right after
// SettingsWindowX11, does not pick this test again inside the child.
TEST(SettingsWindowX11Session, TheSettingsWindowOnARealXServer) { runInXvfbSession("SettingsWindowX11.*"); }

class SettingsWindowX11 : public ::testing::Test {
 protected:
  // Each test starts with the window created, presented and mapped; SetUp polls xwininfo and
  // settles the rig on every round so that posted work can run.
  void SetUp() override {
    ASSERT_TRUE(inX11Session());
    // The three tools are required rather than skipped, because SetUp and the tests call all of
    // them.
    for (const char* tool : {"xprop", "xwininfo", "xdotool"}) ASSERT_TRUE(haveTool(tool)) << tool;
    window.createWindow();
    window.present();
    spinUntil([&] {
      rig.settle();
      // xwininfo reports "IsViewable" as the map state once the window and its ancestors are
      // mapped.
      return runTool("xwininfo", {"-id", windowIdOf(*window.window())}).out.find("IsViewable") != std::string::npos;
    });
    // The factory handed to the controller stores the new ContentView in content, so a non-null
    // pointer here shows that presenting the window built the view.
    ASSERT_NE(content, nullptr);
  }
  // isCapturingShortcut is one flag shared by the whole process; lowering it keeps a capture left
  // by one test from leaking into the next.
  void TearDown() override { isCapturingShortcut = false; }

  // A real left click at the centre of `target`, through the X server.
  void clickOn(QWidget& target) {
    // xdotool's --window moves the pointer relative to that window, so the point is mapped into
    // the top-level window's coordinates rather than to global ones.
    const QPoint at = target.mapTo(window.window(), target.rect().center());
    ASSERT_EQ(runTool("xdotool", {"mousemove", "--window", windowIdOf(*window.window()), QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"})
                  .exitCode,
              0);
  }
  // Returns null while another tab is current, which is what the wait after a navigation click
  // polls for.
  [[nodiscard]] ScriptTab* scriptTab() const { return dynamic_cast<ScriptTab*>(content->currentTab()); }

  SettingsRig rig;
  ContentView* content = nullptr;
  // Declared after rig and content, so both exist when the controller is built; the lambda returns
  // the view and also keeps a pointer to it for the tests.
  SettingsWindowController window{rig.main, [this]() -> QWidget* { return content = new ContentView(rig.services()); }};
};

TEST_F(SettingsWindowX11, DISABLED_OpensAtItsSizeWithItsMinimum) {
  const std::string info = runTool("xwininfo", {"-id", windowIdOf(*window.window())}).out;
  // The expected numbers are the window's opening size; the minimum (800 by 540) is read from the
  // size hints that xprop prints.
  EXPECT_EQ(xwininfoNumber(info, "Width:"), 800) << info;
  EXPECT_EQ(xwininfoNumber(info, "Height:"), 560) << info;
  const std::string props = runTool("xprop", {"-id", windowIdOf(*window.window())}).out;
  EXPECT_NE(props.find("program specified minimum size: 800 by 540"), std::string::npos) << props;
  EXPECT_EQ(content->navigation().selected()(), NavItem::panel);
}

TEST_F(SettingsWindowX11, DISABLED_RealClicksChooseTabsAndSlotsAndRealKeysFillTheSlot) {
  clickOn(content->navButton(NavItem::script));
  ASSERT_TRUE(spinUntil([&] { return scriptTab() != nullptr; }));
  ScriptTab& tab = *scriptTab();
  ASSERT_TRUE(spinUntil([&] { return tab.isVisible() && tab.slotButton(1).width() > 0; }));
  ASSERT_TRUE(rig.model->slotText(1).empty());
  clickOn(tab.slotButton(1));
  ASSERT_TRUE(spinUntil([&] { return tab.state().selectedSlot()() == 1; }));

  // The editor is clicked through the X server as well, so the typed keys reach whichever widget
  // the real click focused.
  clickOn(tab.editor());
  ASSERT_TRUE(spinUntil([&] { return tab.editor().hasFocus(); }));
  ASSERT_EQ(runTool("xdotool", {"type", "--delay", "20", "Hi there"}).exitCode, 0);
  EXPECT_TRUE(spinUntil([&] { return rig.model->slotText(1) == "Hi there"; })) << rig.model->slotText(1);
  // "Hi there" is 8 characters long, so position 8 is just after the last typed character.
  EXPECT_EQ(tab.editor().textCursor().position(), 8) << "the caret stays at the end of what was typed";
  EXPECT_FALSE(rig.prefs->stringValue("cw.scriptSlot.2").has_value()) << "typing saves nothing";

  // A disabled row still answers a real click.
  clickOn(content->navButton(NavItem::virtualCam));
  EXPECT_TRUE(spinUntil([&] { return content->navigation().selected()() == NavItem::virtualCam; }));
}

TEST_F(SettingsWindowX11, DISABLED_ClosingEndsAKeyCaptureAndReopeningKeepsTheTabAndChecksAgain) {
  clickOn(content->navButton(NavItem::recording));
  ASSERT_TRUE(spinUntil([&] { return content->navigation().selected()() == NavItem::recording; }));
  // The count is taken after the first appearance, so reopening the window should add exactly one
  // run.
  const int probes = rig.probe.toolRuns;
  isCapturingShortcut = true;
  window.window()->close();
  ASSERT_TRUE(spinUntil([&] {
    // Closing only hides the window; xwininfo then reports "IsUnMapped" for the same id, which the
    // reopening below reuses.
    return runTool("xwininfo", {"-id", windowIdOf(*window.window())}).out.find("IsUnMapped") != std::string::npos;
  }));
  EXPECT_FALSE(isCapturingShortcut);
  window.present();
  ASSERT_TRUE(spinUntil([&] {
    rig.settle();
    return runTool("xwininfo", {"-id", windowIdOf(*window.window())}).out.find("IsViewable") != std::string::npos;
  }));
  EXPECT_EQ(content->navigation().selected()(), NavItem::recording);
  EXPECT_EQ(rig.probe.toolRuns, probes + 1) << "each appearance checks the extension once";
}

}  // namespace
}  // namespace cw::test
