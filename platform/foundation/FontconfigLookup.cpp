#include <fontconfig/fontconfig.h>

#include <string_view>

#include "platform/foundation/FontLookup.h"

namespace cw {
namespace {

class FontconfigLookup final : public FontLookup {
 public:
  FontconfigLookup() : config_(FcInitLoadConfigAndFonts()) {}
  ~FontconfigLookup() override {
    if (config_) FcConfigDestroy(config_);
  }

  bool canCreateFont(const std::string& name) const override { return face(name).has_value(); }

  std::optional<Face> face(const std::string& name) const override {
    if (!config_ || name.empty()) return std::nullopt;
    // Any of the three names must equal the request exactly; fontconfig's matching would
    // otherwise hand back a substitute.
    for (const char* property : {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
      FcObjectSet* objects = FcObjectSetBuild(property, FC_FAMILY, FC_STYLE, nullptr);
      FcFontSet* set = FcFontList(config_, pattern, objects);
      // fontconfig compares names ignoring case and spaces; an exact name must match as is.
      std::optional<Face> found;
      for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcChar8* value = nullptr;
        for (int n = 0; !found && FcPatternGetString(set->fonts[i], property, n, &value) == FcResultMatch; ++n) {
          if (name != reinterpret_cast<const char*>(value)) continue;
          if (property == std::string_view(FC_FAMILY)) {
            found = Face{name, {}};
          } else {
            FcChar8* family = nullptr;
            FcChar8* style = nullptr;
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
            FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
            found = Face{family ? reinterpret_cast<const char*>(family) : name,
                         style ? reinterpret_cast<const char*>(style) : ""};
          }
        }
      }
      if (set) FcFontSetDestroy(set);
      FcObjectSetDestroy(objects);
      FcPatternDestroy(pattern);
      if (found) return found;
    }
    return std::nullopt;
  }

 private:
  FcConfig* config_;
};

}  // namespace

std::unique_ptr<FontLookup> makeFontconfigLookup() { return std::make_unique<FontconfigLookup>(); }

}  // namespace cw
