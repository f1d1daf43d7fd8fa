/*
 * Asks fontconfig for its ordered candidates for "monospace" and returns the family of the first
 * one whose spacing is mono or charcell. The result is empty when the configuration, the parse or
 * the sort fails, or when no candidate qualifies.
 */
#include "platform/foundation/MonospacedFamily.h"

#include <fontconfig/fontconfig.h>

#include "platform/foundation/detail/FontconfigFaces.h"

namespace cw {

std::string fontconfigMonospacedFamily() {
  std::string family;
  FcConfig* config = detail::runFontConfiguration();
  if (!config) return family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
  if (!pattern) return family;
  // Applies the configured aliases and defaults before sorting, as a real match would.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // In the order fontconfig would choose them for "monospace".
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  for (int i = 0; sorted && i < sorted->nfont && family.empty(); ++i) {
    int spacing = FC_PROPORTIONAL;
    FcChar8* name = nullptr;
    // A font with no spacing value counts as proportional and is skipped; mono and charcell both
    // pass the FC_MONO bound.
    if (FcPatternGetInteger(sorted->fonts[i], FC_SPACING, 0, &spacing) != FcResultMatch || spacing < FC_MONO) continue;
    if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && name)
      family = reinterpret_cast<const char*>(name);
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcPatternDestroy(pattern);
  return family;
}

}  // namespace cw
