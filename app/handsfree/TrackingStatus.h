// TrackingStatus: the speech tracker's state, carried as the raw text the teleprompter model
// shows. The ellipses are U+2026, the dash U+2014.
//
//   rawValue(TrackingStatus::listening) == "Listening…"
//   trackingStatusFromRawValue("Idle") == TrackingStatus::idle
#pragma once

#include <optional>
#include <string_view>

namespace cw {

enum class TrackingStatus { idle, listening, tracking, offScript, reAnchoring, error, noPermission };

[[nodiscard]] std::string_view rawValue(TrackingStatus status);
// None for a text that is no status's raw value.
[[nodiscard]] std::optional<TrackingStatus> trackingStatusFromRawValue(std::string_view raw);

}  // namespace cw
