// The installed font faces from one fontconfig listing, with the names and properties the
// font source and the font lookup read, from the run's font configuration.
//
//   for (const FontconfigFace& f : listFontconfigFaces()) ... f.families.front() ...
//   auto listing = std::make_shared<FontconfigListing>();   // shared, listed once
//
// Main thread; the first use loads the configuration (tens of milliseconds with thousands of
// fonts), a listing then takes about one.
#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/FontLookup.h"
#include "platform/foundation/FontSource.h"

namespace cw::detail {

struct FontconfigFace {
  std::vector<std::string> families;         // the face's own first, as fontconfig lists them
  std::vector<std::string> styles;           // likewise
  std::vector<std::string> fullNames;        // every language's
  std::string englishFullName;               // the English one where the font names languages
  std::vector<std::string> postScriptNames;  // usually one
  int weight = 0;
  int slant = 0;
  int width = 0;
};

// The run's configuration: the same files as the one Qt draws with, loaded on first use and
// kept until the process exits. Ours rather than fontconfig's current one, which nothing
// destroys in a process without Qt. Null when fontconfig cannot load one.
[[nodiscard]] FcConfig* runFontConfiguration();

// In fontconfig's order, the system's fonts then the application's; faces without a family
// are left out. A font installed in two folders (Type 1 and OpenType copies) is met twice.
[[nodiscard]] std::vector<FontconfigFace> listFontconfigFaces();

// One listing, taken on first use and kept, for the source and lookup that share it.
class FontconfigListing {
 public:
  [[nodiscard]] const std::vector<FontconfigFace>& faces() {
    if (!faces_) faces_ = listFontconfigFaces();
    return *faces_;
  }

 private:
  std::optional<std::vector<FontconfigFace>> faces_;
};

[[nodiscard]] std::unique_ptr<FontSource> makeFontconfigSource(std::shared_ptr<FontconfigListing> listing);
[[nodiscard]] std::unique_ptr<FontLookup> makeFontconfigLookup(std::shared_ptr<FontconfigListing> listing);

}  // namespace cw::detail
