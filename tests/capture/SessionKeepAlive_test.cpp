// What keeps the capture session running: every combination of the five reasons.
#include "app/capture/SessionKeepAlive.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

TEST(SessionKeepAlive, AnyOneReasonKeepsItRunningAndNoneStopsIt) {
  for (unsigned bits = 0; bits < 32; ++bits) {
    const SessionKeepAlive k{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16)};
    SCOPED_TRACE(testing::Message() << "recording " << k.isRecording << ", preview " << k.isFullPreviewShowing
                                    << ", eyeline " << k.isEyelineActive << ", read " << k.isExternalAppStreaming
                                    << ", virtual camera " << k.virtualCameraEnabled);
    EXPECT_EQ(k.keepsRunning(), bits != 0);
  }
}

}  // namespace
}  // namespace cw::test
