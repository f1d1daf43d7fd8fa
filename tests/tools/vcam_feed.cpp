// vcam_feed: feeds the virtual camera as the application does, through the sink-stream
// connector, from a synthetic camera (a plain colour with a block that moves in its lower
// half) scaled to 1280 x 720 with libswscale into pooled memory-file buffers, 30 frames a
// second for --seconds S. Prints one JSON object: frames offered, whether the connector
// connected, the first pixel (memory order) and the inode numbers of the buffers it used.
//
//   vcam_feed --seconds 3
extern "C" {
#include <libswscale/swscale.h>
}
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "app/capture/virtualcamera/SinkStreamConnector.h"
#include "app/capture/virtualcamera/VirtualCameraChannel.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/PixelBuffer.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/SocketSystemObject.h"

namespace {

using namespace cw;

constexpr int kSourceWidth = 640;
constexpr int kSourceHeight = 360;
constexpr std::uint8_t kColour[4] = {0x20, 0x80, 0xC0, 0xFF};  // B, G, R, A

class NoNotifications final : public VirtualCameraChannel {
 public:
  Cancellable observeNotification(const std::string&, std::function<void()>) override { return {}; }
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
  std::set<unsigned long long> inodes;
  long frames = 0;
  char firstPixel[9] = "";
  {
    SinkStreamConnector sink(main, connection, channel, system);
    sink.connect();
    auto source = PixelBuffer::make(kSourceWidth, kSourceHeight);
    PixelBufferPool pool(1280, 720, PixelBuffer::Backing::memfd);
    SwsContext* scaler = sws_getContext(kSourceWidth, kSourceHeight, AV_PIX_FMT_BGRA, 1280, 720, AV_PIX_FMT_BGRA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::nanoseconds(1'000'000'000 / 30);
    for (;; ++frames) {
      const auto due = start + frames * period;
      if (due - start > std::chrono::duration<double>(seconds)) break;
      std::this_thread::sleep_until(due);
      paint(*source, frames);
      auto frame = pool.take();
      if (!frame) continue;
      const std::uint8_t* src[4] = {source->row(0), nullptr, nullptr, nullptr};
      const int srcStride[4] = {static_cast<int>(source->stride()), 0, 0, 0};
      std::uint8_t* dst[4] = {frame->mutableRow(0), nullptr, nullptr, nullptr};
      const int dstStride[4] = {static_cast<int>(frame->stride()), 0, 0, 0};
      sws_scale(scaler, src, srcStride, 0, kSourceHeight, dst, dstStride);
      frame->setHostTime(hostTimeNow());
      const std::uint8_t* p = frame->row(0);
      std::snprintf(firstPixel, sizeof(firstPixel), "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
      struct stat st {};
      ::fstat(frame->memfd(), &st);
      inodes.insert(static_cast<unsigned long long>(st.st_ino));
      sink.send(std::move(frame));
    }
    sws_freeContext(scaler);
    connection.sync();
    const auto counters = sink.counters();
    nlohmann::json out{{"frames", frames},
                       {"connected", counters.isConnected},
                       {"sent", counters.framesSent},
                       {"first_pixel", firstPixel},
                       {"buffer_ids", inodes}};
    std::printf("%s\n", out.dump().c_str());
    std::fflush(stdout);
  }
  connection.sync();
  return 0;
}
