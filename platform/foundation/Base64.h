// Base64 (RFC 4648), standard and URL-safe alphabets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

[[nodiscard]] std::string base64Encode(std::span<const std::uint8_t> bytes);
// URL-safe alphabet without padding ("base64url").
[[nodiscard]] std::string base64UrlEncode(std::span<const std::uint8_t> bytes);
// Standard alphabet with optional padding; false on any other character.
[[nodiscard]] bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace cw
