// RecordingPanelViews: the recording panel's content views for the shell's recording panel
// controller: the recording panel view in the controller's flared outline and the full-size
// preview with the controller's close action.
//
//   RecordingPanelController rec(panelServices, std::move(window),
//                                recordingPanelViews({recording, teleprompter, extensions,
//                                                     enhancement, mainQueue, center, openFolder}));
//
// Main thread only. The services must outlive every view made.
#pragma once

#include "app/capture/panel/qt/RecordingPanelServices.h"
#include "app/panels/qt/RecordingPanelContent.h"

namespace cw {

[[nodiscard]] RecordingPanelContent recordingPanelViews(const RecordingPanelServices& services);

}  // namespace cw
