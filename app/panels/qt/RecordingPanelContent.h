// RecordingPanelContent: makes the content views of the recording panel and of the full-size
// preview panel below it. The recording controls and the preview with its close button are
// views of their own; until a caller supplies them, the panels show stand-ins (the flared bar
// and the bare camera picture).
//
//   RecordingPanelContent content;
//   content.makeRecordingView = [&](const FlaredPanelShape& shape) { return new MyRecordingView(..., shape); };
//   content.makeFullPreviewView = [&](std::function<void()> onClose, double cornerRadius) { ... };
//
// Main thread only. The controller takes ownership of every widget returned.
#pragma once

#include <functional>

#include "app/panels/FlaredPanelShape.h"

class QWidget;

namespace cw {

inline constexpr double kRecordingPanelBottomRadius = 12;  // points
inline constexpr double kFullPreviewCornerRadius = 12;     // points

struct RecordingPanelContent {
  // The recording panel's view, drawn inside `shape`.
  std::function<QWidget*(const FlaredPanelShape& shape)> makeRecordingView;
  // The preview's view; `onClose` is its close button's action.
  std::function<QWidget*(std::function<void()> onClose, double cornerRadius)> makeFullPreviewView;
};

}  // namespace cw
