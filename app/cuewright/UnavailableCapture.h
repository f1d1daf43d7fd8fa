// UnavailableCapture: the capture backends of a build without camera capture or recording.
// No devices, access refused, a session that never runs, a recorder
// that writes nothing, and a save folder that cannot be written, so the models
// above them stay in their idle states and say so rather than pretend. Each is replaced by
// its real backend as that lands.
//
//   UnavailableCapture capture;
//   RecordingModel recording({prefs, main, processing, wall, capture.devices, capture.access, ...});
//
// Main thread only; nothing here blocks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/capture/CaptureAccess.h"
#include "app/capture/CaptureDeviceProvider.h"
#include "app/capture/CaptureSessionControl.h"
#include "app/capture/MovieRecorder.h"
#include "app/capture/SaveFolder.h"
#include "platform/foundation/Log.h"

namespace cw {

class NoCaptureDevices final : public CaptureDeviceProvider {
 public:
  [[nodiscard]] std::vector<CaptureDevice> videoDevices() override { return {}; }
  [[nodiscard]] std::vector<CaptureDevice> audioDevices() override { return {}; }
  [[nodiscard]] std::vector<FrameRateRange> frameRateRanges(const std::string&) const override { return {}; }
};

// Nothing to grant access to: every answer is a refusal, given at once.
class NoCaptureAccess final : public CaptureAccess {
 public:
  void requestAccess(CaptureMediaType, std::function<void(bool granted)> answer) override {
    if (answer) answer(false);
  }
};

// Never runs, so none of the completions is ever due.
class NoCaptureSession final : public CaptureSessionControl {
 public:
  [[nodiscard]] bool isRunning() const override { return false; }
  void configureAndStart(CaptureSessionConfiguration, std::function<void()>) override {}
  void replaceInputs(std::optional<CaptureDevice>, std::optional<CaptureDevice>, std::function<void()>) override {}
  void setPreset(CaptureSessionPreset, std::function<void()>) override {}
  void applyFrameRate(CaptureDevice, double) override {}
  void stop() override {}
};

class NoMovieRecorder final : public MovieRecorder {
 public:
  void arm(std::filesystem::path) override {}
  void finish() override {}
};

// The folder recordings would go to, reported as not writable: nothing can be recorded.
class NoSaveFolder final : public SaveFolder {
 public:
  [[nodiscard]] std::filesystem::path initialSaveDirectory() override { return homeFolder() / "Videos"; }
  [[nodiscard]] std::filesystem::path homeFolder() const override {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
  }
  [[nodiscard]] bool testSaveDirectory(const std::filesystem::path&) override { return false; }
  void promptForSaveDirectory() override {}
};

struct UnavailableCapture {
  NoCaptureDevices devices;
  NoCaptureAccess access;
  NoCaptureSession session;
  NoMovieRecorder recorder;
  NoSaveFolder saveFolder;

  // Says once, at start, what this build cannot do.
  static void logCapability() {
    Logger(kAppLogSubsystem, "Capture").info("no camera capture in this build: camera, recording and virtual camera off");
  }
};

}  // namespace cw
