/*
 * Writes RemoteState as JSON by hand, member by member in a fixed order, and derives the slot
 * flags and the active slot from the script texts. json() returns none at the first number it
 * cannot write, so no partial object is ever returned.
 */
#include "app/remote/codec/RemoteState.h"

#include <charconv>
#include <cmath>

#include "platform/foundation/Unicode.h"

namespace cw {
namespace {

// Zero and magnitudes in [1e-6, 1e21) use fixed notation; others use to_chars' shortest form,
// which picks an exponent for them. With no precision given, both forms write the fewest digits
// that round-trip: 1e21 gives "1e+21", 5e-7 gives "5e-07".
bool appendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) return false;
  char buffer[64];
  // Shortest round-trip digits, written the way a browser writes numbers: 40.0 is "40",
  // 100000 stays "100000", only very large or tiny values take an exponent.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  const auto [end, ec] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                               : std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return false;
  out.append(buffer, end);
  return true;
}

void appendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

}  // namespace

std::optional<std::string> RemoteState::json() const {
  std::string out = R"({"type":"state","isPlaying":)";
  appendBool(out, isPlaying);
  out += R"(,"isCountingDown":)";
  appendBool(out, isCountingDown);
  out += R"(,"isScrubbing":)";
  appendBool(out, isScrubbing);
  out += R"(,"direction":)";
  if (!appendNumber(out, direction)) return std::nullopt;
  out += R"(,"speed":)";
  if (!appendNumber(out, speed)) return std::nullopt;
  out += R"(,"fontSize":)";
  if (!appendNumber(out, fontSize)) return std::nullopt;
  out += R"(,"virtualCameraEnabled":)";
  appendBool(out, virtualCameraEnabled);
  out += R"(,"isRecording":)";
  appendBool(out, isRecording);
  out += R"(,"slots":[)";
  // An empty slots vector is written as "[]".
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i > 0) out += ',';
    appendBool(out, slots[i]);
  }
  out += R"(],"activeSlot":)";
  // -1, meaning no active slot, is written as the number -1.
  out += std::to_string(activeSlot);
  out += '}';
  return out;
}

// One flag per text, in the same order, so flag i describes slot i.
std::vector<bool> RemoteState::filledSlots(const std::vector<std::string>& scriptSlots) {
  std::vector<bool> flags;
  flags.reserve(scriptSlots.size());
  for (const std::string& text : scriptSlots) flags.push_back(!isBlank(text));
  return flags;
}

// Returns the first match in index order, so when two slots hold the same text the lower index
// wins. A blank script matches no slot.
int RemoteState::activeSlotIndex(const std::vector<std::string>& scriptSlots, const std::string& script) {
  for (std::size_t i = 0; i < scriptSlots.size(); ++i) {
    if (scriptSlots[i] == script && !isBlank(scriptSlots[i])) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace cw
