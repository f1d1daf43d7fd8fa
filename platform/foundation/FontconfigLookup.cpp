#include <fontconfig/fontconfig.h>

#include "platform/foundation/FontLookup.h"

namespace cw {
namespace {

class FontconfigLookup final : public FontLookup {
 public:
  FontconfigLookup() : config_(FcInitLoadConfigAndFonts()) {}
  ~FontconfigLookup() override {
    if (config_) FcConfigDestroy(config_);
  }

  bool canCreateFont(const std::string& name) const override {
    if (!config_ || name.empty()) return false;
    // Any of the three names must equal the request exactly; fontconfig's matching would
    // otherwise hand back a substitute.
    for (const char* property : {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
      FcObjectSet* objects = FcObjectSetBuild(property, nullptr);
      FcFontSet* set = FcFontList(config_, pattern, objects);
      // fontconfig compares names ignoring case and spaces; an exact name must match as is.
      bool found = false;
      for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcChar8* value = nullptr;
        for (int n = 0; FcPatternGetString(set->fonts[i], property, n, &value) == FcResultMatch; ++n)
          if (name == reinterpret_cast<const char*>(value)) found = true;
      }
      if (set) FcFontSetDestroy(set);
      FcObjectSetDestroy(objects);
      FcPatternDestroy(pattern);
      if (found) return true;
    }
    return false;
  }

 private:
  FcConfig* config_;
};

}  // namespace

std::unique_ptr<FontLookup> makeFontconfigLookup() { return std::make_unique<FontconfigLookup>(); }

}  // namespace cw
