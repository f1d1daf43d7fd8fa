// The font catalog and the font menu's sections, over a fake font source.
#include "app/settings/FontCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/foundation/TextCollation.h"

#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeFontSource.h"
#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

// These families are built to hit the catalog's edge cases: a face with an empty name (absent from
// the expected list below), a family with no faces, a face with an empty full name, two labels
// equal apart from case, and one name in two families.
std::vector<FontFamily> someFamilies() {
  return {
      {"zapf", {{"Zapf-Regular", "Zapf Regular"}}},
      {"Avenir", {{"Avenir-Book", "Avenir Book"}, {"Avenir-Heavy", "Avenir Heavy"}, {"", "Nameless"}}},
      {"Empty", {}},
      // Two faces whose labels differ only in case, and a name another family has too.
      {"Beta", {{"Beta-One", "beta face"}, {"Shared-Name", "Shared from Beta"}}},
      {"alpha", {{"Alpha-One", "Beta Face"}, {"Shared-Name", "Shared from alpha"}}},
      {"NoFull", {{"NoFull-Regular", ""}}},
  };
}

// When calls is given, the fake counts into it how often the catalog asks it for fonts; the first
// test expects exactly one such request per catalog.
FontCatalog catalogOf(std::vector<FontFamily> families, int* calls = nullptr) {
  return FontCatalog(std::make_unique<FakeFontSource>(std::move(families), calls));
}

TEST(FontCatalog, ListsEachNameOnceSortedByLabelIgnoringCase) {
  int calls = 0;
  FontCatalog catalog = catalogOf(someFamilies(), &calls);
  // Building the catalog alone does not list fonts; listing waits for the first availableFonts
  // call.
  EXPECT_FALSE(catalog.hasListedFonts());
  const std::vector<FontEntry> expected{
      {"Avenir Book", "Avenir-Book"},
      {"Avenir Heavy", "Avenir-Heavy"},
      // Equal labels ignoring case keep the order met: family "alpha" sorts before "Beta".
      {"Beta Face", "Alpha-One"},
      {"beta face", "Beta-One"},
      {"NoFull-Regular", "NoFull-Regular"},
      // The shared name is listed once, with the label of the first family in sorted order.
      {"Shared from alpha", "Shared-Name"},
      {"Zapf Regular", "Zapf-Regular"},
  };
  // Asked twice, the catalog must return the same list, and the call counter below shows the
  // second answer comes from the first listing.
  EXPECT_EQ(catalog.availableFonts(), expected);
  EXPECT_EQ(catalog.availableFonts(), expected);
  EXPECT_EQ(calls, 1) << "listed once per catalog";
  // labelsByName makes the same choice for the shared name as the list does, so the menu and the
  // display names agree.
  EXPECT_EQ(catalog.labelsByName().at("Shared-Name"), "Shared from alpha");
}

TEST(FontCatalog, DisplayNames) {
  FontCatalog catalog = catalogOf(someFamilies());
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"System", "System"}, {"Georgia", "Georgia"},   {"Avenir-Heavy", "Avenir Heavy"},
      {"Removed-Font", "Removed-Font"}, {"NoFull-Regular", "NoFull-Regular"},
  };
  // A name the catalog does not hold, like "Removed-Font" or a popular name missing from these
  // families, is shown as the name itself; a face whose full name is empty falls back to its name
  // in the same way.
  for (const Case& c : cases) EXPECT_EQ(catalog.displayName(c.name), c.label) << c.name;
}

TEST(FontCatalog, PopularTableInOrder) {
  const char* labels[] = {"System", "Helvetica Neue", "Georgia",  "Times New Roman",    "Gill Sans",
                          "Optima",           "Futura",         "American Typewriter", "Menlo"};
  // The popular table holds nine entries, each with a label equal to its name.
  ASSERT_EQ(popularFonts().size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(popularFonts()[i].label, labels[i]);
    EXPECT_EQ(popularFonts()[i].name, labels[i]);
  }
  EXPECT_TRUE(isPopularFontName("System"));
  // isPopularFontName matches whole names only, so a shorter name that begins a listed one is not
  // popular.
  EXPECT_FALSE(isPopularFontName("Helvetica"));
}

std::vector<std::string> titles(const std::vector<FontMenuSection>& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) out.push_back(s.title);
  return out;
}

// True when any item of the section carries this exact name; labels are not compared.
bool lists(const FontMenuSection& s, const std::string& name) {
  for (const FontEntry& e : s.items)
    if (e.name == name) return true;
  return false;
}

// Every popular font installed, as on the system they come from.
FakeFontLookup everyPopularFont() {
  // Putting each popular name in the fake's installed set keeps all nine in the Popular section.
  FakeFontLookup fonts;
  for (const FontEntry& e : popularFonts()) fonts.installed.insert(e.name);
  return fonts;
}

TEST(FontMenu, SectionsNeverListANameTwice) {
  FontCatalog catalog = catalogOf(
      {{"Georgia", {{"Georgia", "Georgia"}}}, {"Avenir", {{"Avenir-Book", "Avenir Book"}}}, {"Menlo", {{"Menlo", "Menlo"}}}});
  const FakeFontLookup installed = everyPopularFont();
  // With no recents there are two sections: Popular keeps all nine, and All Fonts drops the two
  // catalog names that are also popular names, leaving one of the three.
  auto none = fontMenuSections({}, catalog, installed);
  EXPECT_EQ(titles(none), (std::vector<std::string>{"Popular", "All Fonts"}));
  EXPECT_EQ(none[0].items.size(), 9u);
  ASSERT_EQ(none[1].items.size(), 1u) << "popular names are left out of All Fonts";
  EXPECT_EQ(none[1].items[0].name, "Avenir-Book");

  // "Gone-Font" is in neither the catalog nor the lookup, yet it stays in Recents labelled by its
  // name, so recents are not filtered by installation. Moving "System" into Recents leaves Popular
  // with 8, and All Fonts stays as a section even when its only name moves to Recents.
  auto recent = fontMenuSections({"Avenir-Book", "System", "Gone-Font"}, catalog, installed);
  EXPECT_EQ(titles(recent), (std::vector<std::string>{"Recents", "Popular", "All Fonts"}));
  EXPECT_EQ(recent[0].items, (std::vector<FontEntry>{{"Avenir Book", "Avenir-Book"},
                                                       {"System", "System"},
                                                       {"Gone-Font", "Gone-Font"}}));
  EXPECT_FALSE(lists(recent[1], "System"));
  EXPECT_EQ(recent[1].items.size(), 8u);
  EXPECT_TRUE(recent[2].items.empty());
}

