// camera_probe: prints, as one JSON object, the cameras and microphones the real backends see
// (V4L2 cameras, or synthetic ones with CUEWRIGHT_CAMERA=synthetic; PulseAudio sources): name,
// id, kind, formats with their frame-rate ranges, the active format. With --frames N it opens
// the chosen camera through a capture session (--camera ID, else the first that is not the
// application's own virtual camera), waits for N frames (at most --timeout seconds, default
// 10), closes it and adds the frame count, the sizes seen and the mean interval of their host
// times.
//
//   CUEWRIGHT_CAMERA=synthetic camera_probe --frames 10
//   {"cameras":[{"id":"synthetic-1","name":"Synthetic Camera","kind":"external","activeFormat":0,
//     "formats":[{"pixelFormat":"BGRA","width":1920,"height":1080,"frameRates":[{"min":1,"max":30}]},...]}],
//    "microphones":[...],"capture":{"camera":"synthetic-1","frames":10,"sizes":["1920x1080"],
//    "meanIntervalMs":33.33,"closed":true}}
//
// Exit status: 0 when it printed (and, with --frames, N frames arrived), 1 when the camera
// could not be opened or the frames did not come in time, 2 for bad arguments.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/capture/devices/CaptureDevice.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/CameraBackendFromEnvironment.h"
#include "platform/media/CaptureDataOutput.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/PulseAudioMicrophones.h"
#include "platform/media/SyntheticCameraSetup.h"

namespace {

using nlohmann::json;

json describe(const cw::CameraDevice& camera) {
  json formats = json::array();
  for (const auto& f : camera.formats()) {
    json rates = json::array();
    for (const auto& r : f.frameRateRanges) rates.push_back({{"min", r.minFrameRate}, {"max", r.maxFrameRate}});
    formats.push_back({{"pixelFormat", std::string(cw::pixelFormatName(f.pixelFormat))},
                       {"width", f.width},
                       {"height", f.height},
                       {"frameRates", rates}});
  }
  return {{"id", camera.uniqueID()},
          {"name", camera.localizedName()},
          {"kind", std::string(cw::kindName(camera.kind()))},
          {"activeFormat", camera.activeFormatIndex()},
          {"formats", formats}};
}

struct Capture {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<cw::HostTime> times;
  std::set<std::string> sizes;
};

int usage() {
  std::cerr << "usage: camera_probe [--frames N] [--camera ID] [--timeout SECONDS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 0;
  long timeoutSeconds = 10;
  std::string chosenID;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto number = [&](long& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtol(argv[++i], &end, 10);
      return end && *end == '\0' && out >= 0 && out <= 100000;
    };
    if (arg == "--frames") {
      if (!number(frames)) return usage();
    } else if (arg == "--timeout") {
      if (!number(timeoutSeconds)) return usage();
    } else if (arg == "--camera" && i + 1 < argc) {
      chosenID = argv[++i];
    } else {
      return usage();
    }
  }

  std::unique_ptr<cw::CameraBackend> cameras = cw::makeCameraBackend(std::getenv(cw::kCameraEnvironmentVariable));
  cw::PulseAudioMicrophones microphones;
  json out;
  out["backend"] = cameras->name();
  out["cameras"] = json::array();
  std::shared_ptr<cw::CameraDevice> chosen;
  for (const auto& camera : cameras->discoverCameras()) {
    out["cameras"].push_back(describe(*camera));
    const bool fits = chosenID.empty() ? !cw::isOwnVirtualCameraName(camera->localizedName())
                                       : camera->uniqueID() == chosenID;
    if (!chosen && fits) chosen = camera;
  }
  out["microphones"] = json::array();
  for (const auto& mic : microphones.discoverMicrophones())
    out["microphones"].push_back({{"id", mic->uniqueID()}, {"name", mic->localizedName()}});

  int status = 0;
  if (frames > 0) {
    json capture;
    capture["camera"] = chosen ? json(chosen->uniqueID()) : json(nullptr);
    auto input = chosen ? cw::CaptureDeviceInput::make(chosen) : nullptr;
    if (!input) {
      capture["error"] = chosen ? "the camera cannot be used now" : "no camera to open";
      status = 1;
    } else {
      Capture got;
      cw::SerialQueue queue("com.cuewright.cameraProbe");
      auto video = std::make_shared<cw::VideoDataOutput>();
      video->setSampleBufferDelegate(
          [&got](cw::PixelBufferRef frame) {
            std::lock_guard lock(got.mutex);
            got.times.push_back(frame->hostTime());
            got.sizes.insert(std::to_string(frame->width()) + "x" + std::to_string(frame->height()));
            got.arrived.notify_all();
          },
          queue);
      {
        cw::MediaCaptureSession session;
        session.beginConfiguration();
        session.addInput(input);
        session.addOutput(video);
        session.commitConfiguration();
        session.startRunning();
        {
          std::unique_lock lock(got.mutex);
          got.arrived.wait_for(lock, std::chrono::seconds(timeoutSeconds),
                               [&] { return long(got.times.size()) >= frames; });
        }
        session.stopRunning();
      }
      queue.sync();
      std::lock_guard lock(got.mutex);
      const std::size_t n = std::min<std::size_t>(got.times.size(), std::size_t(frames));
      capture["frames"] = n;
      capture["sizes"] = std::vector<std::string>(got.sizes.begin(), got.sizes.end());
      capture["meanIntervalMs"] =
          n >= 2 ? json(double(got.times[n - 1] - got.times[0]) / 1e6 / double(n - 1)) : json(nullptr);
      capture["closed"] = !chosen->isStreaming();
      if (long(n) < frames) status = 1;
    }
    out["capture"] = capture;
  }
  std::cout << out.dump() << std::endl;
  return status;
}
