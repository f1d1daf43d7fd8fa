/*
 * Tests the camera extension's provider, built on a virtual scheduler, fake frame timers and a
 * recording notifier. It describes one device with an output and an input stream, answers property
 * reads for each object, accepts every property write and every client, and logs its setup. Each
 * test builds its own rig, so two rigs give two separate provider instances. The last test checks
 * that the names the application searches for match what the extension publishes.
 */
#include <gtest/gtest.h>

#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"
#include "app/capture/virtualcamera/VirtualCameraChannel.h"
#include "extension/ExtensionContract.h"
#include "extension/ProviderSource.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/vcam/detail/VcamFakes.h"

namespace cw::test {
namespace {

struct ExtensionRig {
  VirtualScheduler main;
  FakeFrameTimers timers;
  RecordingNotifier notifier;
  // The same VirtualScheduler fills both of the first two slots, so all work the provider posts
  // lands on one scheduler.
  extension::ProviderSource provider{{main, main, timers, notifier}};
};

TEST(ExtensionProvider, OneDeviceWithAnOutputAndAnInputStream) {
  // Capture starts before the rig is built, so the construction messages are caught in order: both
  // streams are added before the device.
  ScopedLogCapture log;
  ExtensionRig rig;
  const auto devices = rig.provider.provider()->describeDevices();
  ASSERT_EQ(devices.size(), 1u);
  const auto& d = devices[0];
  EXPECT_EQ(d.name, "cuewright Camera");
  ASSERT_EQ(d.streams.size(), 2u);
  EXPECT_EQ(d.streams[0].name, "cuewright Camera Stream");
  EXPECT_EQ(d.streams[0].direction, vcam::StreamDirection::source);
  EXPECT_EQ(d.streams[1].name, "cuewright Camera Input");
  EXPECT_EQ(d.streams[1].direction, vcam::StreamDirection::sink);
  for (const auto& s : d.streams) {
    EXPECT_EQ(s.clock, "hostTime");
    ASSERT_EQ(s.formats.size(), 1u);
    // The format is 1280x720 BGRA, with 1/30 given as both its minimum and maximum frame duration.
    EXPECT_EQ(s.formats[0], (vcam::StreamFormat{"BGRA", 1280, 720, {1, 30}, {1, 30}}));
  }
  std::vector<std::string> lines;
  for (const auto& r : log.sink().records()) {
    EXPECT_EQ(r.subsystem, "com.orbelfin.cuewright.CameraExtension");
    EXPECT_EQ(r.category, "Provider");
    lines.push_back(r.message);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Added source stream", "Added sink stream", "Added cuewright Camera device"}));
}

// Two rigs stand for two starts; the ids must differ while the names stay the same.
TEST(ExtensionProvider, EveryStartGivesNewIdentifiersAndTheSameNames) {
  ExtensionRig a;
  ExtensionRig b;
  const auto da = a.provider.provider()->describeDevices()[0];
  const auto db = b.provider.provider()->describeDevices()[0];
  EXPECT_NE(da.id, db.id);
  EXPECT_NE(da.streams[0].id, db.streams[0].id);
  EXPECT_NE(da.streams[1].id, db.streams[1].id);
  EXPECT_NE(da.streams[0].id, da.streams[1].id);
  // 36 is the length of a UUID's text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(da.id.size(), 36u) << "a UUID";
  EXPECT_EQ(da.name, db.name);
  EXPECT_EQ(da.streams[1].name, db.streams[1].name);
}

TEST(ExtensionProvider, PropertiesHoldWhatWasAskedAndTheyHave) {
  ExtensionRig rig;
  auto& p = *rig.provider.provider();
  const auto d = p.describeDevices()[0];
  struct Case {
    std::string object;
    std::vector<std::string> asked;
    vcam::PropertyMap expected;
  };
  // Asking an object for a name it lacks, such as the provider's "model", still returns ok with an
  // empty map. Only an unknown object id fails, with badObject (see below).
  const Case cases[] = {
      {vcam::kProviderObject, {"manufacturer"}, {{"manufacturer", std::string("cuewright")}}},
      {vcam::kProviderObject, {"model"}, {}},
      {d.id, {"model", "transportType"},
       {{"model", std::string("cuewright Virtual Camera")}, {"transportType", std::int64_t{0x76697274}}}},
      {d.id, {"model"}, {{"model", std::string("cuewright Virtual Camera")}}},
      {d.id, {"nonsense"}, {}},
      {d.streams[0].id, {"activeFormatIndex", "frameDuration"},
       {{"activeFormatIndex", std::int64_t{0}}, {"frameDuration", vcam::Fraction{1, 30}}}},
      {d.streams[1].id, {"frameDuration"}, {{"frameDuration", vcam::Fraction{1, 30}}}},
  };
  for (const auto& c : cases) {
    // Labels each failure with the object id and the first name asked, so a failing case can be
    // told apart from the others.
    SCOPED_TRACE(c.object + " " + (c.asked.empty() ? "" : c.asked[0]));
    vcam::PropertyMap got;
    ASSERT_EQ(p.properties(c.object, c.asked, got), vcam::Status::ok);
    EXPECT_EQ(got, c.expected);
  }
  vcam::PropertyMap none;
  EXPECT_EQ(p.properties("no-such-object", {"model"}, none), vcam::Status::badObject);
  EXPECT_EQ(rig.provider.availableProperties(), (vcam::PropertyNames{"manufacturer"}));
  EXPECT_EQ(rig.provider.deviceSource().availableProperties(), (vcam::PropertyNames{"model", "transportType"}));
}

TEST(ExtensionProvider, SettingPropertiesAlwaysSucceedsAndTheIndexStillReadsZero) {
  ExtensionRig rig;
  auto& p = *rig.provider.provider();
  const auto d = p.describeDevices()[0];
  EXPECT_EQ(p.setProperties(d.streams[0].id, {{"activeFormatIndex", std::int64_t{0}}}), vcam::Status::ok);
  // The sink stream's source keeps the index 3 it was sent, yet reading activeFormatIndex back
  // later still gives 0.
  EXPECT_EQ(p.setProperties(d.streams[1].id, {{"activeFormatIndex", std::int64_t{3}}}), vcam::Status::ok);
  EXPECT_EQ(rig.provider.deviceSource().sinkStreamSource()->activeFormatIndex(), 3) << "kept";
  EXPECT_EQ(p.setProperties(d.id, {{"model", std::string("x")}}), vcam::Status::ok);
  EXPECT_EQ(p.setProperties(vcam::kProviderObject, {}), vcam::Status::ok);
  vcam::PropertyMap got;
  p.properties(d.streams[1].id, {"activeFormatIndex"}, got);
  EXPECT_EQ(got.at("activeFormatIndex"), vcam::PropertyValue{std::int64_t{0}});
}

TEST(ExtensionProvider, EveryClientIsAcceptedAndItsComingAndGoingLogged) {
  ExtensionRig rig;
  // Capture starts after the rig is built, so only the client lines are looked for here, not the
  // setup messages.
  ScopedLogCapture log;
  auto client = std::make_shared<FakeClient>(9);
  EXPECT_TRUE(rig.provider.provider()->connect(client));
  rig.provider.provider()->disconnect(client);
  EXPECT_TRUE(log.sink().contains("Client connected"));
  EXPECT_TRUE(log.sink().contains("Client disconnected"));
}

TEST(VirtualCameraContract, TheApplicationAndTheExtensionAgree) {
  EXPECT_STREQ(extension::kExtensionIdentifier, ExtensionManager::kExtensionIdentifier);
  EXPECT_STREQ(extension::kStreamStartedName, kStreamStartedName);
  EXPECT_STREQ(extension::kStreamStoppedName, kStreamStoppedName);
  const std::string device = extension::kDeviceName;
  // The device name must contain the word each application-side searcher looks for, or neither
  // would find the device.
  EXPECT_NE(device.find(SinkStreamConnector::kDeviceWord), std::string::npos);
  EXPECT_NE(device.find(ExtensionManager::kDeviceWord), std::string::npos);
  EXPECT_NE(std::string(extension::kInputStreamName).find(SinkStreamConnector::kInputStreamWord), std::string::npos);
  // The output stream's name must lack the input word; otherwise a search by that word could match
  // the output stream instead of the input.
  EXPECT_EQ(std::string(extension::kOutputStreamName).find(SinkStreamConnector::kInputStreamWord), std::string::npos)
      << "the output stream must not be taken for the input";
}

}  // namespace
}  // namespace cw::test
