// NoControlsVideoPlayer: the view of a video player without any controls: the player's
// current picture fitted inside the view with its aspect ratio kept, on black, clipped to a
// rounded rectangle (radius 8). As wide as it is given, 230 points high. It repaints on every
// picture the player shows; it never starts or stops the player.
//
//   auto* view = new NoControlsVideoPlayer(&player);
//   view->setPlayer(&player);             // again on every update of the tab
//
// Main thread only. The player must outlive the view or be replaced first.
#pragma once

#include <QWidget>

#include "platform/foundation/Observable.h"
#include "platform/media/VideoPlayer.h"

namespace cw {

class NoControlsVideoPlayer final : public QWidget {
 public:
  explicit NoControlsVideoPlayer(VideoPlayer* player = nullptr, QWidget* parent = nullptr);

  void setPlayer(VideoPlayer* player);
  [[nodiscard]] VideoPlayer* player() const { return player_; }
  // The picture's place in the view now (empty without a picture).
  [[nodiscard]] QRectF pictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  VideoPlayer* player_ = nullptr;
  Cancellable frames_;
};

}  // namespace cw
