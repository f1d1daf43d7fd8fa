// RemoteCommand: one command from the phone, decoded from the JSON text of a WebSocket text
// message: {"type": NAME} or, for "setSpeed", "setFontSize" and "loadSlot", {"type": NAME,
// "value": NUMBER}. Other members are ignored. Anything malformed gives no command; the
// caller logs it and keeps the connection.
//
//   if (auto command = RemoteCommand::parse(R"({"type":"loadSlot","value":2})")) ...
//   // command->kind == RemoteCommand::Kind::loadSlot, command->slotIndex == 2
//
// Pure; any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace cw {

struct RemoteCommand {
  enum class Kind {
    setSpeed,
    setFontSize,
    loadSlot,
    togglePlay,
    scrubReverse,
    scrubForward,
    reset,
    toggleVirtualCamera,
    toggleRecord,
  };

  // Slot indices a phone may name; anything else is refused before it is narrowed.
  static constexpr int kFirstSlotIndex = 0;
  static constexpr int kLastSlotIndex = 4;

  Kind kind = Kind::togglePlay;
  double value = 0;   // points per second for setSpeed, points for setFontSize; unclamped
  int slotIndex = 0;  // loadSlot: 0...4

  // Decodes an object already read from JSON; none for a non-object, a missing or non-string
  // "type", an unknown name (letter case counts), or a missing or unusable "value".
  [[nodiscard]] static std::optional<RemoteCommand> fromJson(const nlohmann::json& object);
  // Reads the text as JSON first; none when it is not JSON or not an object.
  [[nodiscard]] static std::optional<RemoteCommand> parse(std::string_view text);

  friend bool operator==(const RemoteCommand&, const RemoteCommand&) = default;
};

// The wire name of a command kind: "togglePlay", "setSpeed", ...
[[nodiscard]] std::string_view remoteCommandName(RemoteCommand::Kind kind);

}  // namespace cw
