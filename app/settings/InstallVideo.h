// InstallVideo: the virtual camera tab's installation video: found by name through a resource
// locator, played muted and looping by a player made on first use, started from its beginning
// each time the tab shows it and paused and rewound when the tab hides it.
//
//   InstallVideo video(locator, [&](const std::filesystem::path& f) { return LoopingVideoPlayer::open(f, main); });
//   video.start();                       // on appearance, while the extension is missing
//   if (!video.player()) showPlaceholder();
//   video.stop();                        // on disappearance
//
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/foundation/ResourceLocator.h"
#include "platform/media/VideoPlayer.h"

namespace cw {

inline constexpr const char* kInstallVideoName = "install.mp4";

class InstallVideo {
 public:
  // Makes a player of the file; null (after logging why) when the file cannot be played.
  using MakePlayer = std::function<std::unique_ptr<VideoPlayer>(const std::filesystem::path&)>;

  InstallVideo(const ResourceLocator& locator, MakePlayer makePlayer)
      : locator_(locator), makePlayer_(std::move(makePlayer)) {}

  // Looks the file up again: without it (or when it cannot be played) the player goes and the
  // placeholder shows; with it, the player (made once) goes back to the first picture and plays.
  void start();
  // Pauses and rewinds the player, which stays.
  void stop();
  // None until a start found the file.
  [[nodiscard]] VideoPlayer* player() const { return player_.get(); }

 private:
  const ResourceLocator& locator_;
  MakePlayer makePlayer_;
  std::unique_ptr<VideoPlayer> player_;
};

}  // namespace cw
