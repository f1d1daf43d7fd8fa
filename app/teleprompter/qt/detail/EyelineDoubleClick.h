// takeEyelineDoubleClick: both teleprompter views open the full preview on a double-click on
// the eyeline picture; a double-click on the status bar drawn over its bottom stays the bar's.
//
//   if (!detail::takeEyelineDoubleClick(*event, model_, *statusBar_, size(), onEyelineDoubleClick_))
//     QWidget::mouseDoubleClickEvent(event);
//
// Main thread.
#pragma once

#include <QMouseEvent>
#include <QSize>
#include <functional>

#include "app/teleprompter/TeleprompterLayers.h"
#include "app/teleprompter/qt/PanelStatusBar.h"

namespace cw::detail {

// True when the click was on the picture and `open` ran (the event is then accepted).
inline bool takeEyelineDoubleClick(QMouseEvent& event, const TeleprompterModel& model, const PanelStatusBar& statusBar,
                                   QSize size, const std::function<void()>& open) {
  if (event.button() != Qt::LeftButton || !open) return false;
  const TeleprompterLayers layers = teleprompterLayers(LayerInputs::of(model), {double(size.width()), double(size.height())});
  const QPointF at = event.position();
  const QRectF strip = statusBar.stripRect();
  const double coveredFrom = strip.isEmpty() ? size.height() : strip.top();
  if (!isOnEyelinePicture(layers, {at.x(), at.y()}, coveredFrom)) return false;
  event.accept();
  open();
  return true;
}

}  // namespace cw::detail
