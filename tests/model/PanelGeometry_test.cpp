/*
 * Tests how the model bounds the notch panel's width and height by the selected screen, how it
 * picks that screen, and what it stores. The expected numbers follow a width range from the notch
 * width plus 34 up to 65% of the screen width, and a height range from 80 up to 95% of the screen
 * height. When the two bounds cross, the lower bound wins.
 */
#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

using Geometry = ModelFixture;

TEST_F(Geometry, WidthLimitsOnADisplayWithoutHousing) {
  usePlainDisplay(1000, 1000);
  auto m = make();
  // A plain display still reports a 185 by 32 notch, so the lower width bound is 219.
  EXPECT_EQ(m->notchGeometry().width, 185);
  EXPECT_EQ(m->notchGeometry().height, 32);
  struct Case {
    double assigned, expected;
    std::size_t deliveries;
  };
  // 100 rises to 219, 900 falls to 650 (65% of 1000), NaN takes the lower bound and infinity the
  // upper. The recorder sees two deliveries for a clamped value and one for the in-range 400.
  for (Case c : {Case{100, 219, 2}, Case{900, 650, 2}, Case{400, 400, 1}, Case{std::nan(""), 219, 2},
                 Case{std::numeric_limits<double>::infinity(), 650, 2}}) {
    Recorder<double> seen(m->notchPanelWidth());
    m->setNotchPanelWidth(c.assigned);
    EXPECT_EQ(m->notchPanelWidth()(), c.expected);
    EXPECT_EQ(storedDouble("cw.notchPanelWidth"), c.expected);
    EXPECT_EQ(seen.values.size(), c.deliveries);
  }
}

TEST_F(Geometry, CrossedBoundsEndAtTheLowerBound) {
  // On a 300-wide screen the upper bound is 195, below 219, so every width, even 500, ends at 219.
  usePlainDisplay(300, 1000);
  auto m = make();
  for (double w : {100.0, 219.0, 500.0}) {
    m->setNotchPanelWidth(w);
    EXPECT_EQ(m->notchPanelWidth()(), 219);
  }
}

TEST_F(Geometry, HeightLimits) {
  usePlainDisplay(1000, 1000);
  auto m = make();
  // 50 rises to 80, 2000 falls to 950 (95% of 1000), and 300 is kept.
  for (auto [assigned, expected] : std::vector<std::pair<double, double>>{{50, 80}, {2000, 950}, {300, 300}}) {
    m->setNotchPanelHeight(assigned);
    EXPECT_EQ(m->notchPanelHeight()(), expected);
    EXPECT_EQ(storedDouble("cw.notchPanelHeight"), expected);
  }
  // At 60 high the upper bound is 57, below 80, so the lower bound wins.
  usePlainDisplay(1000, 60);
  m->setNotchPanelHeight(500);
  EXPECT_EQ(m->notchPanelHeight()(), 80);
}

TEST_F(Geometry, HousingFromTheAuxiliaryAreas) {
  useNotchedLaptop();  // 600-point areas either side on a 1512-point frame
  auto m = make();
  EXPECT_EQ(m->notchGeometry().width, 316);
  EXPECT_EQ(m->notchGeometry().height, 32);
  // The 316-point housing makes the lower width bound 316 plus 34, which is 350.
  m->setNotchPanelWidth(100);
  EXPECT_EQ(m->notchPanelWidth()(), 350);
}

TEST_F(Geometry, SelectedScreenFallsBackToMainWithoutForgettingTheChoice) {
  screens.screenList = {FakeScreenProvider::plain(1000, 800, 1), FakeScreenProvider::plain(2000, 1200, 2)};
  screens.mainIndex = 0;
  auto m = make();
  m->setSelectedDisplayID(2);
  EXPECT_EQ(m->selectedScreen()->displayID, 2u);
  screens.screenList.pop_back();  // display 2 unplugged
  // With display 2 gone, the main screen at index 0 is used, while the chosen id 2 stays in the
  // model and in preferences.
  EXPECT_EQ(m->selectedScreen()->displayID, 1u);
  EXPECT_EQ(m->selectedDisplayID()(), 2u);
  EXPECT_EQ(prefs->integerValue("cw.selectedDisplayID"), 2);
  // No main screen: the first one; a screen without an id never matches.
  screens.screenList = {FakeScreenProvider::plain(640, 480, 9)};
  screens.screenList[0].displayID.reset();
  screens.mainIndex.reset();
  // With no main index, the first screen is used even though it has no id.
  EXPECT_EQ(m->selectedScreen()->frame.width, 640);
  screens.screenList.clear();
  EXPECT_FALSE(m->selectedScreen().has_value());
  EXPECT_FALSE(m->hasNotch());
}

TEST_F(Geometry, ChangingDisplayOnlyLowersThePanel) {
  screens.screenList = {FakeScreenProvider::plain(3000, 2000, 1), FakeScreenProvider::plain(1000, 500, 2)};
  auto m = make();
  m->setNotchPanelWidth(1500);
  m->setNotchPanelHeight(1000);
  m->setSelectedDisplayID(2);
  // On the 1000 by 500 display the height drops to 475 (95% of 500) and the width to 650 (65% of
  // 1000).
  EXPECT_EQ(m->notchPanelHeight()(), 475);
  EXPECT_EQ(m->notchPanelWidth()(), 650);
  m->setNotchPanelWidth(219);
  screens.screenList[1] = FakeScreenProvider::withHousing(1000, 500, 600, 30, 2);  // lower bound now 238
  m->setSelectedDisplayID(2);
  EXPECT_EQ(m->notchPanelWidth()(), 219) << "a display change does not raise the width";
}

TEST_F(Geometry, NotchModeBringsTheWidthIntoBoundsEitherWay) {
  useNotchedLaptop();
  auto m = make();
  m->setNotchMode(false);
  EXPECT_EQ(prefs->boolValue("cw.notchMode"), false);
  // Without the setter's clamp (as at launch) a narrow panel is raised by the mode switch.
  prefs->setDouble("cw.notchPanelWidth", 120);
  // At launch the stored 120 is read back unclamped, below the 350 lower bound. Setting notch
  // mode, even to the false it already holds, then clamps it up.
  m = make();
  EXPECT_EQ(m->notchPanelWidth()(), 120);
  m->setNotchMode(false);
  EXPECT_EQ(m->notchPanelWidth()(), 350);
}

// Without a screen there is no upper bound; the fixed lower bounds still hold.
TEST_F(Geometry, NoScreenSkipsTheUpperBounds) {
  // The fixture starts with no screens, so of the height bounds only the 80-point minimum applies.
  auto m = make();
  m->setNotchPanelWidth(1234);
  m->setNotchPanelHeight(20);
  EXPECT_EQ(m->notchPanelWidth()(), 1234);
  EXPECT_EQ(m->notchPanelHeight()(), 80);
  m->setNotchPanelHeight(5000);
  EXPECT_EQ(m->notchPanelHeight()(), 5000);
  // Selecting an absent display and turning notch mode on still find no screen, so 1234 stays.
  m->setSelectedDisplayID(5);
  m->setNotchMode(true);
  EXPECT_EQ(m->notchPanelWidth()(), 1234);
}

}  // namespace
}  // namespace cw::test
