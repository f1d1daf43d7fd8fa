// SettingsWindowController: the one settings window. Made on the first request, centred on
// the primary screen at 800 x 560 (at least 800 x 540), titled "cuewright Settings", staying
// above the teleprompter panels. Closing it only hides it: the same window, where it was and
// with its content's state, comes back on the next request. Every presentation shows, raises
// and activates it, and on a later turn of the main queue raises and activates it again, once
// the window system has seen the first request.
//
//   SettingsWindowController settings(mainQueue);
//   if (!settings.hasWindow()) settings.createWindow();
//   settings.present();
//
// Main thread only, after the QApplication exists; never blocks.
#pragma once

#include <functional>
#include <memory>

#include "app/delegate/SettingsWindowHost.h"

class QWidget;

namespace cw {

class Scheduler;

inline constexpr const char* kSettingsWindowTitle = "cuewright Settings";
inline constexpr int kSettingsWindowWidth = 800;      // points
inline constexpr int kSettingsWindowHeight = 560;     // points
inline constexpr int kSettingsWindowMinWidth = 800;   // points
inline constexpr int kSettingsWindowMinHeight = 540;  // points

class SettingsWindowController final : public SettingsWindowHost {
 public:
  // `makeContent` builds the window's content once, when the window is made; empty: an empty
  // area. The queue must outlive the controller.
  explicit SettingsWindowController(Scheduler& mainQueue, std::function<QWidget*()> makeContent = {});
  ~SettingsWindowController() override;
  SettingsWindowController(const SettingsWindowController&) = delete;
  SettingsWindowController& operator=(const SettingsWindowController&) = delete;

  [[nodiscard]] bool hasWindow() const override { return window_ != nullptr; }
  // Does nothing when the window exists.
  void createWindow() override;
  // Does nothing before createWindow.
  void present() override;

  // None before createWindow.
  [[nodiscard]] QWidget* window() const { return window_.get(); }

 private:
  Scheduler& mainQueue_;
  std::function<QWidget*()> makeContent_;
  std::unique_ptr<QWidget> window_;
  // Posted work holds this weakly; it goes first.
  std::shared_ptr<SettingsWindowController*> self_;
};

}  // namespace cw
