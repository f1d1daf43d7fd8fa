// vcam_feed: feeds the virtual camera as the application does: a synthetic camera (a plain
// colour with a block that moves in its lower half) into FramePath, which stretches each frame
// to 1280 x 720 in a memory file and hands it to the sink-stream connector, 30 frames a second
// for --seconds S. Prints one JSON object: frames offered, whether the connector connected,
// the first pixel (memory order) and the inode numbers of the memory files it used.
//
//   vcam_feed --seconds 3
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "app/capture/FramePath.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"
#include "app/capture/virtualcamera/VirtualCameraChannel.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/PixelBuffer.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/SocketSystemObject.h"
#include "tests/fakes/IdleMovieRecorder.h"

namespace {

using namespace cw;

constexpr int kSourceWidth = 640;
constexpr int kSourceHeight = 360;
constexpr std::uint8_t kColour[4] = {0x20, 0x80, 0xC0, 0xFF};  // B, G, R, A

class NoNotifications final : public VirtualCameraChannel {
 public:
  Cancellable observeNotification(const std::string&, std::function<void()>) override { return {}; }
};

// Notes each frame's memory file and first pixel on its way to the connector.
class NotingSink final : public VirtualCameraFrameSink {
 public:
  explicit NotingSink(VirtualCameraFrameSink& next) : next_(next) {}
  void send(CameraImageRef frame) override {
    if (frame) {
      struct stat st {};
      if (::fstat(frame->memfd(), &st) == 0) inodes.insert(static_cast<unsigned long long>(st.st_ino));
      const std::uint8_t* p = frame->row(0);
      std::snprintf(firstPixel, sizeof(firstPixel), "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    }
    next_.send(std::move(frame));
  }
  std::set<unsigned long long> inodes;
  char firstPixel[9] = "";

 private:
  VirtualCameraFrameSink& next_;
};

void paint(PixelBuffer& source, long index) {
  for (int y = 0; y < source.height(); ++y) {
    std::uint8_t* row = source.mutableRow(y);
    for (int x = 0; x < source.width(); ++x) std::memcpy(row + 4 * x, kColour, 4);
  }
  const int bx = static_cast<int>((index * 8) % (kSourceWidth - 64));
  for (int y = kSourceHeight / 2; y < kSourceHeight / 2 + 64; ++y)
    std::memset(source.mutableRow(y) + 4 * bx, 0xFF, 64 * 4);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--seconds") seconds = std::strtod(argv[i + 1], nullptr);
  if (!(seconds > 0 && seconds < 3600)) {
    std::fprintf(stderr, "usage: vcam_feed --seconds S\n");
    return 2;
  }
  std::string why;
  auto root = vcam::RuntimeFolder::open(&why);
  auto providers = root ? vcam::RuntimeFolder::ensureBelow(*root, "vcam/providers", &why) : std::nullopt;
  if (!providers) {
    std::fprintf(stderr, "runtime folder refused: %s\n", why.c_str());
    return 1;
  }
  SerialQueue main("com.cuewright.feed.main");
  SerialQueue connection("com.cuewright.sinkConnection");
  NoNotifications channel;
  vcam::SocketSystemObject system(*providers, "vcam_feed");
  test::IdleMovieRecorder recorder;
  long frames = 0;
  {
    SinkStreamConnector sink(main, connection, channel, system);
    NotingSink noting(sink);
    FramePath path(FramePath::Services{main, recorder, nullptr, [](CameraImageRef, double) {}});
    path.setVirtualCameraSink(&noting);
    path.setVirtualCameraEnabled(true);
    sink.connect();
    PixelBufferPool camera(kSourceWidth, kSourceHeight);
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::nanoseconds(1'000'000'000 / 30);
    for (;; ++frames) {
      const auto due = start + frames * period;
      if (due - start > std::chrono::duration<double>(seconds)) break;
      std::this_thread::sleep_until(due);
      auto source = camera.take();
      if (!source) continue;
      paint(*source, frames);
      source->setHostTime(hostTimeNow());
      path.didOutputVideoFrame(std::move(source));
    }
    path.setVirtualCameraSink(nullptr);
    connection.sync();
    const auto counters = sink.counters();
    nlohmann::json out{{"frames", frames},
                       {"connected", counters.isConnected},
                       {"sent", counters.framesSent},
                       {"first_pixel", noting.firstPixel},
                       {"buffer_ids", noting.inodes}};
    std::printf("%s\n", out.dump().c_str());
    std::fflush(stdout);
  }
  connection.sync();
  return 0;
}
