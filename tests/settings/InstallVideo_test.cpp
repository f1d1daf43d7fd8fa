// The installation video's start and stop: looked up each start, the player made once and
// reused, started from its first picture, paused and rewound on stop; without the file (or
// with one that cannot be played) there is no player.
#include "app/settings/InstallVideo.h"

#include <gtest/gtest.h>

#include "tests/fakes/FakeVideoPlayer.h"

namespace cw::test {
namespace {

using Calls = std::vector<std::string>;

struct InstallVideoRig {
  FakeResourceLocator locator;
  Calls calls;
  std::vector<std::filesystem::path> made;
  bool playable = true;
  InstallVideo video{locator, [this](const std::filesystem::path& file) -> std::unique_ptr<VideoPlayer> {
                       made.push_back(file);
                       if (!playable) return nullptr;
                       return std::make_unique<FakeVideoPlayer>(&calls);
                     }};
  void provide() { locator.files[kInstallVideoName] = "/data/share/cuewright/install.mp4"; }
};

TEST(InstallVideo, WithoutTheFileThereIsNoPlayer) {
  InstallVideoRig rig;
  rig.video.start();
  EXPECT_EQ(rig.video.player(), nullptr);
  EXPECT_TRUE(rig.made.empty());
  rig.video.stop();
  EXPECT_TRUE(rig.calls.empty());
}

TEST(InstallVideo, OnePlayerStartedFromTheBeginningEachTime) {
  InstallVideoRig rig;
  rig.provide();
  rig.video.start();
  VideoPlayer* player = rig.video.player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(rig.made, (std::vector<std::filesystem::path>{"/data/share/cuewright/install.mp4"}));
  EXPECT_EQ(rig.calls, (Calls{"seek", "play"}));
  EXPECT_TRUE(player->isPlaying());

  rig.video.stop();
  EXPECT_EQ(rig.calls, (Calls{"seek", "play", "pause", "seek"}));
  EXPECT_EQ(rig.video.player(), player) << "the player stays";
  EXPECT_FALSE(player->isPlaying());

  rig.video.start();
  EXPECT_EQ(rig.video.player(), player) << "and is used again";
  EXPECT_EQ(rig.made.size(), 1u);
  EXPECT_EQ(rig.calls, (Calls{"seek", "play", "pause", "seek", "seek", "play"}));
}

TEST(InstallVideo, AFileThatWentOrCannotPlayLeavesNoPlayer) {
  InstallVideoRig rig;
  rig.provide();
  rig.video.start();
  ASSERT_NE(rig.video.player(), nullptr);
  rig.locator.files.clear();
  rig.video.start();
  EXPECT_EQ(rig.video.player(), nullptr) << "looked up on every start";

  rig.provide();
  rig.playable = false;
  rig.video.start();
  EXPECT_EQ(rig.video.player(), nullptr);
  EXPECT_EQ(rig.made.size(), 2u);
}

}  // namespace
}  // namespace cw::test
