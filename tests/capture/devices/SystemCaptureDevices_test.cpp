// The recording model's discovery over the camera and microphone backends and added sources.
#include "app/capture/devices/SystemCaptureDevices.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/media/SyntheticCameraBackend.h"
#include "tests/fakes/FakeMicrophones.h"

namespace cw::test {
namespace {

// A device source whose devices and frame-rate ranges the test sets directly. An id with no entry
// gives an empty range list.
class ListedCameras final : public CaptureDeviceSource {
 public:
  std::vector<CaptureDevice> devices;
  std::map<std::string, std::vector<FrameRateRange>> ranges;
  std::vector<CaptureDevice> videoDevices() override { return devices; }
  std::vector<FrameRateRange> frameRateRanges(const std::string& id) const override {
    auto it = ranges.find(id);
    return it == ranges.end() ? std::vector<FrameRateRange>{} : it->second;
  }
};

TEST(SystemCaptureDevices, BackendCamerasThenSourcesBuiltInFirstEachIdOnce) {
  // The backend gives its cameras the ids synthetic-1 and synthetic-2 in listing order, as the
  // expected list below shows.
  SyntheticCameraBackend backend({{"Desk", {{1280, 720}}, {{1, 30}}}, {"Side", {{640, 480}}, {{15, 15}}}},
                                 SyntheticCamera::Pacing::stepped);
  FakeMicrophones mics{{{"alsa_input.usb-mic", "USB Microphone"}}};
  SystemCaptureDevices devices(backend, mics);
  ListedCameras virtualCamera;
  // The added source repeats the backend's id synthetic-2 under another name and includes a
  // microphone. This shows that a repeated id and a non-camera are both left out.
  virtualCamera.devices = {{"cuewright-camera", "cuewright Camera", CaptureDeviceKind::externalCamera},
                           {"synthetic-2", "Side again", CaptureDeviceKind::externalCamera},
                           {"panel", "Panel Camera", CaptureDeviceKind::builtInWideAngleCamera},
                           {"not-a-camera", "Mic", CaptureDeviceKind::microphone}};
  virtualCamera.ranges["cuewright-camera"] = {{30, 30}};
  devices.addSource(virtualCamera);
  // Adding the same source twice must not list its cameras twice.
  devices.addSource(virtualCamera);

  // The built-in camera comes first, then the backend's cameras, then the source's. synthetic-2
  // keeps the backend's name "Side", not the source's "Side again".
  EXPECT_EQ(devices.videoDevices(),
            (std::vector<CaptureDevice>{{"panel", "Panel Camera", CaptureDeviceKind::builtInWideAngleCamera},
                                        {"synthetic-1", "Desk", CaptureDeviceKind::externalCamera},
                                        {"synthetic-2", "Side", CaptureDeviceKind::externalCamera},
                                        {"cuewright-camera", "cuewright Camera", CaptureDeviceKind::externalCamera}}));
  EXPECT_EQ(devices.audioDevices(),
            (std::vector<CaptureDevice>{{"alsa_input.usb-mic", "USB Microphone", CaptureDeviceKind::microphone}}));
  // synthetic-2's ranges come from the backend; the source has none recorded for that id.
  EXPECT_EQ(devices.frameRateRanges("synthetic-2"), (std::vector<FrameRateRange>{{15, 15}}));
  EXPECT_EQ(devices.frameRateRanges("cuewright-camera"), (std::vector<FrameRateRange>{{30, 30}}));
  EXPECT_TRUE(devices.frameRateRanges("unknown").empty());

  // One removal drops the panel and the virtual camera despite the double add. The two backend
  // cameras remain.
  devices.removeSource(virtualCamera);
  EXPECT_EQ(devices.videoDevices().size(), 2u);
  // Removing a camera from the backend drops it from the very next listing.
  backend.removeCamera("synthetic-1");
  EXPECT_EQ(devices.videoDevices().size(), 1u) << "a camera that went is not listed";
}

}  // namespace
}  // namespace cw::test
