// InstalledFonts: the installed fonts both as the font menu lists them and as names are looked
// up, from one fontconfig listing taken on first use and kept (a listing of a few thousand
// fonts takes milliseconds; the settings window needs both).
//
//   InstalledFonts fonts = makeFontconfigFonts();
//   FontCatalog catalog(std::move(fonts.source));
//   fonts.lookup->face("DejaVuSans-Bold");
//
// Main thread.
#pragma once

#include <memory>

#include "platform/foundation/FontLookup.h"
#include "platform/foundation/FontSource.h"

namespace cw {

struct InstalledFonts {
  std::unique_ptr<FontSource> source;
  std::shared_ptr<const FontLookup> lookup;
};

[[nodiscard]] InstalledFonts makeFontconfigFonts();

}  // namespace cw
