// FontLookup: whether a font of a given name can be created. An exact name lookup (family,
// full or PostScript name), never a substitution.
//
// Main thread; may block briefly on the font configuration's first use.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cw {

class FontLookup {
 public:
  virtual ~FontLookup() = default;
  [[nodiscard]] virtual bool canCreateFont(const std::string& name) const = 0;

  struct Face {
    std::string family;
    std::string style;  // empty for a family name: the family's regular face
  };
  // The installed face of exactly this family, full or PostScript name; none when no font
  // has that name (or the lookup cannot tell).
  [[nodiscard]] virtual std::optional<Face> face(const std::string& name) const {
    (void)name;
    return std::nullopt;
  }
};

// Over fontconfig.
std::unique_ptr<FontLookup> makeFontconfigLookup();

}  // namespace cw