// Most popular fonts are macOS fonts: only the installed ones are offered.
TEST(FontMenu, PopularOffersOnlyTheInstalledFontsAndTheSystemFont) {
  FontCatalog catalog = catalogOf({{"Avenir", {{"Avenir-Book", "Avenir Book"}}}, {"Futura", {{"Futura-Medium", "Futura Medium"}}}});
  FakeFontLookup installed;
  // Only two popular names are in the installed set, yet System is offered too; once the set is
  // cleared, System is the only popular entry left.
  installed.installed = {"Georgia", "Menlo", "Avenir-Book", "Futura-Medium"};
  const auto sections = fontMenuSections({}, catalog, installed);
  ASSERT_EQ(titles(sections), (std::vector<std::string>{"Popular", "All Fonts"}));
  EXPECT_EQ(sections[0].items, (std::vector<FontEntry>{{"System", "System"}, {"Georgia", "Georgia"}, {"Menlo", "Menlo"}}));
  // A face of a popular family not installed under the family's name is still offered, as itself.
  EXPECT_EQ(sections[1].items, (std::vector<FontEntry>{{"Avenir Book", "Avenir-Book"}, {"Futura Medium", "Futura-Medium"}}));
  installed.installed.clear();
  EXPECT_EQ(fontMenuSections({}, catalog, installed)[0].items, (std::vector<FontEntry>{{"System", "System"}}));
}

TEST(FontMenu, ANoteNamesTheFontThatDrawsAStoredFontThatIsNotInstalled) {
  FakeFontLookup installed;
  installed.installed = {"Georgia"};
  // System counts as installed without being in the lookup's set.
  EXPECT_TRUE(isInstalledFontName("System", installed));
  EXPECT_TRUE(isInstalledFontName("Georgia", installed));
  EXPECT_FALSE(isInstalledFontName("Helvetica Neue", installed));
  // The note names the stored font first and the drawing font second.
  EXPECT_EQ(notInstalledNote("Helvetica Neue", "DejaVu Sans"),
            "Helvetica Neue is not installed; the text is drawn in DejaVu Sans.");
}

TEST(FontMenu, ChoosingGeorgiaPutsItFirstInRecentsAndOutOfPopular) {
  ModelRig rig;
  // Recents start empty, so the first menu opens on Popular.
  rig.model->setRecentFontNames({});
  FontCatalog catalog = catalogOf({});
  EXPECT_EQ(fontMenuSections(rig.model->recentFontNames()(), catalog, rig.fonts).front().title, "Popular");
  // Choosing a font through the model records it among the recent names, so the next menu shows it
  // first and drops it from Popular.
  rig.model->setFontName("Georgia");
  auto sections = fontMenuSections(rig.model->recentFontNames()(), catalog, rig.fonts);
  ASSERT_EQ(sections.front().title, "Recents");
  EXPECT_EQ(sections.front().items.front(), (FontEntry{"Georgia", "Georgia"}));
  EXPECT_FALSE(lists(sections[1], "Georgia"));
}

TEST(FontCatalog, TheInstalledDejaVuFontsThroughFontconfig) {
  // This test reads the machine's own fonts through fontconfig, so it passes only where the DejaVu
  // fonts are installed.
  FontCatalog catalog(makeFontconfigSource());
  const std::vector<FontEntry>& fonts = catalog.availableFonts();
  std::set<std::string> names;
  // insert reports false for a name already in the set, so any name listed twice fails here.
  for (const FontEntry& e : fonts) EXPECT_TRUE(names.insert(e.name).second) << e.name << " listed twice";
  for (const char* name : {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansCondensed-Oblique", "DejaVuSansMono", "DejaVuSerif"})
    EXPECT_TRUE(names.count(name)) << name;
  EXPECT_EQ(catalog.displayName("DejaVuSans-Bold"), "DejaVu Sans Bold");
  EXPECT_EQ(catalog.displayName("DejaVuSansCondensed-Oblique"), "DejaVu Sans Condensed Oblique");
  const CaseInsensitiveOrder order;
  // No label may sort before the one ahead of it under CaseInsensitiveOrder, which means the list
  // is in non-decreasing order.
  for (std::size_t i = 1; i < fonts.size(); ++i)
    EXPECT_FALSE(order.less(fonts[i].label, fonts[i - 1].label)) << fonts[i - 1].label << " / " << fonts[i].label;
  // at returns the first entry with this exact label, or end() when there is none, so each
  // EXPECT_LT below fails if either label is missing.
  auto at = [&](const std::string& label) {
    return std::find_if(fonts.begin(), fonts.end(), [&](const FontEntry& e) { return e.label == label; });
  };
  EXPECT_LT(at("DejaVu Sans"), at("DejaVu Sans Bold"));
  EXPECT_LT(at("DejaVu Sans Mono"), at("DejaVu Serif"));
}

}  // namespace
}  // namespace cw::test
