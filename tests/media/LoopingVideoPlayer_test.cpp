// The looping player on the committed installation video (a picture every 0.1 s), with its
// pictures handed to a virtual main queue that the test drains: pictures in order while it
// plays, none once paused, the first one after going back, and playing on from there.
#include "platform/media/LoopingVideoPlayer.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/VirtualScheduler.h"

namespace cw::test {
namespace {

const std::filesystem::path kVideo = std::filesystem::path(CW_SOURCE_DIR) / "data" / "install.mp4";

class LoopingVideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    player = LoopingVideoPlayer::open(kVideo, main, &why);
    ASSERT_TRUE(player) << why;
    token = player->frameChanges().sink([this](Unit) { shown.push_back(player->currentIndex()); });
  }
  // Drains the main queue until `done` holds, at most 3 s of real time.
  bool waitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      main.runUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Drains the main queue for `ms` of real time.
  void settleFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      main.runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    main.runUntilIdle();
  }

  VirtualScheduler main;
  std::unique_ptr<LoopingVideoPlayer> player;
  std::vector<int> shown;
  Cancellable token;
};

TEST_F(LoopingVideoPlayerTest, PlaysThePicturesInOrderAtTheirPace) {
  EXPECT_FALSE(player->currentFrame()) << "nothing before the first picture";
  player->play();
  EXPECT_TRUE(player->isPlaying());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return shown.size() >= 4; }));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_GE(elapsed, 0.25) << "four pictures take three intervals of 0.1 s";
  ASSERT_TRUE(player->currentFrame());
  EXPECT_EQ(player->currentFrame()->width(), 640);
}

TEST_F(LoopingVideoPlayerTest, APausedPlayerShowsNothingNewAndGoesBackToTheFirstPicture) {
  player->play();
  ASSERT_TRUE(waitFor([&] { return shown.size() >= 3; }));
  player->pause();
  EXPECT_FALSE(player->isPlaying());
  main.runUntilIdle();
  const std::size_t atPause = shown.size();
  settleFor(300);
  EXPECT_EQ(shown.size(), atPause) << "pictures on their way when paused are dropped";

  player->seekToZero();
  ASSERT_TRUE(waitFor([&] { return shown.size() == atPause + 1; }));
  EXPECT_EQ(shown.back(), 0) << "going back shows the first picture";
  settleFor(250);
  EXPECT_EQ(shown.size(), atPause + 1) << "and stays there while paused";

  player->play();
  ASSERT_TRUE(waitFor([&] { return shown.size() >= atPause + 3; }));
  EXPECT_EQ(std::vector<int>(shown.begin() + atPause + 1, shown.begin() + atPause + 3), (std::vector<int>{0, 1}))
      << "playing starts again from the first picture";
}

TEST_F(LoopingVideoPlayerTest, GoingBackWhilePlayingPlaysOnFromTheStart) {
  player->play();
  ASSERT_TRUE(waitFor([&] { return shown.size() >= 4; }));
  player->seekToZero();
  const std::size_t before = shown.size();
  ASSERT_TRUE(waitFor([&] { return shown.size() >= before + 2 && shown[before] == 0; }))
      << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[before + 1], 1);
}

}  // namespace
}  // namespace cw::test
