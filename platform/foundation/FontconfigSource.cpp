#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/foundation/FontSource.h"

namespace cw {
namespace {

std::string stringAt(FcPattern* pattern, const char* property, int index) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, property, index, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// The English name where the font names its languages, else the first.
std::string englishString(FcPattern* pattern, const char* property, const char* languageProperty) {
  for (int i = 0;; ++i) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, property, i, &value) != FcResultMatch) break;
    if (stringAt(pattern, languageProperty, i) == "en") return reinterpret_cast<const char*>(value);
  }
  return stringAt(pattern, property, 0);
}

int intOf(FcPattern* pattern, const char* property, int fallback) {
  int value = fallback;
  if (FcPatternGetInteger(pattern, property, 0, &value) != FcResultMatch) return fallback;
  return value;
}

struct Face {
  int weight;
  int slant;
  int width;
  FontMember member;
};

class FontconfigSource final : public FontSource {
 public:
  std::vector<FontFamily> families() const override {
    std::vector<FontFamily> out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_FULLNAMELANG, FC_POSTSCRIPT_NAME, FC_WEIGHT,
                                            FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    std::map<std::string, std::vector<Face>> byFamily;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      // The first family of a face that names several ("DejaVu Sans", "DejaVu Sans Condensed").
      std::string family = stringAt(font, FC_FAMILY, 0);
      if (family.empty()) continue;
      byFamily[family].push_back(Face{intOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR), intOf(font, FC_SLANT, FC_SLANT_ROMAN),
                                      intOf(font, FC_WIDTH, FC_WIDTH_NORMAL),
                                      FontMember{stringAt(font, FC_POSTSCRIPT_NAME, 0),
                                                 englishString(font, FC_FULLNAME, FC_FULLNAMELANG)}});
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);

    out.reserve(byFamily.size());
    for (auto& [name, faces] : byFamily) {
      // fontconfig lists faces in no useful order; names break ties so the order is repeatable.
      std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return std::tie(a.weight, a.slant, a.width, a.member.postScriptName, a.member.fullName) <
               std::tie(b.weight, b.slant, b.width, b.member.postScriptName, b.member.fullName);
      });
      FontFamily family{name, {}};
      for (Face& face : faces) family.members.push_back(std::move(face.member));
      out.push_back(std::move(family));
    }
    return out;
  }
};

}  // namespace

std::unique_ptr<FontSource> makeFontconfigSource() { return std::make_unique<FontconfigSource>(); }

}  // namespace cw
