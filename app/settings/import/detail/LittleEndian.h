// Little-endian integers at a byte offset of a byte string; the caller checks the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cw::detail {

[[nodiscard]] inline std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}
[[nodiscard]] inline std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

}  // namespace cw::detail
