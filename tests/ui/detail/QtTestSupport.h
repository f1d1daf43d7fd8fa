// Shared pieces of the ui suite: the offscreen screens every test process starts with, and
// bounded ways to run the Qt event loop.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "platform/foundation/Clock.h"
#include "tests/fakes/TestValues.h"

namespace cw::test {

// Three offscreen screens; the first is the primary one. "fxdsatwp" with no model and no
// serial number is a name whose display-id hash is 0.
inline constexpr const char* kOffscreenScreensJson = R"({
  "screens": [
    {"name": "Left", "x": 0, "y": 0, "width": 1920, "height": 1080,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "Right", "x": 1920, "y": 0, "width": 2560, "height": 1440,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2},
    {"name": "fxdsatwp", "x": 0, "y": -900, "width": 1440, "height": 900,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]
})";

// Set in the child process that runs the X11 checks inside Xvfb.
inline constexpr const char* kX11SessionVariable = "CW_UI_X11_SESSION";
[[nodiscard]] inline bool inX11Session() { return std::getenv(kX11SessionVariable) != nullptr; }

// Runs the event loop until `done` holds or `timeout` passes; false on time-out.
inline bool spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  QDeadlineTimer deadline(timeout);
  QTimer wake;  // keeps WaitForMoreEvents from sleeping past the deadline
  wake.start(5);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Runs the event loop for `d`.
inline void spinFor(std::chrono::milliseconds d) {
  QDeadlineTimer deadline(d);
  spinUntil([&] { return deadline.hasExpired(); }, d + std::chrono::seconds(1));
}

}  // namespace cw::test
