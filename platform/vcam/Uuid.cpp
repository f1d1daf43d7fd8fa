/*
 * Makes a version-4 UUID from 16 random bytes, taken from getrandom or, when that returns fewer,
 * from std::random_device. The version and variant bits are then fixed, and the bytes are printed
 * as lowercase hex in 8-4-4-4-12 groups.
 */
#include "platform/vcam/Uuid.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <random>

namespace cw::vcam {

std::string newUuid() {
  std::uint8_t b[16];
  if (::getrandom(b, sizeof(b), 0) != static_cast<ssize_t>(sizeof(b))) {
    std::random_device rd;
    for (auto& byte : b) byte = static_cast<std::uint8_t>(rd());
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  char out[37];
  std::snprintf(out, sizeof(out), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

}  // namespace cw::vcam
