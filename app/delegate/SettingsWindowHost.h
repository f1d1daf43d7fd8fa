// SettingsWindowHost: the one settings window. The delegate decides when to create it and
// when to re-check the camera extension; the host builds, raises and hides the window.
//
//   if (!host.hasWindow()) host.createWindow();
//   host.present();
//
// Main thread; never blocks.
#pragma once

namespace cw {

class SettingsWindowHost {
 public:
  virtual ~SettingsWindowHost() = default;
  [[nodiscard]] virtual bool hasWindow() const = 0;
  // Builds the window and its content once; hidden, not closed, when the user closes it.
  virtual void createWindow() = 0;
  // Raises the window, activates the application, and on a later turn makes it key.
  virtual void present() = 0;
};

}  // namespace cw
