#include "app/settings/qt/KeyCaptureField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "app/settings/qt/SettingsStyle.h"
#include "platform/foundation/KeyCodes.h"

namespace cw {
namespace {

std::optional<std::uint16_t> keyCodeOf(const QKeyEvent& key) { return translateKey(key.nativeScanCode(), key.key()); }

std::uint64_t storedModifiers(const QKeyEvent& key) {
  return shortcutModifiers(static_cast<std::uint32_t>(key.modifiers().toInt()));
}

}  // namespace

// Sees every key event first (installed after the application's key handler, so it runs
// before it) while the captured key may still repeat.
class KeyCaptureField::RepeatGuard final : public QObject {
 public:
  explicit RepeatGuard(KeyCapture& capture) : capture_(capture) { qApp->installEventFilter(this); }
  ~RepeatGuard() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const auto code = keyCodeOf(*key);
    if (!code) return false;
    if (event->type() == QEvent::KeyRelease) {
      capture_.keyReleased(*code, key->isAutoRepeat());
      return false;
    }
    return capture_.swallowsPress(*code, key->isAutoRepeat());
  }

 private:
  KeyCapture& capture_;
};

KeyCaptureField::KeyCaptureField(Binding<CueWrightShortcut> shortcut, QWidget* parent)
    : QWidget(parent), binding_(std::move(shortcut)), shown_(binding_.get()) {
  setFixedSize(kKeyFieldWidth, kKeyFieldHeight);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setCursor(Qt::PointingHandCursor);
  capture_ = std::make_unique<KeyCapture>([this](CueWrightShortcut s) {
    binding_.set(s);
    shown_ = binding_.get();
    update();
  });
  changes_ = binding_.watch([this](const CueWrightShortcut& s) {
    shown_ = s;
    update();
  });
}

KeyCaptureField::~KeyCaptureField() {
  changes_.cancel();
  guard_.reset();
  capture_.reset();  // lowers the flag when capturing
}

QString KeyCaptureField::text() const { return QString::fromStdString(capture_->text(shown_)); }

void KeyCaptureField::endCapture() {
  if (!capture_->isRecording()) return;
  capture_->end();
  if (hasFocus()) clearFocus();
  update();
}

bool KeyCaptureField::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Application shortcuts are captured, not acted on.
      if (capture_->isRecording()) {
        event->accept();
        return true;
      }
      break;
    case QEvent::KeyPress:
      // Tab and Backtab are captured too, never used to move the focus.
      if (capture_->isRecording()) {
        keyPressed(*static_cast<QKeyEvent*>(event));
        return true;
      }
      break;
    case QEvent::KeyRelease:
      if (capture_->isRecording()) {
        auto* key = static_cast<QKeyEvent*>(event);
        capture_->modifiersChanged(modifiersAfterKey(storedModifiers(*key), key->key(), false));
        update();
        return true;
      }
      break;
    case QEvent::FocusIn: {
      // Coming back to an activated window does not resume a capture that ended there.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        capture_->begin();
        guard_.reset();
        update();
      }
      break;
    }
    case QEvent::FocusOut:
      // Elsewhere, or the window deactivated: the shortcut stays, shortcuts work again.
      capture_->end();
      update();
      break;
    default: break;
  }
  return QWidget::event(event);
}

void KeyCaptureField::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (hasFocus() && !capture_->isRecording()) {
    capture_->begin();
    guard_.reset();
    update();
  } else {
    setFocus(Qt::MouseFocusReason);
  }
}

void KeyCaptureField::keyPressed(QKeyEvent& key) {
  const int qtKey = key.key();
  if (const std::uint64_t bit = modifierBitOfKey(qtKey)) {
    capture_->modifiersChanged(modifiersAfterKey(storedModifiers(key), qtKey, true) | bit);
    update();
    return;
  }
  const auto code = keyCodeOf(key);
  // A key outside the key table (Caps Lock, a keypad key) keeps the capture going.
  if (!code) return;
  capture_->keyDown(*code, storedModifiers(key));
  guardRepeat();
  clearFocus();
  update();
}

void KeyCaptureField::guardRepeat() {
  if (capture_->guardsRepeat()) guard_ = std::make_unique<RepeatGuard>(*capture_);
}

void KeyCaptureField::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  endCapture();
}

void KeyCaptureField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The control background of a text field: the palette's base (Button matches the window).
  p.setBrush(settingsColor(SettingsColor::textBackground, *this));
  p.drawRoundedRect(QRectF(rect()), 4, 4);
  p.setFont(settingsFont(12, QFont::Medium));
  p.setPen(settingsColor(capture_->isRecording() ? SettingsColor::accent : SettingsColor::secondaryText, *this));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace cw
