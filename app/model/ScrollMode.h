// ScrollMode: what advances the script. Stored by its raw text.
//
//   scrollModeFromRawValue("speechTracked") == ScrollMode::speechTracked
//   scrollModeFromRawValue("Manual") == std::nullopt   // exact, case-sensitive
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace cw {

enum class ScrollMode {
  manual,          // the transport controls only
  voiceActivated,  // speech plays, silence pauses
  speechTracked,   // follows the spoken position in the script
};

inline constexpr std::array<ScrollMode, 3> kAllScrollModes{ScrollMode::manual, ScrollMode::voiceActivated,
                                                           ScrollMode::speechTracked};

[[nodiscard]] constexpr std::string_view rawValue(ScrollMode mode) {
  switch (mode) {
    case ScrollMode::manual: return "manual";
    case ScrollMode::voiceActivated: return "voiceActivated";
    case ScrollMode::speechTracked: return "speechTracked";
  }
  return "manual";
}

[[nodiscard]] constexpr std::optional<ScrollMode> scrollModeFromRawValue(std::string_view text) {
  for (ScrollMode m : kAllScrollModes)
    if (rawValue(m) == text) return m;
  return std::nullopt;
}

}  // namespace cw
