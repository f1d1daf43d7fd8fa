// A movie recorder that never writes: a frame path fed through it does everything but record.
#pragma once

#include <filesystem>

#include "app/capture/recording/MovieRecorder.h"

namespace cw::test {

class IdleMovieRecorder final : public MovieRecorder {
 public:
  void arm(std::filesystem::path, RecordingCallbacks) override {}
  void finish() override {}
  [[nodiscard]] bool isWritingFrames() const override { return false; }
  void writeVideoFrame(const PixelBufferRef&, int, int, HostTime) override {}
  void writeAudio(const AudioSampleBufferRef&) override {}
};

}  // namespace cw::test
