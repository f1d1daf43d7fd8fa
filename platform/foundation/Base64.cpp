/*
 * Encodes bytes as base64 in either of two alphabets, and decodes text in the standard alphabet
 * only. Encoding takes three bytes at a time into four characters and handles the one or two bytes
 * left over apart, padding them with '=' only for the standard form. Decoding drops any trailing
 * '=' and then feeds six bits per character into an accumulator, giving out a byte whenever eight
 * bits are ready.
 */
#include "platform/foundation/Base64.h"

namespace cw {
namespace {
constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::span<const std::uint8_t> in, const char* alphabet, bool pad) {
  std::string out;
  // Room for the padded length: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    // Three bytes make 24 bits, which are read below as four 6-bit alphabet indices, high bits
    // first.
    std::uint32_t n = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  std::size_t rest = in.size() - i;
  // One leftover byte gives two characters: "M" (0x4D) gives indices 19 and 16, so "TQ", then "=="
  // when padded.
  if (rest == 1) {
    std::uint32_t n = in[i] << 16;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    std::uint32_t n = (in[i] << 16) | (in[i + 1] << 8);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    if (pad) out += '=';
  }
  return out;
}

int decodeChar(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) { return encode(bytes, kStd, true); }
std::string base64UrlEncode(std::span<const std::uint8_t> bytes) { return encode(bytes, kUrl, false); }

bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
  out.clear();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = decodeChar(c);
    if (v < 0) return false;
    // Only the low bits matter, so older bits shifted out of the 32-bit accumulator do no harm.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Six bits per character leave 4, 2 or 0 spare bits after 2, 3 or 4 characters, but 6 after a
  // single one. On failure, out keeps the bytes decoded so far.
  return bits < 6;  // a lone trailing character is malformed
}

}  // namespace cw
