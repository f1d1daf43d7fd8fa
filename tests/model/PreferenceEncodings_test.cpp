/*
 * Tests how the model encodes colours and the recent-font list in preferences and reads them back.
 * Colours are stored as four-number arrays, and anything malformed reads as the default while the
 * stored value is left in place. The recent fonts move the chosen name to the front, hold at most
 * ten names, and drop uninstalled fonts at launch.
 */
#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

using Encodings = ModelFixture;
using Array = PrefValue::Array;

TEST_F(Encodings, ColoursAreFourSrgbNumbers) {
  auto m = make();
  m->setTextColor({1, 0, 0, 1});
  EXPECT_EQ(*prefs->object("cw.textColor"), PrefValue(Array{1.0, 0.0, 0.0, 1.0}));
  EXPECT_EQ(make()->textColor()(), (RGBAColor{1, 0, 0, 1}));
  // The store holds integers here, not doubles; reading must accept them as numbers.
  prefs->set("cw.panelColor", Array{1, 0, 0, 1});  // whole numbers read too
  EXPECT_EQ(make()->panelColor()(), (RGBAColor{1, 0, 0, 1}));
}

TEST_F(Encodings, MalformedColourListsGiveTheDefault) {
  // Wrong length (3 or 5), a text element, a plain string and an empty array all read as the
  // defaults: white text, black panel.
  for (const PrefValue& stored : {PrefValue(Array{1.0, 0.0, 0.0}), PrefValue(Array{1.0, 0.0, 0.0, 1.0, 1.0}),
                                  PrefValue(Array{1.0, "0", 0.0, 1.0}), PrefValue("red"), PrefValue(Array{})}) {
    prefs->set("cw.textColor", stored);
    prefs->set("cw.panelColor", stored);
    auto m = make();
    EXPECT_EQ(m->textColor()(), RGBAColor::white());
    EXPECT_EQ(m->panelColor()(), RGBAColor::black());
    // A bad stored value is not overwritten at launch.
    EXPECT_EQ(*prefs->object("cw.textColor"), stored);
  }
}

// A colour with a NaN component is kept in memory but not written, so the next launch reads the
// last stored blue.
TEST_F(Encodings, ColourWithoutStoredFormKeepsTheOlderStoredOne) {
  auto m = make();
  m->setPanelColor({0, 0, 1, 1});
  m->setPanelColor({std::nan(""), 0, 0, 1});
  EXPECT_TRUE(std::isnan(m->panelColor()().red));
  EXPECT_EQ(make()->panelColor()(), (RGBAColor{0, 0, 1, 1}));
}

// `"<absent>"` stands in when the key holds no string array, so a missing list and an empty list
// give different results.
std::vector<std::string> storedFonts(const Preferences& p) {
  return p.stringArrayValue("cw.recentFonts").value_or(std::vector<std::string>{"<absent>"});
}

TEST_F(Encodings, RecentFontInsertion) {
  struct Case {
    std::vector<std::string> stored;
    std::string chosen;
    std::vector<std::string> expected;
  };
  std::vector<std::string> ten = {"Menlo", "Georgia", "Avenir Next", "System", "Menlo", "Georgia", "System",
                                  "Menlo", "Georgia", "Avenir Next"};
  std::vector<std::string> tenThenNew = ten;
  tenThenNew.insert(tenThenNew.begin(), "Helvetica Neue");
  tenThenNew.pop_back();
  // The chosen name moves to the front, and every earlier copy of that name is removed while
  // duplicates of other names stay. Ten names plus a new one drops the last, which keeps the list
  // at ten. `"Gone Font"` is dropped at launch, but a chosen name is kept even if that font is not
  // installed.
  const std::vector<Case> cases = {
      {{"Menlo", "Georgia", "Avenir Next"}, "Avenir Next", {"Avenir Next", "Menlo", "Georgia"}},
      {{"Menlo", "Georgia"}, "Menlo", {"Menlo", "Georgia"}},
      {ten, "Helvetica Neue", tenThenNew},
      {{"Menlo", "Menlo", "Georgia"}, "Georgia", {"Georgia", "Menlo", "Menlo"}},
      {{"Menlo", "Menlo", "Georgia"}, "Menlo", {"Menlo", "Georgia"}},
      {{"Gone Font", "Menlo"}, "No Such Font", {"No Such Font", "Menlo"}},
  };
  for (const auto& c : cases) {
    prefs = Preferences::inMemory();
    prefs->setStringArray("cw.recentFonts", c.stored);
    auto m = make();
    m->setFontName(c.chosen);
    EXPECT_EQ(storedFonts(*prefs), c.expected);
    EXPECT_EQ(m->recentFontNames()(), c.expected);
  }
}

TEST_F(Encodings, LaunchDropsUninstalledFontsAndWritesBack) {
  prefs->setStringArray("cw.recentFonts", {"Gone Font", "System"});
  auto m = make();
  // Launch drops the uninstalled name and writes the shorter list back.
  EXPECT_EQ(m->recentFontNames()(), std::vector<std::string>{"System"});
  EXPECT_EQ(storedFonts(*prefs), std::vector<std::string>{"System"});

  // Nothing removed: nothing written (a duplicate pair stays).
  prefs = Preferences::inMemory();
  prefs->set("cw.recentFonts", Array{"Menlo", "Menlo"});
  prefs->setDouble("marker", 1);
  make();
  EXPECT_EQ(storedFonts(*prefs), (std::vector<std::string>{"Menlo", "Menlo"}));

  // A list holding a non-text reads as empty.
  prefs = Preferences::inMemory();
  // One number in the list makes the whole list read as empty.
  prefs->set("cw.recentFonts", Array{"Menlo", 3});
  EXPECT_TRUE(make()->recentFontNames()().empty());
}

}  // namespace
}  // namespace cw::test
