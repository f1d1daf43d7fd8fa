/*
 * Folds the name, a zero byte, the model, a zero byte and the serial number through one running
 * 32-bit hash, keeping 0 out of its results.
 */
#include "platform/ui/StableDisplayID.h"

namespace cw {
namespace {
constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

void mix(std::uint32_t& hash, std::string_view bytes) {
  for (char c : bytes) {
    // The unsigned char cast keeps bytes above 127 from sign-extending. The multiply wraps modulo
    // 2^32.
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
}
}  // namespace

std::uint32_t stableDisplayID(std::string_view name, std::string_view model, std::string_view serialNumber) {
  std::uint32_t hash = kFnvOffsetBasis;
  // The separators keep ("ab", "c") apart from ("a", "bc").
  mix(hash, name);
  mix(hash, std::string_view("\0", 1));
  mix(hash, model);
  mix(hash, std::string_view("\0", 1));
  mix(hash, serialNumber);
  return hash == 0 ? 1 : hash;
}

}  // namespace cw
