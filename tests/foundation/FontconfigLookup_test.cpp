// The real fontconfig lookup: exact names only, never a substitute.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "platform/foundation/FontLookup.h"
#include "platform/foundation/InstalledFonts.h"
#include "platform/foundation/detail/FontconfigFaces.h"

namespace cw {
namespace {

TEST(FontconfigLookup, FindsInstalledFontsByExactName) {
  auto fonts = makeFontconfigLookup();
  EXPECT_TRUE(fonts->canCreateFont("DejaVu Sans"));        // family
  EXPECT_TRUE(fonts->canCreateFont("DejaVu Sans Bold"));   // full name
  EXPECT_TRUE(fonts->canCreateFont("DejaVuSans-Bold"));    // PostScript name
  EXPECT_FALSE(fonts->canCreateFont("dejavu sans"));  // fontconfig itself ignores case
  EXPECT_FALSE(fonts->canCreateFont("No Such Font Anywhere"));
  EXPECT_FALSE(fonts->canCreateFont(""));
}

TEST(FontconfigLookup, GivesTheFaceOfAnExactName) {
  auto fonts = makeFontconfigLookup();
  struct Case {
    const char* name;
    const char* family;
    const char* style;
  } cases[] = {{"DejaVu Sans", "DejaVu Sans", ""}, {"DejaVuSans-Bold", "DejaVu Sans", "Bold"},
               {"DejaVu Serif Bold", "DejaVu Serif", "Bold"}};
  for (const Case& c : cases) {
    auto face = fonts->face(c.name);
    ASSERT_TRUE(face.has_value()) << c.name;
    EXPECT_EQ(face->family, c.family) << c.name;
    EXPECT_EQ(face->style, c.style) << c.name;
  }
  EXPECT_FALSE(fonts->face("dejavusans-bold").has_value());
  EXPECT_FALSE(fonts->face("").has_value());
}

// Every name of every installed font, asked of fontconfig one name at a time (an exact filter
// over its own listing), against the lookup's one table.
TEST(FontconfigLookup, AgreesWithFontconfigsOwnListingForEveryInstalledName) {
  using Faces = std::set<std::pair<std::string, std::string>>;
  auto listed = [](const char* property, const std::string& name) {
    Faces faces;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(property, FC_FAMILY, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(detail::runFontConfiguration(), pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* value = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], property, n, &value) == FcResultMatch; ++n) {
        if (name != reinterpret_cast<const char*>(value)) continue;
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
        FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
        faces.emplace(family ? reinterpret_cast<const char*>(family) : "", style ? reinterpret_cast<const char*>(style) : "");
      }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return faces;
  };
  // Every name fontconfig knows, by kind.
  std::set<std::string> names[3];
  const char* properties[3] = {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME};
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME, nullptr);
  FcFontSet* set = FcFontList(detail::runFontConfiguration(), all, objects);
  for (int i = 0; set && i < set->nfont; ++i)
    for (int k = 0; k < 3; ++k) {
      FcChar8* value = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], properties[k], n, &value) == FcResultMatch; ++n)
        names[k].insert(reinterpret_cast<const char*>(value));
    }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  ASSERT_GT(names[2].size(), 20u) << "the DejaVu fonts at least";

  // The window's lookup shares its listing with the menu's source; both forms must agree.
  const auto own = makeFontconfigLookup();
  const InstalledFonts shared = makeFontconfigFonts();
  for (const FontLookup* lookup : {static_cast<const FontLookup*>(own.get()), shared.lookup.get()}) {
    int asked = 0;
    for (int k = 0; k < 3; ++k)
      for (const std::string& name : names[k]) {
        // A name of an earlier kind is answered as that kind (a family before a full name).
        bool earlier = false;
        for (int j = 0; j < k; ++j) earlier |= names[j].count(name) > 0;
        if (earlier || name.empty()) continue;
        ++asked;
        const auto face = lookup->face(name);
        ASSERT_TRUE(face.has_value()) << name;
        if (k == 0) {
          EXPECT_EQ(face->family, name);
          EXPECT_EQ(face->style, "");
        } else {
          EXPECT_TRUE(listed(properties[k], name).count({face->family, face->style}))
              << name << " gave " << face->family << " / " << face->style;
        }
      }
    EXPECT_GT(asked, 60);
  }
}

}  // namespace
}  // namespace cw
