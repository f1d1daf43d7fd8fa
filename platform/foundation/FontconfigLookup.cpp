#include <optional>
#include <unordered_map>

#include "platform/foundation/FontLookup.h"
#include "platform/foundation/detail/FontconfigFaces.h"

namespace cw {
namespace {

// Every name of every installed face from one listing, so that a lookup is a search of a
// table, not a scan of the fonts. Names match exactly: fontconfig's own matching ignores
// case and spaces and would hand back a substitute.
class FontconfigLookup final : public FontLookup {
 public:
  explicit FontconfigLookup(std::shared_ptr<detail::FontconfigListing> listing) : listing_(std::move(listing)) {}

  bool canCreateFont(const std::string& name) const override { return face(name).has_value(); }

  std::optional<Face> face(const std::string& name) const override {
    if (name.empty()) return std::nullopt;
    const Names& names = this->names();
    // A family name first, then a full name, then a PostScript name.
    for (const auto* table : {&names.families, &names.fullNames, &names.postScriptNames}) {
      if (auto it = table->find(name); it != table->end()) return it->second;
    }
    return std::nullopt;
  }

 private:
  struct Names {
    std::unordered_map<std::string, Face> families, fullNames, postScriptNames;
  };

  // Listed on first use and kept, as fontconfig's configuration is for the run.
  const Names& names() const {
    if (names_) return *names_;
    Names names;
    const std::vector<detail::FontconfigFace>& faces = listing_->faces();
    names.families.reserve(faces.size());
    names.fullNames.reserve(faces.size());
    names.postScriptNames.reserve(faces.size());
    // The first face of a name wins, in fontconfig's order.
    for (const detail::FontconfigFace& face : faces) {
      for (const std::string& family : face.families) names.families.emplace(family, Face{family, {}});
      const Face own{face.families.front(), face.styles.empty() ? std::string() : face.styles.front()};
      for (const std::string& full : face.fullNames) names.fullNames.emplace(full, own);
      for (const std::string& postScript : face.postScriptNames) names.postScriptNames.emplace(postScript, own);
    }
    names_ = std::move(names);
    return *names_;
  }

  std::shared_ptr<detail::FontconfigListing> listing_;
  mutable std::optional<Names> names_;
};

}  // namespace

std::unique_ptr<FontLookup> detail::makeFontconfigLookup(std::shared_ptr<FontconfigListing> listing) {
  return std::make_unique<FontconfigLookup>(std::move(listing));
}

std::unique_ptr<FontLookup> makeFontconfigLookup() {
  return detail::makeFontconfigLookup(std::make_shared<detail::FontconfigListing>());
}

}  // namespace cw
