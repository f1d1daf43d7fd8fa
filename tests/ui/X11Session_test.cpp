// The checks that need a real X server run in a child process of this suite inside Xvfb with
// the xcb platform. Their tests are DISABLED_ here, so they run only there.
#include <gtest/gtest.h>

#include "tests/ui/detail/XvfbSession.h"

namespace cw {
namespace {

TEST(X11Session, PanelWindowsOnARealXServer) { test::runInXvfbSession("PanelWindowX11.*"); }

TEST(X11Session, ScreensAndKeysOnARealXServer) {
  test::runInXvfbSession("QtScreenProviderX11.*:QtModifierKeysX11.*");
}

}  // namespace
}  // namespace cw
