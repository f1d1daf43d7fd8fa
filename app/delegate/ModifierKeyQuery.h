// ModifierKeyQuery: the keyboard modifiers held right now, as macOS-style flag bits
// (Option 0x80000 is Alt here).
//
//   bool reset = (keys.currentModifierFlags() & kOptionModifierFlag) != 0;
//
// Main thread; never blocks.
#pragma once

#include <cstdint>

namespace cw {

inline constexpr std::uint64_t kOptionModifierFlag = 0x80000;

class ModifierKeyQuery {
 public:
  virtual ~ModifierKeyQuery() = default;
  [[nodiscard]] virtual std::uint64_t currentModifierFlags() const = 0;
};

}  // namespace cw
