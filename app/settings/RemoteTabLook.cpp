/*
 * Derives the remote tab's status line, button action, second line and device-count text from a
 * ServerStatus; the Qt tab only draws the results. Only the error case shows the server's own
 * message as its text.
 */
#include "app/settings/RemoteTabLook.h"

namespace cw {

RemoteStatusLook remoteStatusLook(const ServerStatus& status) {
  using Kind = ServerStatus::Kind;
  switch (status.kind) {
    // The spinner and the disabled button appear only while starting or verifying. An error offers
    // Start again.
    case Kind::stopped: return {StatusDotColor::grey, "Stopped", "Start", false, true};
    case Kind::starting: return {StatusDotColor::orange, "Starting\u2026", "Stop", true, false};
    case Kind::verifying: return {StatusDotColor::orange, "Verifying\u2026", "Stop", true, false};
    case Kind::ready: return {StatusDotColor::green, "Ready", "Stop", false, true};
    case Kind::error: return {StatusDotColor::red, status.message, "Start", false, true};
  }
  return {StatusDotColor::grey, "Stopped", "Start", false, true};
}

RemoteButtonAction remoteButtonAction(const ServerStatus& status) {
  // Decided by isRunning() alone, not by the button title that remoteStatusLook chooses.
  return status.isRunning() ? RemoteButtonAction::stop : RemoteButtonAction::start;
}

RemoteSecondLine remoteSecondLine(const ServerStatus& status, bool hasURL) {
  // A URL wins over any status. The hint shows only when the server is stopped and has no URL;
  // starting, verifying, ready without a URL and error show no second line.
  if (hasURL) return RemoteSecondLine::url;
  if (status.kind == ServerStatus::Kind::stopped) return RemoteSecondLine::startHint;
  return RemoteSecondLine::none;
}

std::string connectedCountText(int count) {
  // Only zero is special-cased. A negative count falls through, so -1 gives "-1 devices
  // connected".
  if (count == 0) return "No devices connected";
  return std::to_string(count) + " device" + (count == 1 ? "" : "s") + " connected";
}

}  // namespace cw
