// requestAllDesktops: asks the window manager to show a top-level window on every desktop
// (_NET_WM_DESKTOP 0xFFFFFFFF), best effort: only on the xcb platform, read by the window
// manager when the window is mapped, so call it from showEvent.
//
//   void MyWindow::showEvent(QShowEvent* e) { requestAllDesktops(*this); QWidget::showEvent(e); }
//
// Main thread; the first call waits for one X round trip to look up the atom.
#pragma once

class QWidget;

namespace cw {

void requestAllDesktops(QWidget& widget);

}  // namespace cw
