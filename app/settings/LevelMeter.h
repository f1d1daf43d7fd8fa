// LevelMeter: the microphone level bar of the voice settings. An RMS level of 1/30 and up
// fills the strip; while listening the bar is never narrower than 4 points. A level that is
// not a number counts as silence.
//
//   levelBarWidth(0.01f, 300) == 90 (about);   levelBarWidth(0, 300) == 4
//
// Pure; any thread.
#pragma once

namespace cw {

inline constexpr double kLevelBarMinWidth = 4;     // points
inline constexpr double kLevelBarHeight = 6;       // points
inline constexpr float kLevelFullScale = 30.0f;    // rms x 30 = 1 fills the strip

// 0-1: the part of the strip the level fills.
[[nodiscard]] float levelFraction(float rms);
// The level capsule's width in a strip `stripWidth` points wide.
[[nodiscard]] double levelBarWidth(float rms, double stripWidth);

inline constexpr const char* kMeterListening = "listening";
inline constexpr const char* kMeterIdle = "idle";

}  // namespace cw
