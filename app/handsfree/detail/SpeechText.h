// Text helpers of speech matching, over UTF-8 and ICU.
//
//   detail::lowercased("Don’t") == "don’t"
//   detail::graphemeKeys("née").size() == 3
#pragma once

#include <string>
#include <string_view>

namespace cw::detail {

// Full Unicode lowercasing, independent of the locale. Invalid bytes become U+FFFD.
[[nodiscard]] std::string lowercased(std::string_view utf8);

// One key per user-perceived character (extended grapheme cluster): the code point itself for
// a cluster of one code point, else a value above U+10FFFF derived from the cluster's bytes.
// Equal clusters give equal keys, so lengths and edit distances over keys are over characters.
// Any thread.
[[nodiscard]] std::u32string graphemeKeys(std::string_view utf8);

}  // namespace cw::detail
