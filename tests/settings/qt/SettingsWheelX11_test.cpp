// The mouse wheel on a real X server: xdotool turns the wheel over a slider and the menu of the
// Panel tab, and over the Font tab's menu, each tab in a window short enough to scroll. Without the focus they stay as they were and
// the tab scrolls; once the user gave one the focus, the wheel changes it. The check runs in a
// child inside Xvfb (runInXvfbSession); every wait is bounded.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollBar>
#include <QTest>

#include "app/settings/qt/PanelTab.h"
#include "app/settings/qt/SliderRow.h"
#include "app/settings/qt/TextTab.h"
#include "tests/fakes/FakeFontSource.h"
#include "tests/fakes/qt/SettingsRig.h"
#include "tests/ui/detail/QtTestSupport.h"
#include "tests/ui/detail/X11Tools.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

// `notches` clicks of the real wheel (positive: down) with the pointer over `target`'s centre.
void wheel(QWidget& target, int notches) {
  const QPoint centre = target.mapToGlobal(target.rect().center());
  QStringList args{"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())};
  args << "click" << "--repeat" << QString::number(std::abs(notches)) << "--delay" << "30"
       << (notches > 0 ? "5" : "4");
  ASSERT_EQ(runTool("xdotool", args).exitCode, 0);
  // The last notch's event has arrived once the X server answered a round trip.
  spinFor(std::chrono::milliseconds(300));
}

SliderRow& sliderRowTitled(const QWidget& tab, const QString& title) {
  // The rows have no meta-object of their own: findChildren cannot tell them apart.
  for (QWidget* w : tab.findChildren<QWidget*>())
    if (auto* row = dynamic_cast<SliderRow*>(w); row && row->titleLabel().text() == title) return *row;
  throw std::runtime_error("no slider row " + title.toStdString());
}

TEST(SettingsWheelX11, DISABLED_TheWheelScrollsThePanelTabOverItsSliderAndMenu) {
  ASSERT_TRUE(inX11Session());
  if (!haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  SettingsRig rig;
  ScreenInfo second = FakeScreenProvider::plain(1920, 1080, 2);
  second.frame.x = 1440;
  rig.screens.setScreens({rig.screens.screenList[0], second});
  // The tab alone, shorter than the settings window may be (where it fits), so that it scrolls.
  PanelTab tab(*rig.model, *rig.recordingModel);
  tab.resize(600, 300);
  tab.show();
  tab.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  ASSERT_TRUE(spinUntil([&] { return tab.isActiveWindow(); })) << "the window never became active";
  // Alone in its window a control took the focus on activation; in the settings window the
  // sidebar holds it.
  tab.setFocus(Qt::OtherFocusReason);
  QScrollBar& page = *tab.verticalScrollBar();
  ASSERT_GT(page.maximum(), 0) << "the tab must scroll for this test";
  SliderRow& padding = sliderRowTitled(tab, "Side Padding");
  QComboBox& display = tab.displayMenu();
  ASSERT_EQ(display.currentIndex(), 0);
  const double paddingBefore = rig.model->sidePadding()();

  page.setValue(page.maximum());
  tab.ensureWidgetVisible(&padding.slider());
  QApplication::processEvents();
  int scrolled = page.value();
  ASSERT_GT(scrolled, 0);
  wheel(padding.slider(), -3);
  EXPECT_EQ(rig.model->sidePadding()(), paddingBefore) << "Side Padding moved under the wheel";
  EXPECT_LT(page.value(), scrolled) << "the page did not scroll up";

  page.setValue(0);
  QApplication::processEvents();
  wheel(display, 1);
  EXPECT_EQ(display.currentIndex(), 0);
  EXPECT_EQ(rig.model->selectedDisplayID()(), 0u) << "the display changed under the wheel";
  EXPECT_GT(page.value(), 0) << "the page did not scroll down";

  // Given the focus (Tab reaches them; a click on a slider would move it), each takes the wheel.
  page.setValue(page.maximum());
  tab.ensureWidgetVisible(&padding.slider());
  QApplication::processEvents();
  scrolled = page.value();
  padding.slider().setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(padding.slider().hasFocus());
  wheel(padding.slider(), -3);
  EXPECT_NE(rig.model->sidePadding()(), paddingBefore);
  EXPECT_EQ(page.value(), scrolled);
  page.setValue(0);
  QApplication::processEvents();
  display.setFocus(Qt::TabFocusReason);
  wheel(display, 1);
  EXPECT_EQ(display.currentIndex(), 1);
  EXPECT_EQ(rig.model->selectedDisplayID()(), 1u);
}

TEST(SettingsWheelX11, DISABLED_TheWheelScrollsTheFontTabOverTheFontMenu) {
  ASSERT_TRUE(inX11Session());
  if (!haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  SettingsRig rig;
  FontCatalog catalog{std::make_unique<FakeFontSource>(
      std::vector<FontFamily>{{"Avenir", {{"Avenir-Book", "Avenir Book"}}}, {"Georgia", {{"Georgia", "Georgia"}}}})};
  rig.model->setRecentFontNames({"Georgia"});
  rig.model->setFontName("Georgia");
  // The tab alone, shorter than the settings window may be, so that it scrolls.
  TextTab tab(*rig.model, catalog, rig.fonts);
  tab.resize(600, 200);
  tab.show();
  tab.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  ASSERT_TRUE(spinUntil([&] { return tab.isActiveWindow(); })) << "the window never became active";
  QComboBox& menu = tab.fontRow().menu();
  // Alone in its window the menu took the focus on activation; in the settings window the
  // sidebar holds it.
  tab.setFocus(Qt::OtherFocusReason);
  ASSERT_FALSE(menu.hasFocus());
  QScrollBar& page = *tab.verticalScrollBar();
  ASSERT_GT(page.maximum(), 0) << "the tab must scroll for this test";
  tab.ensureWidgetVisible(&menu);
  QApplication::processEvents();
  const int shown = menu.currentIndex();
  const int scrolled = page.value();
  wheel(menu, 1);
  EXPECT_EQ(rig.model->fontName()(), "Georgia") << "the font changed under the wheel";
  EXPECT_EQ(rig.model->recentFontNames()(), (std::vector<std::string>{"Georgia"}));
  EXPECT_EQ(menu.currentIndex(), shown);
  EXPECT_GT(page.value(), scrolled) << "the tab did not scroll down";

  tab.ensureWidgetVisible(&menu);
  QApplication::processEvents();
  menu.setFocus(Qt::TabFocusReason);
  wheel(menu, 1);
  EXPECT_NE(rig.model->fontName()(), "Georgia") << "with the focus the wheel picks the next font";
}

TEST(SettingsX11, TheWheelOnARealXServer) { runInXvfbSession("SettingsWheelX11.*"); }

}  // namespace
}  // namespace cw::test
