#include "platform/ui/PanelWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/AllDesktops.h"

namespace cw {
namespace {

Qt::WindowFlags flagsFor(PanelWindow::Kind kind) {
  Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  if (kind == PanelWindow::Kind::floating) return f;
  return f | Qt::X11BypassWindowManagerHint;
}

}  // namespace

PanelWindow::PanelWindow(Kind kind, Scheduler& mainQueue, QWidget* parent)
    : QWidget(parent, flagsFor(kind)), kind_(kind), fade_(mainQueue) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Qt reads this on the top-level window; a panel is rarely the active window.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  // Mapped with a user time of 0, so the window manager gives it no focus on show; it takes
  // the focus only from a press on it (eventFilter).
  if (kind == Kind::floating) setAttribute(Qt::WA_ShowWithoutActivating);
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::setContent(QWidget* content) {
  if (content == content_) return;
  delete content_;
  content_ = content;
  if (!content_) return;
  content_->setParent(this);
  content_->setGeometry(rect());
  content_->show();
}

void PanelWindow::setFrame(const Rect& f) {
  if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.width) || !std::isfinite(f.height)) return;
  auto edge = [](double v) {
    return static_cast<int>(std::clamp(std::lround(v), -(1L << 24), 1L << 24));  // far beyond any screen
  };
  int left = edge(f.x), top = edge(f.y), right = edge(f.x + f.width), bottom = edge(f.y + f.height);
  setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

Rect PanelWindow::frame() const {
  QRect g = geometry();
  return Rect{static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
              static_cast<double>(g.height())};
}

void PanelWindow::orderFront() {
  fade_.cancel();
  show();
  raise();
}

void PanelWindow::orderOut() {
  fade_.cancel();
  hide();
}

void PanelWindow::setAlpha(double alpha) {
  fade_.cancel();
  applyAlpha(alpha);
}

void PanelWindow::applyAlpha(double alpha) {
  alpha_ = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
  setWindowOpacity(alpha_);
}

void PanelWindow::animateAlpha(double to, Duration duration, std::function<void()> done) {
  // The fade is a member: its steps never outlive this window.
  fade_.start(alpha_, to, duration, [this](double a) { applyAlpha(a); }, std::move(done));
}

void PanelWindow::fadeIn(Duration duration) {
  setAlpha(0.0);
  orderFront();
  animateAlpha(1.0, duration);
}

void PanelWindow::fadeOut(Duration duration) {
  animateAlpha(0.0, duration, [this] {
    orderOut();
    setAlpha(1.0);
  });
}

void PanelWindow::setClickThrough(bool on) {
  // QWidget::setWindowFlags would re-create and hide a shown window; the QWindow flag changes
  // the input region in place, and the widget's copy keeps a later re-creation in step.
  Qt::WindowFlags f = windowFlags();
  f.setFlag(Qt::WindowTransparentForInput, on);
  overrideWindowFlags(f);
  if (QWindow* w = windowHandle()) w->setFlag(Qt::WindowTransparentForInput, on);
}

bool PanelWindow::isClickThrough() const { return windowFlags().testFlag(Qt::WindowTransparentForInput); }

void PanelWindow::showEvent(QShowEvent* event) {
  // Sent before the window is mapped.
  if (kind_ == Kind::floating) requestAllDesktops(*this);
  if (windowHandle()) windowHandle()->installEventFilter(this);  // installing twice keeps one
  QWidget::showEvent(event);
}

void PanelWindow::resizeEvent(QResizeEvent* event) {
  if (content_) content_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
  // The window sees a press before the child under the pointer does. The window manager of a
  // floating panel may give it the focus on a click by itself; the request makes it sure, and
  // an overlay has no window manager to ask.
  if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton) {
      raise();
      activateWindow();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace cw
