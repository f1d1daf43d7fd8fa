/*
 * Checks that QtModifierKeys reads the option key from the live modifier state: never held under
 * the offscreen platform, and under an X server held only while an Alt key is down, with xdotool
 * pressing and releasing real keys.
 */
#include "platform/ui/QtModifierKeys.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "tests/ui/detail/QtTestSupport.h"

namespace cw {
namespace {

TEST(QtModifierKeys, NoKeyIsHeldOffscreen) {
  if (test::inX11Session()) GTEST_SKIP() << "offscreen only";
  EXPECT_FALSE(QtModifierKeys().isOptionKeyHeld());
}

// Runs inside Xvfb (see X11Session_test.cpp): the real keyboard state of the X server.
TEST(QtModifierKeysX11, DISABLED_AltHeldOnTheDisplayIsTheOptionKey) {
  ASSERT_TRUE(test::inX11Session());
  ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty());
  QtModifierKeys keys;
  EXPECT_FALSE(keys.isOptionKeyHeld());
  struct Case {
    const char* key;
    bool option;
  };
  // Each key is pressed and released in turn, so a key left down would spoil every later case;
  // only the two Alt keys count as option.
  const Case cases[] = {{"Alt_L", true}, {"Alt_R", true}, {"Shift_L", false}, {"Control_L", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(QProcess::execute("xdotool", {"keydown", c.key}), 0);
    EXPECT_EQ(keys.isOptionKeyHeld(), c.option) << c.key;
    ASSERT_EQ(QProcess::execute("xdotool", {"keyup", c.key}), 0);
    EXPECT_FALSE(keys.isOptionKeyHeld()) << c.key << " released";
  }
}

}  // namespace
}  // namespace cw
