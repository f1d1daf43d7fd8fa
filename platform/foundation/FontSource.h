// FontSource: the installed font families and their members, as the font menu lists them.
// A member is named by its PostScript name (the name a font is stored and created by) and
// shown by its full name; members come lightest first, then upright before slanted, then
// narrow before wide. A font that belongs to several families is listed under the first.
//
//   auto fonts = makeFontconfigSource();
//   for (const FontFamily& f : fonts->families()) ...   // f.members[0].postScriptName
//
// Main thread; the first call may block while the font configuration loads.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cw {

struct FontMember {
  std::string postScriptName;  // may be empty when the font has none
  std::string fullName;        // may be empty
  friend bool operator==(const FontMember&, const FontMember&) = default;
};

struct FontFamily {
  std::string name;
  std::vector<FontMember> members;
  friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

class FontSource {
 public:
  virtual ~FontSource() = default;
  // In no particular order.
  [[nodiscard]] virtual std::vector<FontFamily> families() const = 0;
};

// Over fontconfig's list of installed fonts.
[[nodiscard]] std::unique_ptr<FontSource> makeFontconfigSource();

}  // namespace cw
