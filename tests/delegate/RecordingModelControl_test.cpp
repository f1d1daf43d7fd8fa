/*
 * Tests RecordingModelControl, which links an enhancement model and a SinkStreamConnector into a
 * RecordingModel and forwards flags to it. The fixture builds the recording model, enhancement
 * model, connector and control in member order. The recording model sees neither service until
 * linkServices runs. Destroying a control clears the connector link it set, and stream
 * notifications delivered on the channel reach the callbacks only after the main queue runs.
 */
#include "app/delegate/RecordingModelControl.h"

#include <gtest/gtest.h>

#include "tests/capture/detail/RecordingFixture.h"

namespace cw::test {
namespace {

class RecordingModelControlTest : public RecordingFixture {
 protected:
  std::unique_ptr<RecordingModel> recording = make();
  CameraEnhancementModel enhancement{*prefs};
  SinkStreamConnector sink{main, main, channel, vcam};
  RecordingModelControl control{*recording, enhancement, sink};
};

TEST_F(RecordingModelControlTest, LinksTheEnhancementModelAndTheConnector) {
  EXPECT_EQ(recording->enhancementModel, nullptr);
  control.linkServices();
  EXPECT_EQ(recording->enhancementModel, &enhancement);
  EXPECT_EQ(recording->sinkStreamConnector(), &sink);
}

TEST_F(RecordingModelControlTest, GoingAwayUnlinksTheConnectorThatGoesFirst) {
  {
    RecordingModelControl other{*recording, enhancement, sink};
    other.linkServices();
    EXPECT_EQ(recording->sinkStreamConnector(), &sink);
  }
  EXPECT_EQ(recording->sinkStreamConnector(), nullptr);
}

TEST_F(RecordingModelControlTest, StreamCallbacksArriveOnTheMainQueue) {
  int started = 0, stopped = 0;
  control.observeExternalStream([&] { ++started; }, [&] { ++stopped; });
  channel.deliver(kStreamStartedName);
  channel.deliver(kStreamStoppedName);
  // Delivery only posts to main, so neither callback has run yet.
  EXPECT_EQ(started + stopped, 0);
  main.runUntilIdle();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(stopped, 1);
}

TEST_F(RecordingModelControlTest, FlagsPassThrough) {
  control.setIsExpanded(true);
  EXPECT_TRUE(recording->isExpanded()());
  EXPECT_TRUE(control.isExpanded());
  control.setIsEyelineActive(true);
  EXPECT_TRUE(recording->isEyelineActive()());
  control.setIsEyelineActive(false);
  EXPECT_FALSE(recording->isEyelineActive()());
  EXPECT_FALSE(control.virtualCameraEnabled());
  control.startEyeline();
  EXPECT_TRUE(recording->isEyelineActive()()) << "startEyeline sets it at once";
  // Only has to return and drain without failing; no state is asserted after it.
  control.stopSessionIfIdle();
  main.runUntilIdle();
}

}  // namespace
}  // namespace cw::test
