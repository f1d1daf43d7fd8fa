// KeyCaptureField: the field that records a keyboard shortcut. A click starts capturing
// (isCapturingShortcut rises, so no shortcut runs); the next key press, Tab, Return and keys
// bound to application shortcuts included, is stored through the binding; Escape or
// Backspace clears it. Held modifiers show alone while capturing. The capture ends without a
// result when the field loses the focus, its window hides or deactivates, or the field goes
// away; the auto-repeat of the key just captured is swallowed until its release.
//
//   auto* field = new KeyCaptureField(bindPublished(model.shortcut(a), [&](auto s) { model.setShortcut(a, s); }));
//
// Main thread only.
#pragma once

#include <QWidget>
#include <memory>

#include "app/model/CueWrightShortcut.h"
#include "app/settings/Binding.h"
#include "app/settings/KeyCapture.h"

namespace cw {

inline constexpr int kKeyFieldWidth = 110;  // points
inline constexpr int kKeyFieldHeight = 22;  // points

class KeyCaptureField final : public QWidget {
 public:
  explicit KeyCaptureField(Binding<CueWrightShortcut> shortcut, QWidget* parent = nullptr);
  ~KeyCaptureField() override;

  [[nodiscard]] const KeyCapture& capture() const { return *capture_; }
  [[nodiscard]] bool isRecording() const { return capture_->isRecording(); }
  [[nodiscard]] QString text() const;
  // Ends a capture in progress without a result (the window hid).
  void endCapture();

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class RepeatGuard;
  void keyPressed(QKeyEvent& key);
  void guardRepeat();

  Binding<CueWrightShortcut> binding_;
  CueWrightShortcut shown_;
  std::unique_ptr<KeyCapture> capture_;
  std::unique_ptr<RepeatGuard> guard_;
  Cancellable changes_;
};

}  // namespace cw
