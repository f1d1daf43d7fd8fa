// VADLevelMeter: whether voice listening runs and how loud the microphone is: "Mic level"
// with a green or grey dot and "listening" or "idle", a 6-point level strip (the level
// capsule only while listening, at least 4 points wide), and "quiet" … "loud" below. It
// shows what it is given and starts nothing.
//
//   auto* meter = new VADLevelMeter;
//   meter->setLevel(model.vadCurrentRMS()(), model.vadIsListening()());
//
// Main thread only.
#pragma once

#include <QLabel>
#include <QWidget>

#include "app/settings/qt/StatusDot.h"

namespace cw {

class SymbolView;

class LevelStrip final : public QWidget {
 public:
  explicit LevelStrip(QWidget* parent = nullptr);
  void setLevel(float rms, bool listening);
  // The level capsule's width; 0 while not listening.
  [[nodiscard]] double capsuleWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float rms_ = 0;
  bool listening_ = false;
};

class VADLevelMeter final : public QWidget {
 public:
  explicit VADLevelMeter(QWidget* parent = nullptr);
  void setLevel(float rms, bool listening);

  [[nodiscard]] LevelStrip& strip() const { return *strip_; }
  [[nodiscard]] StatusDot& dot() const { return *dot_; }
  [[nodiscard]] QLabel& state() const { return *state_; }

 private:
  LevelStrip* strip_;
  StatusDot* dot_;
  QLabel* state_;
};

}  // namespace cw
