/*
 * Owns the single settings window: a top-level, stay-on-top widget that hides instead of closing,
 * built once with the supplied content and centred on the primary screen. present un-minimises,
 * shows, raises and activates it at once, then again from a task posted to the main queue that
 * holds the controller only weakly.
 */
#include "app/delegate/qt/SettingsWindowController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/AllDesktops.h"

namespace cw {
namespace {

// Closing hides: the window and its content's state live for the whole run.
class SettingsWindow final : public QWidget {
 public:
  SettingsWindow() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Ignoring the event keeps the widget alive, and hiding only unmaps it, so the next present
    // brings back the same window and content.
    event->ignore();
    hide();
  }
  // Sent before the window is mapped, when the window manager reads the desktop.
  void showEvent(QShowEvent* event) override {
    requestAllDesktops(*this);
    QWidget::showEvent(event);
  }
};

}  // namespace

SettingsWindowController::SettingsWindowController(Scheduler& mainQueue, std::function<QWidget*()> makeContent)
    : mainQueue_(mainQueue),
      makeContent_(std::move(makeContent)),
      self_(std::make_shared<SettingsWindowController*>(this)) {}

// Releasing the shared pointer here makes the lock in any pending present task fail.
SettingsWindowController::~SettingsWindowController() { self_.reset(); }

void SettingsWindowController::createWindow() {
  if (window_) return;
  auto window = std::make_unique<SettingsWindow>();
  window->setWindowTitle(QString::fromUtf8(kSettingsWindowTitle));
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* content = makeContent_ ? makeContent_() : nullptr;
  // When there is no content factory, or it returns null, an empty widget fills the layout.
  layout->addWidget(content ? content : new QWidget);
  window->setMinimumSize(kSettingsWindowMinWidth, kSettingsWindowMinHeight);
  window->resize(kSettingsWindowWidth, kSettingsWindowHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // This centres by the initial size. An available area of 1920 x 1080 at the origin puts the
    // top-left near 560, 260.
    window->move(area.center() - QPoint(kSettingsWindowWidth / 2, kSettingsWindowHeight / 2));
  }
  window_ = std::move(window);
}

void SettingsWindowController::present() {
  if (!window_) return;
  // show() leaves a minimised window minimised.
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
  std::weak_ptr<SettingsWindowController*> weak = self_;
  mainQueue_.post([weak] {
    auto self = weak.lock();
    if (!self || !(*self)->window_) return;
    QWidget& w = *(*self)->window_;
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    w.show();
    w.raise();
    w.activateWindow();
  });
}

}  // namespace cw
