/*
 * Supplies the shell's recording panel controller with two factories: one builds the recording
 * view inside a given flared outline, the other builds the full preview with a close action and
 * corner radius.
 */
#include "app/capture/panel/qt/RecordingPanelViews.h"

#include "app/capture/panel/qt/FullPreviewPanelView.h"
#include "app/capture/panel/qt/RecordingPanelView.h"

namespace cw {

RecordingPanelContent recordingPanelViews(const RecordingPanelServices& services) {
  RecordingPanelContent content;
  // The services are captured by copy, so each recording view gets its own copy at the moment it
  // is built.
  content.makeRecordingView = [services](const FlaredPanelShape& shape) -> QWidget* {
    return new RecordingPanelView(services, shape);
  };
  content.makeFullPreviewView = [&recording = services.recording](std::function<void()> onClose,
                                                                   double cornerRadius) -> QWidget* {
    return new FullPreviewPanelView(recording, std::move(onClose), cornerRadius);
  };
  return content;
}

}  // namespace cw
