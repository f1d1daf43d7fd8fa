/*
 * Maps each TrackingStatus to its display text and back by linear scans of one seven-entry table,
 * so both directions agree.
 */
#include "app/handsfree/TrackingStatus.h"

#include <array>
#include <utility>

namespace cw {
namespace {
constexpr std::array<std::pair<TrackingStatus, std::string_view>, 7> kRawValues{{
    {TrackingStatus::idle, "Idle"},
    {TrackingStatus::listening, "Listening\u2026"},
    {TrackingStatus::tracking, "Tracking position"},
    {TrackingStatus::offScript, "Off-script \u2014 holding position"},
    {TrackingStatus::reAnchoring, "Re-anchoring\u2026"},
    {TrackingStatus::error, "Recognition error"},
    {TrackingStatus::noPermission, "Speech permission denied"},
}};
}  // namespace

std::string_view rawValue(TrackingStatus status) {
  for (const auto& [s, raw] : kRawValues)
    if (s == status) return raw;
  // Reached only for a value outside the table, since all seven enumerators are listed.
  return {};
}

std::optional<TrackingStatus> trackingStatusFromRawValue(std::string_view raw) {
  // Matching is byte-exact, so three periods in place of U+2026 give none.
  for (const auto& [s, text] : kRawValues)
    if (text == raw) return s;
  return std::nullopt;
}

}  // namespace cw
