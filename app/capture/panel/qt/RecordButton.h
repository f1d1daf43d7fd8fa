// RecordButton: the recording panel's record button: a 22-point ring, brighter while the
// pointer is over it, around a red disc, or a red rounded square while recording. Hovering
// pushes the pointing-hand cursor; a click (press and release inside) runs the action.
//
//   RecordButton button(parent);
//   button.setLook(isRecording, "Start recording", [&] { performRecordButtonAction(...); });
//
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/PaintedButton.h"

namespace cw {

class RecordButton : public PaintedButton {
 public:
  explicit RecordButton(QWidget* parent = nullptr);

  void setLook(bool isRecording, const std::string& help, std::function<void()> action);
  [[nodiscard]] bool showsStop() const { return isRecording_; }

 protected:
  void hoverChanged(bool hovering) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isRecording_ = false;
};

}  // namespace cw
