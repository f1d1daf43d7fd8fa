/*
 * Drives the tab's video player: start locates the file again on every call, makes the player once
 * and restarts it from the first picture, while stop only pauses and rewinds.
 */
#include "app/settings/InstallVideo.h"

namespace cw {

void InstallVideo::start() {
  const std::optional<std::filesystem::path> file = locator_.locate(kInstallVideoName);
  if (!file) {
    player_.reset();
    return;
  }
  if (!player_) {
    player_ = makePlayer_ ? makePlayer_(*file) : nullptr;
    if (!player_) return;  // the maker has said why
  }
  player_->seekToZero();
  player_->play();
}

void InstallVideo::stop() {
  if (!player_) return;
  player_->pause();
  player_->seekToZero();
}

}  // namespace cw
