// UnavailableCapture: the backends of a build without recording to movie files or the camera
// extension: a recorder that writes nothing, a save folder that cannot be written and no
// extension, so the models above them stay in their idle states and say so rather than
// pretend. Each is replaced by its real backend as that lands.
//
//   UnavailableCapture capture;
//   RecordingModel recording({..., capture.recorder, capture.saveFolder, ...});
//
// Main thread only; nothing here blocks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/capture/CameraExtensionProbe.h"
#include "app/capture/ExtensionManager.h"
#include "app/capture/MovieRecorder.h"
#include "app/capture/SaveFolder.h"
#include "app/capture/VirtualCameraChannel.h"
#include "platform/foundation/Log.h"

namespace cw {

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

class NoVirtualCameraChannel final : public VirtualCameraChannel {
 public:
  void observeNotification(const std::string&, std::function<void()>) override {}
  void connect() override {}
};

class NoCameraExtension final : public CameraExtensionProbe {
 public:
  [[nodiscard]] CameraExtensionState currentState() override {
    return {ExtensionManager::kStatusNotInstalled, false, false};
  }
};

struct UnavailableCapture {
  NoMovieRecorder recorder;
  NoSaveFolder saveFolder;
  NoVirtualCameraChannel virtualCamera;
  NoCameraExtension extension;

  // Says once, at start, what this build cannot do.
  static void logCapability() {
    Logger(kAppLogSubsystem, "Capture").info("no movie recording or camera extension in this build: recording and virtual camera off");
  }
};

}  // namespace cw
