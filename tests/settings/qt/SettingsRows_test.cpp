// The row kit: headers, slider texts and ends, toggles, pickers, colours, sections, the stack.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <clocale>
#include <string>

#include "app/settings/qt/ColorRow.h"
#include "app/settings/qt/LabelDescription.h"
#include "app/settings/qt/PickerRow.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/SettingsTabStack.h"
#include "app/settings/qt/SliderRow.h"
#include "app/settings/qt/TabHeader.h"
#include "app/settings/qt/ToggleRow.h"
#include "tests/fakes/HeldValue.h"
#include "tests/ui/detail/OffscreenApp.h"
#include "tests/ui/detail/WheelEvents.h"

namespace cw::test {
namespace {

// Value transform for percent texts: 0.75 becomes 75, which "%.0f%%" shows as "75%".
double percent(double v) { return v * 100; }

// A title-only header puts nothing but the title in its layout and has a shorter size hint. Titles
// use plain text format, so their content is never read as markup.
TEST(TabHeader, AnEmptySubtitleTakesNoLine) {
  qtApp();
  TabHeader both("Script", "Press 1–5 to load a slot into the teleprompter.");
  TabHeader titleOnly("Font", "");
  ASSERT_NE(both.subtitle(), nullptr);
  EXPECT_EQ(both.subtitle()->text(), QString::fromUtf8("Press 1–5 to load a slot into the teleprompter."));
  EXPECT_EQ(titleOnly.subtitle(), nullptr);
  EXPECT_EQ(titleOnly.layout()->count(), 1);
  EXPECT_LT(titleOnly.sizeHint().height(), both.sizeHint().height());
  EXPECT_EQ(both.title().font().pixelSize(), 16);
  EXPECT_EQ(both.title().font().weight(), QFont::DemiBold);
  EXPECT_EQ(both.subtitle()->font().pixelSize(), 12);
  EXPECT_EQ(both.title().textFormat(), Qt::PlainText);
}

// The text is the format applied to the transformed value. The slider's ends write exactly 0 and
// 1, and a change from outside to 0.25 moves the text and puts the handle at a quarter of the
// maximum.
TEST(SliderRow, ShowsTheTransformedValueAndWritesExactEnds) {
  qtApp();
  HeldValue<double> held(0.75);
  SliderRow row("Opacity", std::nullopt, held.binding(), 0, 1, "%.0f%%", percent);
  EXPECT_EQ(row.valueText(), "75%");
  row.slider().setValue(row.slider().minimum());
  EXPECT_EQ(held.value, 0.0);
  EXPECT_EQ(row.valueText(), "0%");
  row.slider().setValue(row.slider().maximum());
  EXPECT_EQ(held.value, 1.0);
  EXPECT_EQ(row.valueText(), "100%");
  held.setFromOutside(0.25);
  EXPECT_EQ(row.valueText(), "25%");
  EXPECT_EQ(row.slider().value(), row.slider().maximum() / 4);
}

// The model may correct a value (a clamp): the handle dropped beyond it must go where the
// value is, not stay where the pointer let go.
TEST(SliderRow, AHandleDroppedWhereTheModelCorrectsTheValueGoesToTheValueHeld) {
  qtApp();
  HeldValue<double> held(0.2);
  // The binding's setter counts the write, clamps the value to 0.5 and then publishes it, the way
  // a model might correct a value.
  Binding<double> capped{[&] { return held.value; },
                         [&](double v) {
                           ++held.writes;
                           held.value = std::min(v, 0.5);
                           held.changed.send(held.value);
                         },
                         [&](Sink<double> sink) { return held.changed.publisher().sink(std::move(sink)); }};
  SliderRow row("Capped", std::nullopt, std::move(capped), 0, 1, "%.2f");
  // The row is shown and exposed so that real mouse events reach the slider.
  row.resize(300, row.sizeHint().height());
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  QSlider& slider = row.slider();
  // xOf maps a slider value to the x of the handle's centre. It uses the style's handle length and
  // Qt's mapping over the track width minus the handle.
  const int handle = slider.style()->pixelMetric(QStyle::PM_SliderLength, nullptr, &slider);
  auto xOf = [&](int position) {
    return QStyle::sliderPositionFromValue(slider.minimum(), slider.maximum(), position, slider.width() - handle) +
           handle / 2;
  };
  const int y = slider.height() / 2;
  auto at = [&](int x) { return slider.mapTo(&row, QPoint(x, y)); };
  // The press lands on the handle's current position so it grabs the handle instead of paging the
  // slider.
  QTest::mousePress(row.windowHandle(), Qt::LeftButton, {}, at(xOf(slider.value())));
  ASSERT_TRUE(slider.isSliderDown()) << "pressed on the handle";
  // The handle is dragged to 90% of the range and released there. The setter clamps the value to
  // 0.5, and the handle must jump back to half.
  QTest::mouseMove(row.windowHandle(), at(xOf(slider.maximum() * 9 / 10)));
  QTest::mouseRelease(row.windowHandle(), Qt::LeftButton, {}, at(xOf(slider.maximum() * 9 / 10)));
  EXPECT_FALSE(slider.isSliderDown());
  EXPECT_EQ(held.value, 0.5);
  EXPECT_EQ(row.valueText(), "0.50");
  EXPECT_EQ(slider.value(), slider.maximum() / 2) << "the handle shows the value held";
}

TEST(SliderRow, TheValueTextTable) {
  qtApp();
  struct Case {
    double value, lower, upper;
    const char* format;
    bool percentTransform;
    const char* text;
  };
  // Each case gives a value, the slider bounds, a format, whether percent is applied, and the
  // expected text. A "%d" format, which does not fit a double, must give an empty text.
  const Case cases[] = {
      {0.75, 0, 1, "%.0f%%", true, "75%"},   {20, 5, 200, "%.0f", false, "20"},
      {0.5, 0, 2, "%.1f s", false, "0.5 s"}, {0.62, 0.1, 0.9, "%.2f", false, "0.62"},
      {45, 25, 150, "%.0f pt", false, "45 pt"}, {1, 0, 1, "%d", false, ""},
  };
  for (const Case& c : cases) {
    // A fresh held value for each case, so the write count starts from zero.
    HeldValue<double> held(c.value);
    SliderRow row("t", std::nullopt, held.binding(), c.lower, c.upper, c.format,
                  c.percentTransform ? std::function<double(double)>(percent) : nullptr);
    EXPECT_EQ(row.valueText().toStdString(), c.text) << c.format;
    EXPECT_EQ(held.writes, 0) << "showing writes nothing";
  }
}

// Qt sets the C library's locale from the environment when the application starts.
TEST(SliderRow, WritesAPointUnderAGermanLocale) {
  qtApp();
  // The current C locale is saved so it can be restored. The value text is read under de_DE.UTF-8,
  // and the locale is restored before the check so a failing check leaves no German locale to
  // later tests.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup generates the de_DE.UTF-8 locale";
  HeldValue<double> held(0.5);
  SliderRow row("Hold", std::nullopt, held.binding(), 0, 2, "%.1f s");
  const QString text = row.valueText();
  std::setlocale(LC_ALL, previous.c_str());
  // The decimal separator stays a point even though the German locale uses a comma.
  EXPECT_EQ(text, "0.5 s");
}

// Only the full row reserves 48 pixels for its value and has a description child. The two rows
// also differ in font sizes, spacing and margins.
TEST(SliderRow, TheFullRowReservesValueWidthAndTheCompactOneDoesNot) {
  qtApp();
  HeldValue<double> held(1);
  SliderRow full("Speed", QString("Points per second"), held.binding(), 0, 10, "%.0f");
  CompactSliderRow compact("Speed", held.binding(), 0, 10, "%.0f");
  EXPECT_EQ(full.valueLabel().minimumWidth(), 48);
  EXPECT_EQ(compact.valueLabel().minimumWidth(), 0);
  EXPECT_EQ(full.titleLabel().font().pixelSize(), 13);
  EXPECT_EQ(compact.titleLabel().font().pixelSize(), 12);
  EXPECT_EQ(full.valueLabel().font().pixelSize(), 11);
  EXPECT_EQ(compact.valueLabel().font().pixelSize(), 10);
  EXPECT_EQ(full.layout()->spacing(), 3);
  EXPECT_EQ(full.layout()->contentsMargins(), QMargins(0, 8, 0, 8));
  EXPECT_EQ(compact.layout()->spacing(), 2);
  EXPECT_EQ(compact.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
  // Counts the row's direct children that are LabelDescription widgets.
  auto descriptions = [](const QWidget& row) {
    int n = 0;
    for (QObject* child : row.children()) n += dynamic_cast<LabelDescription*>(child) != nullptr;
    return n;
  };
  EXPECT_EQ(descriptions(full), 1);
  EXPECT_EQ(descriptions(compact), 0);
}

// Both rows share one binding: a click on one writes once and the other row follows. A change from
// outside updates both without writing back, so the count stays at 1.
TEST(ToggleRow, ASymbolComesFirstAndTheSwitchFollowsTheBinding) {
  qtApp();
  HeldValue<bool> held(false);
  ToggleRow plain("Click-through", std::nullopt, std::nullopt, Qt::red, held.binding());
  ToggleRow withSymbol("Eyeline", QString("Shows the camera"), std::string("video.fill"), Qt::green, held.binding());
  EXPECT_EQ(plain.leadingSymbol(), nullptr);
  ASSERT_NE(withSymbol.leadingSymbol(), nullptr);
  EXPECT_EQ(withSymbol.leadingSymbol()->name(), "video.fill");
  EXPECT_EQ(withSymbol.leadingSymbol()->tint(), QColor(Qt::green));
  // The row's first layout item is a line that holds the symbol first, with a spacing of 8.
  auto* line = withSymbol.layout()->itemAt(0)->layout();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->spacing(), 8);
  EXPECT_EQ(line->itemAt(0)->widget(), withSymbol.leadingSymbol());
  plain.toggle().click();
  EXPECT_TRUE(held.value);
  EXPECT_TRUE(withSymbol.toggle().isChecked()) << "the other row follows the shared binding";
  held.setFromOutside(false);
  EXPECT_FALSE(plain.toggle().isChecked());
  EXPECT_EQ(held.writes, 1) << "a change from outside writes nothing back";
}

// The Microphone, Camera, Quality and Frame Rate menus are picker rows in scrolling tabs: the
// wheel over one without the focus leaves it (the page's scrolling is checked on a real X
// server, SettingsWheelX11, since only the platform's own wheel events travel up to the page).
TEST(PickerRow, TheWheelChangesTheMenuOnlyOnceItHasTheFocus) {
  qtApp();
  HeldValue<std::string> held("a");
  // A window holds the picker row and a line edit, and the line edit takes the focus first.
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* row = new PickerRow("Microphone", std::nullopt, held.binding(), {{"Alpha", "a"}, {"Beta", "b"}});
  auto* other = new QLineEdit;
  column->addWidget(row);
  column->addWidget(other);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus(Qt::OtherFocusReason);
  ASSERT_FALSE(row->picker().hasFocus());
  // wheelOver sends one wheel step over the picker. Without the focus, the held value and the
  // write count stay unchanged.
  wheelOver(row->picker(), -1);
  EXPECT_EQ(held.value, "a");
  EXPECT_EQ(held.writes, 0);

  // Once the picker has the focus from the Tab key, the same wheel step moves it to "b".
  row->picker().setFocus(Qt::TabFocusReason);
  wheelOver(row->picker(), -1);
  EXPECT_EQ(held.value, "b");
}

// Items are label and tag pairs, and the current item is the one whose tag matches the bound
// value. Activating index 2 writes tag "c". A tag that matches no item clears the current index to
// -1 instead of keeping the old item.
TEST(PickerRow, SelectsByTagAndShowsOutsideChanges) {
  qtApp();
  HeldValue<std::string> held("b");
  PickerRow row("Display", std::nullopt, held.binding(), {{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}});
  EXPECT_EQ(row.picker().currentText(), "Beta");
  EXPECT_EQ(row.picker().maximumWidth(), 200);
  Q_EMIT row.picker().activated(2);
  EXPECT_EQ(held.value, "c");
  held.setFromOutside("a");
  EXPECT_EQ(row.picker().currentText(), "Alpha");
  held.setFromOutside("unknown");
  EXPECT_EQ(row.picker().currentIndex(), -1);
}

// Both rows are bound to the same colour. The opaque row forces alpha to 1 when a colour is chosen
// but keeps red, while the translucent row keeps about 0.5. The opaque row's well then shows the
// blue chosen through the other row.
TEST(ColorRow, TheOpacityControlDecidesWhetherAlphaIsKept) {
  qtApp();
  HeldValue<RGBAColor> held(RGBAColor::white());
  ColorRow opaque("Text colour", std::nullopt, false, held.binding());
  ColorRow translucent("Panel colour", std::nullopt, true, held.binding());
  opaque.choose(QColor::fromRgbF(1, 0, 0, 0.5));
  EXPECT_EQ(held.value.alpha, 1.0);
  EXPECT_EQ(held.value.red, 1.0);
  translucent.choose(QColor::fromRgbF(0, 0, 1, 0.5));
  EXPECT_NEAR(held.value.alpha, 0.5, 1e-3);
  EXPECT_EQ(opaque.well().color().blue(), 255) << "both wells show the bound colour";
}

// An untitled section has no heading. A compact section uses a smaller heading bottom margin and
// tighter row padding, 4 and 8 against 6 and 12.
TEST(SettingsSection, HeadingAndPaddingFollowCompact) {
  qtApp();
  SettingsSection untitled(std::nullopt, false);
  SettingsSection titled(QString("Appearance"), false);
  SettingsSection compact(QString("Voice"), true);
  EXPECT_EQ(untitled.heading(), nullptr);
  ASSERT_NE(titled.heading(), nullptr);
  EXPECT_EQ(titled.heading()->contentsMargins().bottom(), 6);
  EXPECT_EQ(compact.heading()->contentsMargins().bottom(), 4);
  EXPECT_EQ(titled.rows().contentsMargins(), QMargins(12, 12, 12, 12));
  EXPECT_EQ(compact.rows().contentsMargins(), QMargins(8, 8, 8, 8));
  EXPECT_EQ(titled.heading()->font().pixelSize(), 12);
  EXPECT_EQ(titled.heading()->font().weight(), QFont::Medium);
}

// The stack's spacing and margins, checked straight from its layout.
TEST(SettingsTabStack, SpacingAndPadding) {
  qtApp();
  SettingsTabStack stack;
  EXPECT_EQ(stack.stack().spacing(), 14);
  EXPECT_EQ(stack.stack().contentsMargins(), QMargins(20, 20, 20, 20));
}

}  // namespace
}  // namespace cw::test
