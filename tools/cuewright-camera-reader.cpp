// cuewright-camera-reader: opens the virtual camera the way another application would.
//
//   cuewright-camera-reader --list
//       one JSON object: every device with its name, model, manufacturer, transport and
//       streams with their formats
//   cuewright-camera-reader --frames N | --seconds S [--png FILE]
//       reads "cuewright Camera" and prints one JSON object: frames, mean_interval_ms,
//       first_pixel (the last frame's first pixel, its four bytes in memory order as eight
//       hex digits), distinct_buffers (different memory files seen) and buffer_ids (their
//       inode numbers); --png saves the last frame
//
// Exit 0; 1 when no such camera answers; 2 for bad arguments.
#include <png.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcam/ProviderConnection.h"
#include "platform/vcam/RuntimeFolder.h"

namespace {

using namespace cw;
using nlohmann::json;

constexpr const char* kCameraName = "cuewright Camera";

struct Provider {
  std::shared_ptr<vcam::ProviderConnection> connection;
  std::vector<vcam::DeviceDescription> devices;
};

// Opens the runtime folder and connects to each ".sock" file in its providers folder. It keeps a
// connection only when listing its devices succeeds, and skips the others without a message. A
// missing folder yields an empty list, because the error_code stops the iteration without
// throwing.
std::vector<Provider> providers() {
  std::vector<Provider> out;
  auto root = vcam::RuntimeFolder::open();
  if (!root) return out;
  std::error_code ec;
  std::vector<std::filesystem::path> sockets;
  for (const auto& e : std::filesystem::directory_iterator(vcam::RuntimeFolder::providersFolder(*root), ec))
    if (e.path().extension() == ".sock") sockets.push_back(e.path());
  // The sort gives `--list` a stable order and decides which provider wins in read() when several
  // expose the camera.
  std::sort(sockets.begin(), sockets.end());
  for (const auto& path : sockets) {
    auto conn = vcam::ProviderConnection::open(path, "cuewright-camera-reader");
    if (!conn) continue;
    Provider p{conn, {}};
    if (conn->listDevices(p.devices) == vcam::Status::ok) out.push_back(std::move(p));
  }
  return out;
}

// Integers and strings become JSON scalars. Any other value is taken to be a Fraction and written
// as [value, timescale].
json valueJson(const vcam::PropertyValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  const auto& f = std::get<vcam::Fraction>(v);
  return json::array({f.value, f.timescale});
}

// Reads the low four bytes of the integer code as characters, most significant first, so
// 0x41424344 gives "ABCD". A missing or non-integer property gives "".
std::string transportText(const vcam::PropertyMap& props) {
  auto it = props.find(vcam::kPropertyTransportType);
  if (it == props.end()) return "";
  const auto* code = std::get_if<std::int64_t>(&it->second);
  if (!code) return "";
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((*code >> (8 * (3 - i))) & 0xFF);
  return s;
}

int list() {
  json devices = json::array();
  for (const auto& p : providers()) {
    vcam::PropertyMap providerProps;
    // The status is ignored, and a property that is absent falls back to "" below.
    p.connection->properties(vcam::kProviderObject, {vcam::kPropertyManufacturer}, providerProps);
    for (const auto& d : p.devices) {
      vcam::PropertyMap props;
      p.connection->properties(d.id, {vcam::kPropertyModel, vcam::kPropertyTransportType}, props);
      json streams = json::array();
      for (const auto& s : d.streams) {
        json formats = json::array();
        for (const auto& f : s.formats) {
          formats.push_back({{"codec", f.codec},
                             {"width", f.width},
                             {"height", f.height},
                             {"min_frame_duration", json::array({f.minFrameDuration.value, f.minFrameDuration.timescale})},
                             {"max_frame_duration", json::array({f.maxFrameDuration.value, f.maxFrameDuration.timescale})}});
        }
        vcam::PropertyMap streamProps;
        p.connection->properties(s.id, {vcam::kPropertyActiveFormatIndex, vcam::kPropertyFrameDuration}, streamProps);
        json sp = json::object();
        for (const auto& [k, v] : streamProps) sp[k] = valueJson(v);
        streams.push_back({{"name", s.name},
                           {"direction", s.direction == vcam::StreamDirection::sink ? "sink" : "source"},
                           {"formats", std::move(formats)},
                           {"properties", std::move(sp)}});
      }
      auto model = props.find(vcam::kPropertyModel);
      auto manufacturer = providerProps.find(vcam::kPropertyManufacturer);
      devices.push_back({{"name", d.name},
                         {"id", d.id},
                         {"model", model != props.end() ? valueJson(model->second) : json("")},
                         {"manufacturer", manufacturer != providerProps.end() ? valueJson(manufacturer->second) : json("")},
                         {"transport", transportText(props)},
                         {"provider", p.connection->providerIdentifier()},
                         {"streams", std::move(streams)}});
    }
  }
  std::printf("%s\n", json{{"devices", std::move(devices)}}.dump().c_str());
  return 0;
}

// Writes 8-bit RGBA rows. A libpng error longjmps back to the setjmp, which frees the structs,
// closes the file and returns false. Success also requires fclose to succeed, since that flushes
// the data.
bool writePng(const std::string& file, const PixelBuffer& frame) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width()), static_cast<png_uint_32>(frame.height()), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Set after png_write_info, so the B, G, R, A bytes are swapped into the PNG's R, G, B, A order.
  png_set_bgr(png);  // the rows are B, G, R, A
  for (int y = 0; y < frame.height(); ++y) png_write_row(png, const_cast<png_bytep>(frame.row(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

int read(long frames, double seconds, const std::string& pngFile) {
  std::shared_ptr<vcam::ProviderConnection> conn;
  std::string streamID;
  for (auto& p : providers()) {
    for (const auto& d : p.devices) {
      if (d.name != kCameraName) continue;
      for (const auto& s : d.streams) {
        // Takes the first source stream of the first device with this name, in sorted provider
        // order. Later matches are ignored once streamID is set.
        if (s.direction == vcam::StreamDirection::source && streamID.empty()) {
          streamID = s.id;
          conn = p.connection;
        }
      }
    }
  }
  if (!conn) {
    std::fprintf(stderr, "no camera named %s answers\n", kCameraName);
    return 1;
  }
  std::mutex mutex;
  std::condition_variable arrived;
  long count = 0;
  std::vector<std::chrono::steady_clock::time_point> times;
  std::set<unsigned long long> inodes;
  PixelBufferRef last;
  // fstat runs before the lock is taken. The inode identifies the memory file behind each frame,
  // so the set counts how many distinct buffers the provider cycles through. `last` keeps the
  // latest frame alive after the handler returns.
  const vcam::Status started = conn->startStream(streamID, [&](const vcam::FrameDescription&, const PixelBufferRef& f) {
    struct stat st {};
    ::fstat(f->memfd(), &st);
    std::lock_guard lock(mutex);
    ++count;
    times.push_back(std::chrono::steady_clock::now());
    inodes.insert(static_cast<unsigned long long>(st.st_ino));
    last = f;
    arrived.notify_all();
  });
  if (started != vcam::Status::ok) {
    std::fprintf(stderr, "cannot start the camera's stream: %d\n", vcam::statusCode(started));
    return 1;
  }
  // A camera that goes away ends the read at once.
  conn->setOnClosed([&] {
    std::lock_guard lock(mutex);
    arrived.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    if (frames > 0) {
      // Bounded: a camera that stalls ends the read.
      const auto limit = std::chrono::seconds(10) + std::chrono::milliseconds(frames * 100);
      arrived.wait_for(lock, limit, [&] { return count >= frames || !conn->isAlive(); });
    } else {
      // In seconds mode the wait lasts the whole duration unless the connection dies, and counts
      // whatever arrived.
      arrived.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !conn->isAlive(); });
    }
  }
  conn->stopStream(streamID);
  conn->close();
  // The handlers may run until the connection object is gone, and they use the locals below.
  conn.reset();
  std::lock_guard lock(mutex);
  double meanMs = 0;
  // The mean is the span from the first to the last arrival divided by the number of gaps: 31
  // frames over 1000 ms give about 33.3 ms. With fewer than two frames it stays 0.
  if (times.size() > 1)
    meanMs = std::chrono::duration<double, std::milli>(times.back() - times.front()).count() /
             static_cast<double>(times.size() - 1);
  // Eight hex digits plus the terminator fit in 9 bytes. The string stays "" when no frame
  // arrived.
  char pixel[9] = "";
  if (last) {
    const std::uint8_t* p = last->row(0);
    // For memory bytes 10 20 30 ff this prints "102030ff".
    std::snprintf(pixel, sizeof(pixel), "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
  }
  json out{{"frames", count},
           {"mean_interval_ms", meanMs},
           {"first_pixel", pixel},
           {"distinct_buffers", inodes.size()},
           {"buffer_ids", inodes},
           {"width", last ? last->width() : 0},
           {"height", last ? last->height() : 0}};
  std::printf("%s\n", out.dump().c_str());
  // With no frame, no PNG is written and the exit is still 0. A write failure exits 1 after the
  // JSON has already been printed.
  if (!pngFile.empty() && last && !writePng(pngFile, *last)) {
    std::fprintf(stderr, "cannot write %s\n", pngFile.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 0;
  double seconds = 0;
  std::string png;
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A flag given as the last argument, with no value after it, falls through to the usage error.
    const bool hasValue = i + 1 < argc;
    if (a == "--list") listing = true;
    else if (a == "--frames" && hasValue) frames = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--seconds" && hasValue) seconds = std::strtod(argv[++i], nullptr);
    else if (a == "--png" && hasValue) png = argv[++i];
    else {
      std::fprintf(stderr, "usage: cuewright-camera-reader --list | --frames N | --seconds S [--png FILE]\n");
      return 2;
    }
  }
  if (listing) return list();
  // `--list` overrides the other flags, and `--frames` wins over `--seconds` when both are given.
  // A non-numeric count parses as 0, so it is rejected unless the seconds value lies strictly
  // between 0 and 3600.
  if (frames <= 0 && !(seconds > 0 && seconds < 3600)) {
    std::fprintf(stderr, "usage: cuewright-camera-reader --list | --frames N | --seconds S [--png FILE]\n");
    return 2;
  }
  return read(frames, seconds, png);
}
