/*
 * Pure functions choose the tab's content block, its status text, the video's rectangle and the
 * code-styled text spans from plain inputs. VirtualCamTabSteps calls the services interface in the
 * order the tab's appearance and "Check again" need.
 */
#include "app/settings/VirtualCamTabLook.h"

#include <algorithm>

namespace cw {

VirtualCamContent virtualCamContent(bool isInstalled, std::string_view extensionStatus, bool needsApproval,
                                    bool needsCameraExtensionEnabled) {
  // Being installed decides first, whatever the approval flags say; among the uninstalled states,
  // approval or enabling outranks the /Applications note.
  if (isInstalled) {
    return extensionStatus == kStatusDisableInSettings ? VirtualCamContent::uninstallSteps
                                                       : VirtualCamContent::reinstallAndUninstall;
  }
  if (needsApproval || extensionStatus == kStatusEnableInSettings || needsCameraExtensionEnabled)
    return VirtualCamContent::approvalSteps;
  if (extensionStatus == kStatusMoveToApplications) return VirtualCamContent::installWithNote;
  return VirtualCamContent::install;
}

bool showsVideoProgramsSteps(std::string_view extensionStatus, bool loopbackDeviceExists) {
  return !loopbackDeviceExists && (extensionStatus == kStatusRestartVideoApps || extensionStatus == kStatusActive);
}

std::string_view shownExtensionStatus(std::string_view extensionStatus, bool loopbackDeviceExists) {
  // Only the restart status is replaced when no loopback device exists; every other status goes
  // through the one-argument mapping.
  if (!loopbackDeviceExists && extensionStatus == kStatusRestartVideoApps) return kStatusNoLoopbackDevice;
  return shownExtensionStatus(extensionStatus);
}

std::string_view shownExtensionStatus(std::string_view extensionStatus) {
  if (extensionStatus == kStatusEnableInSettings) return "Enable the extension";
  if (extensionStatus == kStatusDisableInSettings) return "Remove the extension yourself";
  return extensionStatus;
}

Rect aspectFitRect(Size picture, Rect area) {
  // Negated tests keep NaN out as well.
  if (!(picture.width > 0 && picture.height > 0 && area.width > 0 && area.height > 0)) return {area.x, area.y, 0, 0};
  // With a 16×9 picture in a 320×320 area at 0,0, the scale is min(20, 35.6) = 20, giving 320×180
  // placed at y = 70.
  const double scale = std::min(area.width / picture.width, area.height / picture.height);
  const double w = picture.width * scale, h = picture.height * scale;
  return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

std::vector<TextSpan> codeSpans(std::string_view text) {
  std::vector<TextSpan> spans;
  auto add = [&spans](std::string_view part, bool code) {
    if (part.empty()) return;
    // Adjacent parts of the same kind merge and empty ones are skipped, so "x``y" yields one plain
    // span "xy".
    if (!spans.empty() && spans.back().code == code) spans.back().text += part;
    else spans.push_back({std::string(part), code});
  };
  while (!text.empty()) {
    const std::size_t open = text.find('`');
    const std::size_t close = open == std::string_view::npos ? open : text.find('`', open + 1);
    if (close == std::string_view::npos) {
      add(text, false);
      break;
    }
    add(text.substr(0, open), false);
    add(text.substr(open + 1, close - open - 1), true);
    text.remove_prefix(close + 1);
  }
  return spans;
}

void VirtualCamTabSteps::appear() {
  // Engagement is set first so that a later checkAgain can check; isInstalled is read again after
  // checkStatus to decide whether the video starts.
  s_.setHasUserEngaged(true);
  if (s_.needsCameraExtensionEnabled() || !s_.isInstalled()) s_.checkStatus();
  s_.requestPermissionAndRefresh();
  if (!s_.isInstalled()) s_.startInstallVideo();
}

void VirtualCamTabSteps::checkAgain() {
  if (s_.hasUserEngaged() && (s_.needsCameraExtensionEnabled() || !s_.isInstalled())) s_.checkStatus();
}

}  // namespace cw
