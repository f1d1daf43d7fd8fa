// ModifierKeys: the modifier keys held right now, asked of the system rather than taken from
// an event (the launch's reset checks the Option key before any event arrives). Qt-free, so
// that the launch sequence runs with a fake.
//
//   if (keys.isOptionKeyHeld()) model.resetToDefaults();
#pragma once

namespace cw {

class ModifierKeys {
 public:
  virtual ~ModifierKeys() = default;
  // The Option key, Alt on Linux. Main thread; may wait for one round trip to the display.
  [[nodiscard]] virtual bool isOptionKeyHeld() const = 0;
};

}  // namespace cw
