/*
 * Lists installed fonts as families, each with members sorted by weight, slant and width. It
 * groups fontconfig's faces by each face's first family name. Within a family, faces are sorted by
 * those numbers with the names as tie-breakers, and exact duplicates are removed. The free
 * functions build the source alone, or a source and a lookup that share one listing.
 */
#include <algorithm>
#include <map>
#include <tuple>

#include "platform/foundation/FontSource.h"
#include "platform/foundation/InstalledFonts.h"
#include "platform/foundation/detail/FontconfigFaces.h"

namespace cw {
namespace {

// One face's sort fields, held beside the member that is shown.
struct Face {
  int weight;
  int slant;
  int width;
  FontMember member;
};

class FontconfigSource final : public FontSource {
 public:
  explicit FontconfigSource(std::shared_ptr<detail::FontconfigListing> listing) : listing_(std::move(listing)) {}

  std::vector<FontFamily> families() const override {
    // A std::map keeps families in name order, so the result is ordered by family name.
    std::map<std::string, std::vector<Face>> byFamily;
    for (const detail::FontconfigFace& face : listing_->faces()) {
      // The first family of a face that names several ("DejaVu Sans", "DejaVu Sans Condensed").
      byFamily[face.families.front()].push_back(
          Face{face.weight, face.slant, face.width,
               FontMember{face.postScriptNames.empty() ? std::string() : face.postScriptNames.front(),
                          face.englishFullName}});
    }
    std::vector<FontFamily> out;
    out.reserve(byFamily.size());
    for (auto& [name, faces] : byFamily) {
      // fontconfig lists faces in no useful order; names break ties so the order is repeatable.
      auto key = [](const Face& f) {
        return std::tie(f.weight, f.slant, f.width, f.member.postScriptName, f.member.fullName);
      };
      // Sorting first lets the following unique call, which removes only adjacent repeats, drop
      // every duplicate.
      std::sort(faces.begin(), faces.end(), [&](const Face& a, const Face& b) { return key(a) < key(b); });
      // The same font installed twice is one member.
      faces.erase(std::unique(faces.begin(), faces.end(), [&](const Face& a, const Face& b) { return key(a) == key(b); }),
                  faces.end());
      FontFamily family{name, {}};
      family.members.reserve(faces.size());
      for (Face& face : faces) family.members.push_back(std::move(face.member));
      out.push_back(std::move(family));
    }
    return out;
  }

 private:
  std::shared_ptr<detail::FontconfigListing> listing_;
};

}  // namespace

std::unique_ptr<FontSource> detail::makeFontconfigSource(std::shared_ptr<FontconfigListing> listing) {
  return std::make_unique<FontconfigSource>(std::move(listing));
}

std::unique_ptr<FontSource> makeFontconfigSource() {
  return detail::makeFontconfigSource(std::make_shared<detail::FontconfigListing>());
}

InstalledFonts makeFontconfigFonts() {
  auto listing = std::make_shared<detail::FontconfigListing>();
  // Both objects share one listing, so fontconfig's fonts are listed once for the two.
  return InstalledFonts{detail::makeFontconfigSource(listing), detail::makeFontconfigLookup(listing)};
}

}  // namespace cw
