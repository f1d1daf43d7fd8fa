// UnavailableCapture: the backends of a build without recording to movie files: a recorder
// that writes nothing and a save folder that cannot be written, so the models above them stay
// in their idle states and say so rather than pretend. Each is replaced by its real backend as
// that lands.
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

#include "app/capture/MovieRecorder.h"
#include "app/capture/SaveFolder.h"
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

struct UnavailableCapture {
  NoMovieRecorder recorder;
  NoSaveFolder saveFolder;

  // Says once, at start, what this build cannot do.
  static void logCapability() {
    Logger(kAppLogSubsystem, "Capture").info("no movie recording in this build: recording off");
  }
};

}  // namespace cw
