// Mouse-wheel notches as the platform delivers them: to the top-level window at a point, so Qt
// picks the widget under it and offers the wheel up its parents as it does for a real mouse.
#pragma once

#include <QCoreApplication>
#include <QPointF>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace cw::test {

// `notches` clicks of the wheel (positive: away from the user) over the centre of `target`.
inline void wheelOver(QWidget& target, int notches) {
  QWidget* top = target.window();
  const QPointF local = target.mapTo(top, QPointF(target.rect().center()));
  const QPointF global = top->mapToGlobal(local);
  const int step = notches > 0 ? 120 : -120;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    QWheelEvent event(local, global, QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false, Qt::MouseEventNotSynthesized);
    QCoreApplication::sendEvent(top->windowHandle(), &event);
  }
}

}  // namespace cw::test
