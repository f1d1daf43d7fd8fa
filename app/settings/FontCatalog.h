// FontCatalog: the fonts the font menu offers. The installed fonts are listed once per
// catalog, on first use, and kept: one entry per PostScript name (the name stored in
// "cw.fontName"), shown by its full name, sorted by that label ignoring case (equal labels
// keep the order of their families and members). The nine popular fonts are fixed;
// "System" stands for the system font. The menu offers only those of them that are
// installed: most are macOS fonts.
//
//   FontCatalog catalog(makeFontconfigSource());
//   catalog.displayName("Georgia") == "Georgia"
//   for (const FontMenuSection& s : fontMenuSections(model.recentFontNames()(), catalog, lookup)) ...
//
// Main thread only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/FontLookup.h"
#include "platform/foundation/FontSource.h"

namespace cw {

inline constexpr const char* kSystemFontName = "System";

struct FontEntry {
  std::string label;  // shown in the menu
  std::string name;   // stored in fontName
  friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

[[nodiscard]] const std::array<FontEntry, 9>& popularFonts();
[[nodiscard]] bool isPopularFontName(std::string_view name);

class FontCatalog {
 public:
  explicit FontCatalog(std::unique_ptr<FontSource> source);

  // Every installed font, listed on the first call.
  [[nodiscard]] const std::vector<FontEntry>& availableFonts();
  [[nodiscard]] bool hasListedFonts() const { return fonts_.has_value(); }
  // Name to label; the first entry of a name wins.
  [[nodiscard]] const std::map<std::string, std::string>& labelsByName();
  // The label of a stored name: the popular table's, else the installed font's, else the name.
  [[nodiscard]] std::string displayName(const std::string& name);

 private:
  std::unique_ptr<FontSource> source_;
  std::optional<std::vector<FontEntry>> fonts_;
  std::optional<std::map<std::string, std::string>> labels_;
};

// The menu's sections in order: "Recents" (only when there are recent names), "Popular" (the
// popular fonts `installed` can create, and "System"), "All Fonts"; a name is never listed
// twice.
struct FontMenuSection {
  std::string title;
  std::vector<FontEntry> items;
};
inline constexpr const char* kRecentsSection = "Recents";
inline constexpr const char* kPopularSection = "Popular";
inline constexpr const char* kAllFontsSection = "All Fonts";

[[nodiscard]] std::vector<FontMenuSection> fontMenuSections(const std::vector<std::string>& recentNames,
                                                            FontCatalog& catalog, const FontLookup& installed);

// Whether a stored name draws in its own font: "System" always does.
[[nodiscard]] bool isInstalledFontName(const std::string& name, const FontLookup& installed);
// What the font tab says under the menu while the stored font is not installed: the family
// the text is drawn in instead.
[[nodiscard]] std::string notInstalledNote(const std::string& label, const std::string& drawnFamily);

}  // namespace cw
