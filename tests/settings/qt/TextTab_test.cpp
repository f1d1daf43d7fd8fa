// The font tab: the menu's sections and selection, the sliders' ranges, the colour row.
#include "app/settings/qt/TextTab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>

#include "platform/ui/ResolvedFont.h"
#include "tests/fakes/FakeFontSource.h"
#include "tests/fakes/qt/SettingsRig.h"

namespace cw::test {
namespace {

// Each test builds its own scene: the rig's model and font lookup, plus a catalog whose source
// lists two families and counts each listing in listings.
struct TextScene {
  SettingsRig rig;
  // Raised by the source each time the catalog lists its families, so the tests can show that
  // listing waits until the row is shown and then happens once.
  int listings = 0;
  FontCatalog catalog{std::make_unique<FakeFontSource>(
      std::vector<FontFamily>{{"Avenir", {{"Avenir-Book", "Avenir Book"}}}, {"Georgia", {{"Georgia", "Georgia"}}}},
      &listings)};
};

TEST(TextTabView, TheMenuListsFontsOnceShownAndFollowsTheChoice) {
  TextScene s;
  s.rig.model->setRecentFontNames({});
  TextTab tab(*s.rig.model, s.catalog, s.rig.fonts);
  // Building the tab alone lists nothing; the listing happens only after the tab is shown and its
  // events are processed.
  EXPECT_EQ(s.listings, 0) << "nothing listed before the row is shown";
  tab.resize(600, 400);
  tab.show();
  QApplication::processEvents();
  EXPECT_EQ(s.listings, 1);
  TeleprompterFontPickerRow& row = tab.fontRow();
  EXPECT_EQ(row.sectionTitles(), (std::vector<std::string>{"Popular", "All Fonts"}));
  // The popular fonts the fake lookup has, then the listed font that is not popular.
  EXPECT_EQ(row.itemNames(), (std::vector<std::string>{"System", "Helvetica Neue", "Georgia", "Menlo", "Avenir-Book"}));
  // Index 0 holds the "Popular" section title, so the first name the user can pick sits at index
  // 1.
  EXPECT_EQ(row.menu().itemText(1), "System");

  const int georgia = row.menu().findText("Georgia");
  ASSERT_GE(georgia, 0);
  // Emitting activated takes the same path as a user's choice: the name goes into the model, a
  // "Recents" section appears first, and Georgia leaves Popular so it is listed once.
  row.menu().activated(georgia);
  EXPECT_EQ(s.rig.model->fontName()(), "Georgia");
  EXPECT_EQ(row.sectionTitles(), (std::vector<std::string>{"Recents", "Popular", "All Fonts"}));
  const std::vector<std::string> names = row.itemNames();
  EXPECT_EQ(names.front(), "Georgia");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Georgia"), 1) << "no longer under Popular";
  EXPECT_EQ(row.menu().currentText(), "Georgia");
  EXPECT_EQ(s.listings, 1) << "kept for the run";

  // Setting the model directly, not through the menu, checks that the row follows outside changes,
  // even to a name the catalog does not list.
  s.rig.model->setFontName("Removed-Font");
  EXPECT_EQ(row.menu().itemText(1), "Removed-Font") << "a recent name nobody has shows as it is";
}

// The stored default is a macOS font: the menu offers only what is installed and says what
// draws the text instead.
TEST(TextTabView, PopularOffersOnlyInstalledFontsAndANoteNamesTheFontThatDrawsAMissingOne) {
  TextScene s;
  // Only these two count as installed, so Helvetica Neue and Menlo drop out of Popular while
  // System stays.
  s.rig.fonts.installed = {"Georgia", "Avenir-Book"};
  s.rig.model->setRecentFontNames({});
  ASSERT_EQ(s.rig.model->fontName()(), "Helvetica Neue");
  TextTab tab(*s.rig.model, s.catalog, s.rig.fonts);
  tab.resize(600, 400);
  tab.show();
  QApplication::processEvents();
  TeleprompterFontPickerRow& row = tab.fontRow();
  EXPECT_EQ(row.itemNames(), (std::vector<std::string>{"System", "Georgia", "Avenir-Book"}));
  EXPECT_EQ(row.menu().currentIndex(), -1) << "nothing offered is selected";
  EXPECT_EQ(row.menu().placeholderText(), "Helvetica Neue") << "the menu still names what is stored";
  // What the teleprompter's text is drawn in.
  const QString drawn = QFontInfo(namedFontAt("Helvetica Neue", 40, QFont::DemiBold, s.rig.fonts).font).family();
  // The note must name the family Qt actually resolves for the missing font, so the expected text
  // is read back through QFontInfo and must differ from the stored name.
  ASSERT_FALSE(drawn.isEmpty());
  ASSERT_NE(drawn, "Helvetica Neue");
  EXPECT_EQ(row.noteText(), "Helvetica Neue is not installed; the text is drawn in " + drawn + ".");

  row.menu().activated(row.menu().findText("Georgia"));
  EXPECT_EQ(s.rig.model->fontName()(), "Georgia");
  EXPECT_EQ(row.noteText(), "") << "an installed font needs no note";
  // System is always offered, so choosing it gives no note either.
  s.rig.model->setFontName("System");
  EXPECT_EQ(row.noteText(), "");
  s.rig.model->setFontName("Removed-Font");
  EXPECT_EQ(row.menu().currentText(), "Removed-Font");
  EXPECT_TRUE(row.noteText().startsWith("Removed-Font is not installed; the text is drawn in ")) << row.noteText().toStdString();
}

TEST(TextTabView, SizeAndLineSpacingRanges) {
  TextScene s;
  TextTab tab(*s.rig.model, s.catalog, s.rig.fonts);
  CompactSliderRow& size = tab.sizeRow();
  // Each slider is pushed to its own minimum and maximum, which checks how positions map to model
  // values: font size runs from 10 to 70 points and line spacing from 2 to 40.
  size.slider().setValue(size.slider().minimum());
  EXPECT_EQ(s.rig.model->fontSize()(), 10);
  EXPECT_EQ(size.valueText(), "10 pt");
  size.slider().setValue(size.slider().maximum());
  EXPECT_EQ(s.rig.model->fontSize()(), 70);
  CompactSliderRow& spacing = tab.lineSpacingRow();
  spacing.slider().setValue(spacing.slider().minimum());
  EXPECT_EQ(s.rig.model->lineSpacing()(), 2);
  spacing.slider().setValue(spacing.slider().maximum());
  EXPECT_EQ(s.rig.model->lineSpacing()(), 40);
  // Line spacing shows a bare number, while the size row adds " pt".
  EXPECT_EQ(spacing.valueText(), "40");
  EXPECT_TRUE(tab.colorRow().supportsOpacity());
}


}  // namespace
}  // namespace cw::test
