/*
 * Tests SimulatedHousing, a width and height read from an environment variable and applied to a
 * ScreenInfo as a top inset plus the free areas left and right of a centred housing. parse accepts
 * only two positive decimal integers up to 100000 joined by x or X; applyTo returns false and
 * leaves the screen untouched when the housing does not fit; fromEnvironment logs malformed values
 * but not unset or empty ones.
 */
#include "platform/ui/SimulatedHousing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/foundation/Log.h"

namespace cw {
namespace {

TEST(SimulatedHousing, ParsesWidthByHeightAndRefusesEverythingElse) {
  struct Case {
    const char* text;
    std::optional<SimulatedHousing> expected;
  };
  // Signs, spaces, decimals, zero, a third part and values over 100000 are refused, including one
  // too large for any integer type.
  const Case cases[] = {
      {"200x32", SimulatedHousing{200, 32}},
      {"185X38", SimulatedHousing{185, 38}},
      {"1x1", SimulatedHousing{1, 1}},
      {"100000x100000", SimulatedHousing{100000, 100000}},
      {"", std::nullopt},
      {"200", std::nullopt},
      {"200x", std::nullopt},
      {"x32", std::nullopt},
      {"0x32", std::nullopt},
      {"200x0", std::nullopt},
      {"-200x32", std::nullopt},
      {"+200x32", std::nullopt},
      {"200x-32", std::nullopt},
      {"200.5x32", std::nullopt},
      {" 200x32", std::nullopt},
      {"200x32 ", std::nullopt},
      {"200x32x4", std::nullopt},
      {"200*32", std::nullopt},
      {"100001x32", std::nullopt},
      {"99999999999999999999x32", std::nullopt},
      {"wide x tall", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SimulatedHousing::parse(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SimulatedHousing, CentresTheHousingAtTheTopEdgeInGlobalCoordinates) {
  ScreenInfo screen;
  screen.frame = Rect{1920, -100, 1600, 1000};
  // 1600 minus 200 leaves 700 on each side, so the right area starts at 1920 + 700 + 200 = 2620,
  // and both areas keep the frame's negative y.
  ASSERT_TRUE((SimulatedHousing{200, 32}).applyTo(screen));
  EXPECT_EQ(screen.topInset, 32);
  ASSERT_TRUE(screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea);
  EXPECT_EQ(*screen.auxiliaryTopLeftArea, (Rect{1920, -100, 700, 32}));
  EXPECT_EQ(*screen.auxiliaryTopRightArea, (Rect{1920 + 900, -100, 700, 32}));
  // The housing lies between the areas: maxX of the left one, minX of the right one.
  EXPECT_EQ(screen.auxiliaryTopRightArea->minX() - screen.auxiliaryTopLeftArea->maxX(), 200);
  // The left area ends at 2620 and the right starts at 2820; their midpoint 2720 equals the
  // frame's centre 1920 + 800.
  EXPECT_EQ((screen.auxiliaryTopLeftArea->maxX() + screen.auxiliaryTopRightArea->minX()) / 2, screen.frame.midX());
}

TEST(SimulatedHousing, AnOddRemainderSplitsIntoHalfPoints) {
  ScreenInfo screen;
  screen.frame = Rect{0, 0, 1001, 800};
  // 1001 - 200 = 801 is halved to 400.5 with no rounding, so the right area begins at 400.5 + 200
  // = 600.5.
  ASSERT_TRUE((SimulatedHousing{200, 30}).applyTo(screen));
  EXPECT_EQ(screen.auxiliaryTopLeftArea->width, 400.5);
  EXPECT_EQ(screen.auxiliaryTopRightArea->minX(), 600.5);
}

TEST(SimulatedHousing, AHousingThatDoesNotFitLeavesTheScreenAlone) {
  // 1000 wide equals the screen's width and 800 tall equals its height, so equality already counts
  // as not fitting.
  for (auto housing : {SimulatedHousing{1000, 32}, SimulatedHousing{1200, 32}, SimulatedHousing{200, 800}}) {
    ScreenInfo screen;
    screen.frame = Rect{0, 0, 1000, 800};
    ScreenInfo before = screen;
    EXPECT_FALSE(housing.applyTo(screen)) << housing.width << "x" << housing.height;
    EXPECT_EQ(screen, before);
  }
}

class SimulatedHousingEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves the variable so TearDown can restore it, or unset it if it was absent, keeping
    // environment changes from reaching later tests.
    if (const char* v = std::getenv(SimulatedHousing::kEnvironmentVariable)) saved_ = v;
  }
  void TearDown() override {
    if (saved_)
      ::setenv(SimulatedHousing::kEnvironmentVariable, saved_->c_str(), 1);
    else
      ::unsetenv(SimulatedHousing::kEnvironmentVariable);
  }
  std::optional<std::string> saved_;
};

TEST_F(SimulatedHousingEnvironment, ReadsTheVariableAndLogsAMalformedValue) {
  ScopedLogCapture capture;
  ::unsetenv(SimulatedHousing::kEnvironmentVariable);
  EXPECT_EQ(SimulatedHousing::fromEnvironment(), std::nullopt);
  ::setenv(SimulatedHousing::kEnvironmentVariable, "", 1);
  EXPECT_EQ(SimulatedHousing::fromEnvironment(), std::nullopt);
  EXPECT_TRUE(capture.sink().records().empty()) << "unset and empty are not mistakes";

  ::setenv(SimulatedHousing::kEnvironmentVariable, "200x32", 1);
  EXPECT_EQ(SimulatedHousing::fromEnvironment(), (SimulatedHousing{200, 32}));
  EXPECT_TRUE(capture.sink().records().empty());

  ::setenv(SimulatedHousing::kEnvironmentVariable, "200by32", 1);
  EXPECT_EQ(SimulatedHousing::fromEnvironment(), std::nullopt);
  EXPECT_TRUE(capture.sink().contains(
      "Ignoring CUEWRIGHT_CAMERA_HOUSING=\"200by32\": expected WIDTHxHEIGHT in points"));
}

}  // namespace
}  // namespace cw
