/*
 * Turns a phone's JSON text into a RemoteCommand. parse reads the text without exceptions.
 * fromJson looks up the "type" string in one name table and reads "value" only for the three kinds
 * that carry one. The same table gives remoteCommandName its names.
 */
#include "app/remote/codec/RemoteCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace cw {
namespace {
using Kind = RemoteCommand::Kind;

// Each name appears once, and both lookups search the table linearly.
constexpr std::array<std::pair<std::string_view, Kind>, 9> kNames{{
    {"setSpeed", Kind::setSpeed},
    {"setFontSize", Kind::setFontSize},
    {"loadSlot", Kind::loadSlot},
    {"togglePlay", Kind::togglePlay},
    {"scrubReverse", Kind::scrubReverse},
    {"scrubForward", Kind::scrubForward},
    {"reset", Kind::reset},
    {"toggleVirtualCamera", Kind::toggleVirtualCamera},
    {"toggleRecord", Kind::toggleRecord},
}};

// Whole numbers inside the slot range only; the test runs on the JSON number's own type, so
// a huge or fractional value never reaches an int.
std::optional<int> slotIndexValue(const nlohmann::json& value) {
  // An unsigned JSON number is tested only against the last index before it is narrowed to int.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(RemoteCommand::kLastSlotIndex)) return std::nullopt;
    return static_cast<int>(n);
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < RemoteCommand::kFirstSlotIndex || n > RemoteCommand::kLastSlotIndex) return std::nullopt;
    return static_cast<int>(n);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The negated range test also fails NaN. Comparing with floor refuses fractions, so 3.0
    // becomes 3 and 2.5 is refused.
    if (!(d >= RemoteCommand::kFirstSlotIndex && d <= RemoteCommand::kLastSlotIndex) || d != std::floor(d)) {
      return std::nullopt;
    }
    return static_cast<int>(d);
  }
  return std::nullopt;
}
}  // namespace

// A kind missing from the table gives an empty view.
std::string_view remoteCommandName(Kind kind) {
  for (const auto& [name, k] : kNames) {
    if (k == kind) return name;
  }
  return {};
}

std::optional<RemoteCommand> RemoteCommand::fromJson(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto type = object.find("type");
  if (type == object.end() || !type->is_string()) return std::nullopt;
  const auto& name = type->get_ref<const std::string&>();
  const auto entry = std::find_if(kNames.begin(), kNames.end(), [&](const auto& e) { return e.first == name; });
  if (entry == kNames.end()) return std::nullopt;

  RemoteCommand command;
  command.kind = entry->second;
  // Toggle, scrub and reset commands need nothing beyond "type", and any "value" or other key they
  // carry is ignored.
  if (command.kind != Kind::setSpeed && command.kind != Kind::setFontSize && command.kind != Kind::loadSlot) {
    return command;
  }
  const auto value = object.find("value");
  // A command that needs a value and has no "value" key is refused rather than given a default.
  if (value == object.end()) return std::nullopt;
  if (command.kind == Kind::loadSlot) {
    const std::optional<int> index = slotIndexValue(*value);
    if (!index) return std::nullopt;
    command.slotIndex = *index;
    return command;
  }
  // Speed and font size accept any JSON number, integer or fractional. It is read as double with
  // no range check here.
  if (!value->is_number()) return std::nullopt;
  command.value = value->get<double>();
  return command;
}

std::optional<RemoteCommand> RemoteCommand::parse(std::string_view text) {
  // Malformed text gives a discarded value instead of throwing, and that becomes nullopt.
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (object.is_discarded()) return std::nullopt;
  return fromJson(object);
}

}  // namespace cw
