// FullPreviewPanelView: the content of the full-size preview panel below the recording panel:
// the live camera picture filling the view (black until the first frame) over the bar
// gradient, a round close button 10 points in from the top-right corner, the whole clipped to
// a rounded rectangle and edged with white at 18 %. The close button runs `onClose` and
// nothing else, once per click.
//
//   auto* view = new FullPreviewPanelView(recording, [&] { controller.closeFullPreview(); }, 12);
//
// Main thread only. The recording model must outlive the view.
#pragma once

#include <QWidget>
#include <functional>

#include "platform/foundation/Observable.h"

namespace cw {

class PaintedButton;
class RecordingModel;

inline constexpr double kPreviewCloseButtonSize = 28;     // points, a circle
inline constexpr double kPreviewCloseButtonInset = 10;    // points from the top and right edges
inline constexpr double kPreviewCloseSymbolPoints = 12;   // semibold, white at 90 %
inline constexpr double kPreviewCloseSymbolOpacity = 0.9;
inline constexpr double kPreviewCloseBackgroundOpacity = 0.5;  // black
inline constexpr double kPreviewStrokeOpacity = 0.18;     // white, 1 point

class FullPreviewPanelView : public QWidget {
 public:
  FullPreviewPanelView(const RecordingModel& recording, std::function<void()> onClose, double cornerRadius,
                       QWidget* parent = nullptr);
  ~FullPreviewPanelView() override;

  [[nodiscard]] PaintedButton& closeButton() const { return *close_; }
  [[nodiscard]] double cornerRadius() const { return cornerRadius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const RecordingModel& recording_;
  double cornerRadius_;
  PaintedButton* close_;
  Cancellable changes_;
};

}  // namespace cw
