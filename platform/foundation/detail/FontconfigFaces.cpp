#include "platform/foundation/detail/FontconfigFaces.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace cw::detail {
namespace {

std::vector<std::string> stringsOf(FcPattern* pattern, const char* property) {
  std::vector<std::string> out;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, property, i, &value) == FcResultMatch; ++i)
    if (value) out.emplace_back(reinterpret_cast<const char*>(value));
  return out;
}

// The English name where the font names its languages, else the first.
std::string englishString(FcPattern* pattern, const char* property, const char* languageProperty) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, property, i, &value) == FcResultMatch; ++i) {
    FcChar8* language = nullptr;
    if (value && FcPatternGetString(pattern, languageProperty, i, &language) == FcResultMatch && language &&
        std::string_view(reinterpret_cast<const char*>(language)) == "en")
      return reinterpret_cast<const char*>(value);
  }
  if (FcPatternGetString(pattern, property, 0, &value) == FcResultMatch && value) return reinterpret_cast<const char*>(value);
  return {};
}

int intOf(FcPattern* pattern, const char* property, int fallback) {
  int value = fallback;
  if (FcPatternGetInteger(pattern, property, 0, &value) != FcResultMatch) return fallback;
  return value;
}

}  // namespace

FcConfig* runFontConfiguration() {
  // Destroyed at exit: a configuration still alive then reads as leaked (its blocks point at
  // one another by offsets the sanitizers cannot follow).
  static const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                            &FcConfigDestroy);
  return config.get();
}

std::vector<FontconfigFace> listFontconfigFaces() {
  std::vector<FontconfigFace> out;
  FcConfig* config = runFontConfiguration();
  if (!config) return out;
  // The font sets are read in place; a listing through FcFontList copies and hashes every
  // face first, which took ten times as long with a few thousand fonts.
  std::size_t count = 0;
  for (FcSetName which : {FcSetSystem, FcSetApplication})
    if (FcFontSet* set = FcConfigGetFonts(config, which)) count += static_cast<std::size_t>(std::max(set->nfont, 0));
  out.reserve(count);
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    FcFontSet* set = FcConfigGetFonts(config, which);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FontconfigFace face;
      face.families = stringsOf(font, FC_FAMILY);
      if (face.families.empty() || face.families.front().empty()) continue;
      face.styles = stringsOf(font, FC_STYLE);
      face.fullNames = stringsOf(font, FC_FULLNAME);
      face.englishFullName = englishString(font, FC_FULLNAME, FC_FULLNAMELANG);
      face.postScriptNames = stringsOf(font, FC_POSTSCRIPT_NAME);
      face.weight = intOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
      face.slant = intOf(font, FC_SLANT, FC_SLANT_ROMAN);
      face.width = intOf(font, FC_WIDTH, FC_WIDTH_NORMAL);
      out.push_back(std::move(face));
    }
  }
  return out;
}

}  // namespace cw::detail
