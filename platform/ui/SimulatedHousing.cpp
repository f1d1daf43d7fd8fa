/*
 * Parses the housing size, reads it from the environment, and carves it into a screen's frame.
 * parse splits the text at its first 'x' or 'X' and checks each side with parsePositive. applyTo
 * fills in the top inset and the two side strips.
 */
#include "platform/ui/SimulatedHousing.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "platform/foundation/Log.h"

namespace cw {
namespace {
const Logger kHousingLog(kAppLogSubsystem, "Screens");

std::optional<int> parsePositive(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;  // from_chars would take a sign or stop early
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Zero and values above kMaxPoints are refused, as well as anything that does not fit an int.
  if (value <= 0 || value > SimulatedHousing::kMaxPoints) return std::nullopt;
  return value;
}
}  // namespace

std::optional<SimulatedHousing> SimulatedHousing::parse(std::string_view text) {
  auto sep = text.find_first_of("xX");
  if (sep == std::string_view::npos) return std::nullopt;
  auto width = parsePositive(text.substr(0, sep));
  // Only the first separator splits the text: "1x2x3" leaves "2x3" as the height, which fails the
  // digit check.
  auto height = parsePositive(text.substr(sep + 1));
  if (!width || !height) return std::nullopt;
  return SimulatedHousing{*width, *height};
}

std::optional<SimulatedHousing> SimulatedHousing::fromEnvironment() {
  const char* raw = std::getenv(kEnvironmentVariable);
  if (!raw || !*raw) return std::nullopt;
  auto housing = parse(raw);
  if (!housing)
    kHousingLog.error(std::string("Ignoring ") + kEnvironmentVariable + "=\"" + raw + "\": expected WIDTHxHEIGHT in points");
  return housing;
}

bool SimulatedHousing::applyTo(ScreenInfo& screen) const {
  const Rect& f = screen.frame;
  // Refusing equal sizes also keeps side above zero. Example: a frame 1920 wide with a 200x30
  // housing gives side 860. The left strip starts at f.x and the right at f.x + 1060, both 30
  // high.
  if (width >= f.width || height >= f.height) return false;
  double side = (f.width - width) / 2;
  screen.topInset = height;
  screen.auxiliaryTopLeftArea = Rect{f.x, f.y, side, static_cast<double>(height)};
  screen.auxiliaryTopRightArea = Rect{f.x + f.width - side, f.y, side, static_cast<double>(height)};
  return true;
}

}  // namespace cw
