// A video player that records the calls it gets ("seek", "play", "pause") and shows the
// pictures the test gives it; and a resource locator over a map of names to paths.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/foundation/ResourceLocator.h"
#include "platform/media/VideoPlayer.h"

namespace cw::test {

class FakeVideoPlayer final : public VideoPlayer {
 public:
  explicit FakeVideoPlayer(std::vector<std::string>* calls = nullptr) : calls_(calls) {}

  void play() override {
    playing_ = true;
    log("play");
  }
  void pause() override {
    playing_ = false;
    log("pause");
  }
  void seekToZero() override { log("seek"); }
  [[nodiscard]] bool isPlaying() const override { return playing_; }
  [[nodiscard]] PixelBufferRef currentFrame() const override { return frame_; }
  [[nodiscard]] Publisher<Unit> frameChanges() const override { return changes_.publisher(); }

  void show(PixelBufferRef frame) {
    frame_ = std::move(frame);
    changes_.send(Unit{});
  }

 private:
  void log(const char* call) {
    if (calls_) calls_->push_back(call);
  }
  std::vector<std::string>* calls_;
  bool playing_ = false;
  PixelBufferRef frame_;
  Subject<Unit> changes_;
};

class FakeResourceLocator final : public ResourceLocator {
 public:
  std::map<std::string, std::filesystem::path> files;
  [[nodiscard]] std::optional<std::filesystem::path> locate(const std::string& name) const override {
    const auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace cw::test
