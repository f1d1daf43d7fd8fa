// ScreenProvider: the displays, as the teleprompter's placement needs them.
// A screen with a camera housing reports a top inset (the housing strip's height) and the
// menu-bar areas left and right of the housing. Display ids are stable, 32-bit and never 0;
// a screen may lack one, and then never matches an id.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Observable.h"

namespace cw {

struct ScreenInfo {
  std::string name;
  std::string localizedName;                // maker and model for menus; empty when unknown
  Rect frame;                               // points, y-down
  double topInset = 0;                      // camera housing height; 0 without one
  std::optional<Rect> auxiliaryTopLeftArea;
  std::optional<Rect> auxiliaryTopRightArea;
  std::optional<std::uint32_t> displayID;
  double devicePixelRatio = 1;

  friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

class ScreenProvider {
 public:
  virtual ~ScreenProvider() = default;
  // In the system's order.
  [[nodiscard]] virtual std::vector<ScreenInfo> screens() const = 0;
  // The screen with the keyboard focus / primary screen; none when there is no screen.
  [[nodiscard]] virtual std::optional<ScreenInfo> mainScreen() const = 0;
  // Fires after the set of screens or any screen's parameters changed.
  [[nodiscard]] virtual Publisher<Unit> screensChanged() const = 0;
};

}  // namespace cw
