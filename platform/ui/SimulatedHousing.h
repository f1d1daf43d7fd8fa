// SimulatedHousing: a camera housing for the primary screen, given as
// CUEWRIGHT_CAMERA_HOUSING=WIDTHxHEIGHT (Linux reports no housing of its own). The housing is
// centred at the screen's top edge: the top inset becomes HEIGHT, and the auxiliary top areas are
// the strips of that height left and right of it, in the screen's own (global) coordinates.
//
//   if (auto housing = SimulatedHousing::fromEnvironment()) housing->applyTo(primaryInfo);
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/ScreenProvider.h"

namespace cw {

struct SimulatedHousing {
  static constexpr const char* kEnvironmentVariable = "CUEWRIGHT_CAMERA_HOUSING";
  static constexpr int kMaxPoints = 100000;  // larger values are typing errors

  int width = 0;   // points
  int height = 0;  // points

  // "WIDTHxHEIGHT" with positive whole numbers of points ('x' or 'X'); anything else is none.
  // Any thread; pure.
  [[nodiscard]] static std::optional<SimulatedHousing> parse(std::string_view text);
  // Reads the variable once; an unset or empty variable is none, a malformed one is none and
  // logged. Any thread; never blocks.
  [[nodiscard]] static std::optional<SimulatedHousing> fromEnvironment();

  // Gives the screen this housing. A housing that does not fit inside the screen's frame (as
  // wide or as high as the screen, or more) is refused: the screen is left as it was and the
  // result is false. Any thread; pure.
  bool applyTo(ScreenInfo& screen) const;

  friend bool operator==(const SimulatedHousing&, const SimulatedHousing&) = default;
};

}  // namespace cw
