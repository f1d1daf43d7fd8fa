// FontLookup: whether a font of a given name can be created. An exact name lookup (family,
// full or PostScript name), never a substitution.
//
// Main thread; may block briefly on the font configuration's first use.
#pragma once

#include <memory>
#include <string>

namespace cw {

class FontLookup {
 public:
  virtual ~FontLookup() = default;
  [[nodiscard]] virtual bool canCreateFont(const std::string& name) const = 0;
};

// Over fontconfig.
std::unique_ptr<FontLookup> makeFontconfigLookup();

}  // namespace cw
