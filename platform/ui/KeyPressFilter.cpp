#include "platform/ui/KeyPressFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <utility>

#include "platform/foundation/KeyCodes.h"

namespace cw {

class KeyPressFilter::Filter final : public QObject {
 public:
  explicit Filter(Handler handler) : handler_(std::move(handler)) {}
  [[nodiscard]] bool inHandler() const { return inHandler_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // The platform hands a press to its window, and Qt forwards that same event to the focus
    // widget and up its parents; acting at the window alone acts once per press.
    if (!watched->isWindowType()) return false;
    if (!handler_ || KeyPressFilter::textInputHasFocus()) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Under xcb the native scan code is the X11 keycode; offscreen and synthetic events have 0.
    auto code = translateKey(key->nativeScanCode(), key->key());
    if (!code) return false;
    inHandler_ = true;
    bool taken = handler_(*code, shortcutModifiers(static_cast<std::uint32_t>(key->modifiers().toInt())));
    inHandler_ = false;
    return taken;
  }

 private:
  Handler handler_;
  bool inHandler_ = false;
};

KeyPressFilter::KeyPressFilter(Handler handler) : filter_(std::make_unique<Filter>(std::move(handler))) {
  QCoreApplication::instance()->installEventFilter(filter_.get());
}

KeyPressFilter::~KeyPressFilter() { remove(); }

void KeyPressFilter::remove() {
  if (!filter_) return;
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(filter_.get());
  // Removed by its own handler: the handler is still running, so it goes once the event is done.
  if (filter_->inHandler()) filter_.release()->deleteLater();
  else filter_.reset();
}

bool KeyPressFilter::textInputHasFocus() {
  QWidget* w = QApplication::focusWidget();
  if (!w) return false;
  if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
      qobject_cast<QAbstractSpinBox*>(w))
    return true;
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable();
  return false;
}

}  // namespace cw
