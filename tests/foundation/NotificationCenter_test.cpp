/*
 * Tests a notification center keyed by name. addObserver returns a Cancellable whose lifetime is
 * the observation. post calls the matching observers at once, in the order they were added, and a
 * Notification may carry an object that is read back through objectAs. Observers may add observers
 * and post from inside a delivery, tokens may outlive their center, and defaultCenter hands back
 * one shared instance.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::test {
namespace {

TEST(NotificationCenter, DeliversSynchronouslyToObserversOfTheNameInOrderAdded) {
  NotificationCenter center;
  std::vector<std::string> got;
  Cancellable a = center.addObserver("navigateToTab", [&](const Notification& n) { got.push_back("a:" + n.name); });
  // This observer of another name is added between a and b and is never called, so the result is
  // a, then b.
  Cancellable other = center.addObserver("showCueWrightSettings", [&](const Notification&) { got.push_back("other"); });
  Cancellable b = center.addObserver("navigateToTab", [&](const Notification& n) { got.push_back("b:" + n.name); });

  center.post("navigateToTab");

  EXPECT_EQ(got, (std::vector<std::string>{"a:navigateToTab", "b:navigateToTab"}));
}

TEST(NotificationCenter, CarriesATypedObject) {
  NotificationCenter center;
  std::string tab;
  bool wrongTypeIsNull = false;
  bool emptyIsNull = false;
  Cancellable token = center.addObserver("navigateToTab", [&](const Notification& n) {
    // objectAs gives nullptr both when the post carries no object and when the type asked for is
    // wrong.
    if (const auto* s = n.objectAs<std::string>()) tab = *s;
    else emptyIsNull = true;
    wrongTypeIsNull = n.objectAs<int>() == nullptr;
  });
  center.post("navigateToTab", std::string("Recording"));
  EXPECT_EQ(tab, "Recording");
  EXPECT_TRUE(wrongTypeIsNull);
  center.post("navigateToTab");
  EXPECT_TRUE(emptyIsNull);
}

TEST(NotificationCenter, PostWithoutObserversAndAfterCancelDoesNothing) {
  NotificationCenter center;
  center.post("nobody");
  int count = 0;
  {
    // The token leaves the block and ends the observation, so only the first ping is counted.
    Cancellable token = center.addObserver("ping", [&](const Notification&) { ++count; });
    center.post("ping");
  }
  center.post("ping");
  EXPECT_EQ(count, 1);
}

TEST(NotificationCenter, ObserversMayAddObserversAndPostDuringDelivery) {
  NotificationCenter center;
  std::vector<std::string> got;
  CancellableBag bag;
  Cancellable outer = center.addObserver("first", [&](const Notification&) {
    got.push_back("first");
    // The observer added while "first" is being delivered is not called in that same delivery. The
    // nested post of "second" runs at once, before the delivery of "first" returns.
    bag.push_back(center.addObserver("first", [&](const Notification&) { got.push_back("late"); }));
    bag.push_back(center.addObserver("second", [&](const Notification&) { got.push_back("second"); }));
    center.post("second");
  });
  center.post("first");
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));  // "late" joins from the next post
}

TEST(NotificationCenter, TokenMayOutliveTheCenter) {
  Cancellable token;
  {
    NotificationCenter center;
    token = center.addObserver("x", [](const Notification&) {});
  }
  // Cancelling after the center is gone must still leave the token inactive.
  token.cancel();
  EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenter, DefaultCenterIsOneInstance) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace cw::test
