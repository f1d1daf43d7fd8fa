// QtModifierKeys: the keyboard's state through QGuiApplication::queryKeyboardModifiers.
//
//   QtModifierKeys keys;
//   bool reset = keys.isOptionKeyHeld();
#pragma once

#include "platform/ui/ModifierKeys.h"

namespace cw {

class QtModifierKeys final : public ModifierKeys {
 public:
  // Main thread, after the QGuiApplication exists; one round trip to the display.
  [[nodiscard]] bool isOptionKeyHeld() const override;
};

}  // namespace cw
