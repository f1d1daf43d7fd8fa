#include "app/remote/ConnectionSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::test {
namespace {

using Ids = std::vector<std::uint64_t>;

class ConnectionSlotsTest : public ::testing::Test {
 protected:
  // Admits the next connection of `peer`; returns what it pushed out.
  Ids open(const std::string& peer, bool* admitted = nullptr) {
    const ConnectionSlots::Admission a = slots.admit(++lastID, peer);
    if (admitted) *admitted = a.admitted;
    return a.pushedOut;
  }
  // The next connection of `peer`, which then shows the key.
  void openWithKey(const std::string& peer) {
    bool admitted = false;
    open(peer, &admitted);
    ASSERT_TRUE(admitted);
    slots.showedKey(lastID);
  }

  ConnectionSlots slots;
  std::uint64_t lastID = 0;
};

TEST_F(ConnectionSlotsTest, OneHostWithoutTheKeyHoldsEightAndItsNewcomersPushOutOnlyItsOwnOldest) {
  const std::string phone = "192.168.1.20";
  open(phone);  // id 1: a phone still sending its request
  Ids pushedOut;
  for (int i = 0; i < 20; ++i) {
    bool admitted = false;
    for (std::uint64_t id : open("192.168.1.66", &admitted)) pushedOut.push_back(id);
    EXPECT_TRUE(admitted);
  }
  // Ids 2..21 are the host's: the first twelve made way for the last eight.
  EXPECT_EQ(pushedOut, (Ids{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(slots.size(), 9u);
  EXPECT_EQ(slots.withoutKey(), 9u);
}

TEST_F(ConnectionSlotsTest, SeveralHostsWithoutTheKeyNeverTakeTheReservedSlotsAndTheOldestMakesWay) {
  const std::size_t room = ConnectionLimits::kMaxConnections - ConnectionLimits::kReservedForKeyHolders;  // 28
  for (std::size_t i = 0; i < room; ++i) EXPECT_EQ(open("10.0.0." + std::to_string(i % 4 + 1)), Ids{});
  EXPECT_EQ(slots.withoutKey(), room);
  // The 29th without the key: the oldest of all makes way, whoever's it is.
  EXPECT_EQ(open("10.0.0.9"), Ids{1});
  EXPECT_EQ(slots.size(), room);
  // A phone gets in the same way, shows its key and is never pushed out afterwards.
  openWithKey("192.168.1.20");
  const std::uint64_t phoneID = lastID;
  for (int i = 0; i < 100; ++i) {
    for (std::uint64_t id : open("10.0.0." + std::to_string(i % 4 + 1))) EXPECT_NE(id, phoneID);
  }
  EXPECT_LE(slots.withoutKey(), room);
  EXPECT_EQ(slots.size() - slots.withoutKey(), 1u);
}

TEST_F(ConnectionSlotsTest, WhenEverySlotHasShownTheKeyANewcomerIsRefusedAndNobodyPushedOut) {
  for (std::size_t i = 0; i < ConnectionLimits::kMaxConnections; ++i) openWithKey("192.168.1.20");
  bool admitted = true;
  EXPECT_EQ(open("192.168.1.66", &admitted), Ids{});
  EXPECT_FALSE(admitted);
  EXPECT_EQ(slots.size(), ConnectionLimits::kMaxConnections);

  slots.release(5);
  slots.release(5);     // twice: ignored
  slots.release(999);   // unknown: ignored
  open("192.168.1.66", &admitted);
  EXPECT_TRUE(admitted);
  EXPECT_EQ(slots.size(), ConnectionLimits::kMaxConnections);
}

TEST_F(ConnectionSlotsTest, WithKeyHoldersPresentTheRoomWithoutTheKeyShrinksToWhatIsLeft) {
  // 30 phones: only two slots remain, and a flood of one host cycles through those two.
  for (int i = 0; i < 30; ++i) openWithKey("192.168.1.20");
  Ids pushedOut;
  for (int i = 0; i < 5; ++i) {
    bool admitted = false;
    for (std::uint64_t id : open("192.168.1.66", &admitted)) pushedOut.push_back(id);
    EXPECT_TRUE(admitted);
  }
  EXPECT_EQ(pushedOut, (Ids{31, 32, 33}));
  EXPECT_EQ(slots.size(), ConnectionLimits::kMaxConnections);
}

}  // namespace
}  // namespace cw::test
