/*
 * Builds what the font menu offers: a fixed table of popular fonts, a list of installed fonts read
 * once from a FontSource and cached, a name-to-label map derived from that list, and the assembly
 * of the menu sections. labelsByName calls availableFonts, so the first call to either one lists
 * the fonts. Neither cache is ever refreshed, so fonts installed later appear only in a new
 * catalog. fontMenuSections carries one set of already listed names through Recents, Popular and
 * All Fonts so that no name repeats.
 */
#include "app/settings/FontCatalog.h"

#include <algorithm>
#include <set>

#include "platform/foundation/TextCollation.h"

namespace cw {

const std::array<FontEntry, 9>& popularFonts() {
  // A function-local static, built on the first call and shared by every caller after that.
  static const std::array<FontEntry, 9> fonts{{
      // The system font has no rounded design here: it is drawn as it is.
      {"System", kSystemFontName},
      {"Helvetica Neue", "Helvetica Neue"},
      {"Georgia", "Georgia"},
      {"Times New Roman", "Times New Roman"},
      {"Gill Sans", "Gill Sans"},
      {"Optima", "Optima"},
      {"Futura", "Futura"},
      {"American Typewriter", "American Typewriter"},
      {"Menlo", "Menlo"},
  }};
  return fonts;
}

bool isPopularFontName(std::string_view name) {
  for (const FontEntry& e : popularFonts())
    if (e.name == name) return true;
  return false;
}

FontCatalog::FontCatalog(std::unique_ptr<FontSource> source) : source_(std::move(source)) {}

const std::vector<FontEntry>& FontCatalog::availableFonts() {
  // The result is cached after the first call; an empty list is cached too, so the source is not
  // asked again.
  if (fonts_) return *fonts_;
  // A null source yields no fonts rather than failing.
  std::vector<FontFamily> families = source_ ? source_->families() : std::vector<FontFamily>{};
  const CaseInsensitiveOrder order;
  // The families are sorted (stably) before members are read, which decides that a PostScript name
  // shared by several families keeps the member of the family whose name sorts first.
  std::stable_sort(families.begin(), families.end(),
                   [&](const FontFamily& a, const FontFamily& b) { return order.less(a.name, b.name); });
  std::vector<FontEntry> entries;
  entries.reserve(families.size() * 2);
  std::set<std::string> seen;
  for (const FontFamily& family : families) {
    for (const FontMember& member : family.members) {
      const std::string& name = member.postScriptName;
      // A member without a PostScript name cannot be stored in fontName, so it is skipped, and a
      // name already seen in an earlier family is dropped.
      if (name.empty() || !seen.insert(name).second) continue;
      // An empty full name falls back to the PostScript name as the label.
      entries.push_back(FontEntry{member.fullName.empty() ? name : member.fullName, name});
    }
  }
  // The second stable sort orders by label while keeping family order among equal labels.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const FontEntry& a, const FontEntry& b) { return order.less(a.label, b.label); });
  fonts_ = std::move(entries);
  return *fonts_;
}

const std::map<std::string, std::string>& FontCatalog::labelsByName() {
  if (labels_) return *labels_;
  std::map<std::string, std::string> labels;
  for (const FontEntry& e : availableFonts()) labels.emplace(e.name, e.label);  // the first wins
  labels_ = std::move(labels);
  return *labels_;
}

std::string FontCatalog::displayName(const std::string& name) {
  for (const FontEntry& e : popularFonts())
    if (e.name == name) return e.label;
  if (name == kSystemFontName) return name;
  const auto& labels = labelsByName();
  auto it = labels.find(name);
  // An unknown name, such as a stored font that is no longer installed, is shown as itself.
  return it != labels.end() ? it->second : name;
}

bool isInstalledFontName(const std::string& name, const FontLookup& installed) {
  return name == kSystemFontName || installed.canCreateFont(name);
}

std::string notInstalledNote(const std::string& label, const std::string& drawnFamily) {
  return label + " is not installed; the text is drawn in " + drawnFamily + ".";
}

std::vector<FontMenuSection> fontMenuSections(const std::vector<std::string>& recentNames, FontCatalog& catalog,
                                              const FontLookup& installed) {
  std::vector<FontMenuSection> sections;
  std::set<std::string> listed;
  // Recents keep the caller's order, and a name repeated in the list appears once.
  if (!recentNames.empty()) {
    FontMenuSection recents{kRecentsSection, {}};
    for (const std::string& name : recentNames)
      if (listed.insert(name).second) recents.items.push_back(FontEntry{catalog.displayName(name), name});
    sections.push_back(std::move(recents));
  }
  FontMenuSection popular{kPopularSection, {}};
  // A choice that cannot be drawn is never offered.
  for (const FontEntry& e : popularFonts())
    if (!listed.count(e.name) && isInstalledFontName(e.name, installed)) popular.items.push_back(e);
  // Every popular name is marked as listed, including those skipped as not installed, so All Fonts
  // never lists any of them.
  for (const FontEntry& e : popularFonts()) listed.insert(e.name);
  sections.push_back(std::move(popular));
  FontMenuSection all{kAllFontsSection, {}};
  // This may be the catalog's first listing of installed fonts.
  for (const FontEntry& e : catalog.availableFonts())
    if (listed.insert(e.name).second) all.items.push_back(e);
  sections.push_back(std::move(all));
  return sections;
}

}  // namespace cw
