/*
 * Finds V4L2 capture cameras in a device folder and keeps one CameraDevice per camera across
 * discoveries. discoverCameras lists the videoN nodes in number order and opens each to read its
 * capability table: driver, card, bus, every format with its sizes and frame intervals, and the
 * current format. It adds the name of any by-id link that points at the node and turns the tables
 * into descriptions with describeV4l2Camera. The raw tables stay available to capabilityTables
 * under their own mutex, and the descriptions go to registry_, which is keyed by unique id.
 * probeAccess checks separately whether any node can be opened.
 */
#include "platform/media/V4l2CameraBackend.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "platform/media/V4l2CameraMapping.h"

namespace cw {

namespace {

// Retries calls that a signal interrupted.
int queryIoctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ::ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

// The driver's fixed-size text fields may lack a terminating NUL; strnlen stops at the end of the
// array.
std::string fixedText(const __u8* text, std::size_t size) {
  const auto* begin = reinterpret_cast<const char*>(text);
  return std::string(begin, strnlen(begin, size));
}

V4l2Fraction fraction(const v4l2_fract& f) { return {f.numerator, f.denominator}; }

// The interval answers for one size; a driver that answers nothing gives none.
std::vector<V4l2FrameInterval> intervals(int fd, std::uint32_t pixelFormat, std::uint32_t w, std::uint32_t h) {
  std::vector<V4l2FrameInterval> out;
  // Indexes are asked for in turn until the driver refuses, with at most 256 answers.
  for (std::uint32_t index = 0; index < 256; ++index) {
    v4l2_frmivalenum e{};
    e.index = index;
    e.pixel_format = pixelFormat;
    e.width = w;
    e.height = h;
    // Any error stops the list, including its normal end, so a driver that answers nothing gives
    // an empty list.
    if (queryIoctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &e) < 0) break;
    V4l2FrameInterval i;
    if (e.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      i.type = V4l2FrameInterval::Type::discrete;
      i.discrete = fraction(e.discrete);
      out.push_back(i);
      continue;
    }
    // Any answer that is neither discrete nor stepwise is counted as continuous.
    i.type = e.type == V4L2_FRMIVAL_TYPE_STEPWISE ? V4l2FrameInterval::Type::stepwise
                                                   : V4l2FrameInterval::Type::continuous;
    i.min = fraction(e.stepwise.min);
    i.max = fraction(e.stepwise.max);
    i.step = fraction(e.stepwise.step);
    out.push_back(i);
    break;  // a span is the only answer
  }
  return out;
}

std::vector<V4l2FrameSize> sizes(int fd, std::uint32_t pixelFormat) {
  std::vector<V4l2FrameSize> out;
  // At most 1024 size answers are read.
  for (std::uint32_t index = 0; index < 1024; ++index) {
    v4l2_frmsizeenum e{};
    e.index = index;
    e.pixel_format = pixelFormat;
    if (queryIoctl(fd, VIDIOC_ENUM_FRAMESIZES, &e) < 0) break;
    if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      out.push_back({e.discrete.width, e.discrete.height, intervals(fd, pixelFormat, e.discrete.width, e.discrete.height)});
      continue;
    }
    const auto& s = e.stepwise;
    // A stepwise span is expanded into the sizes stepwiseCandidateSizes picks, each with its own
    // intervals; after a span no further index is asked for.
    for (auto [w, h] : stepwiseCandidateSizes(s.min_width, s.max_width, s.step_width, s.min_height, s.max_height,
                                              s.step_height))
      out.push_back({w, h, intervals(fd, pixelFormat, w, h)});
    break;
  }
  return out;
}

// Link name in the by-id folder for every node it names.
std::map<std::filesystem::path, std::string> byIdNames(const std::filesystem::path& folder) {
  std::map<std::filesystem::path, std::string> out;
  std::error_code ec;
  // A missing folder sets ec and gives an empty iteration, so there are simply no names.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code ignored;
    const auto target = std::filesystem::canonical(entry.path(), ignored);
    // Links that do not resolve are skipped. When two links name the same node, only the first one
    // met is kept.
    if (!ignored) out.emplace(target, entry.path().filename().string());
  }
  return out;
}

}  // namespace

V4l2CameraBackend::V4l2CameraBackend() : V4l2CameraBackend(Options{}) {}
V4l2CameraBackend::V4l2CameraBackend(Options options) : options_(std::move(options)) {}

std::vector<std::filesystem::path> V4l2CameraBackend::videoNodes(const std::filesystem::path& folder) {
  std::vector<std::pair<unsigned long, std::filesystem::path>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // Accepts "video" followed by one to seven characters, so stoul below always fits; the next
    // line requires them all to be digits.
    if (name.rfind("video", 0) != 0 || name.size() == 5 || name.size() > 12) continue;
    const std::string digits = name.substr(5);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    found.emplace_back(std::stoul(digits), entry.path());
  }
  // Numeric order, so video2 comes before video10.
  std::sort(found.begin(), found.end());
  std::vector<std::filesystem::path> out;
  for (auto& [n, path] : found) out.push_back(std::move(path));
  return out;
}

std::optional<V4l2Capabilities> V4l2CameraBackend::queryCapabilities(const std::filesystem::path& node, int* openError) {
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // openError gets errno when the open fails and 0 when it succeeds, even if QUERYCAP fails
    // afterwards.
    if (openError) *openError = errno;
    return std::nullopt;
  }
  if (openError) *openError = 0;
  V4l2Capabilities c;
  c.node = node.string();
  v4l2_capability cap{};
  if (queryIoctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
    ::close(fd);
    return std::nullopt;
  }
  c.driver = fixedText(cap.driver, sizeof cap.driver);
  c.card = fixedText(cap.card, sizeof cap.card);
  c.busInfo = fixedText(cap.bus_info, sizeof cap.bus_info);
  c.capabilities = cap.capabilities;
  c.deviceCaps = cap.device_caps;
  // Only capture nodes get formats and a current format; other nodes keep empty tables.
  if (isV4l2VideoCaptureNode(c)) {
    for (std::uint32_t index = 0; index < 256; ++index) {
      v4l2_fmtdesc d{};
      d.index = index;
      d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      if (queryIoctl(fd, VIDIOC_ENUM_FMT, &d) < 0) break;
      c.formats.push_back({d.pixelformat, fixedText(d.description, sizeof d.description), d.flags, sizes(fd, d.pixelformat)});
    }
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The current format is recorded only when G_FMT succeeds.
    if (queryIoctl(fd, VIDIOC_G_FMT, &fmt) == 0) {
      c.currentPixelFormat = fmt.fmt.pix.pixelformat;
      c.currentWidth = fmt.fmt.pix.width;
      c.currentHeight = fmt.fmt.pix.height;
    }
  }
  ::close(fd);
  return c;
}

std::vector<std::shared_ptr<CameraDevice>> V4l2CameraBackend::discoverCameras() {
  const auto links = byIdNames(options_.byIdFolder);
  std::vector<V4l2Capabilities> tables;
  std::vector<std::pair<CameraDescription, std::filesystem::path>> cameras;
  for (const auto& node : videoNodes(options_.deviceFolder)) {
    auto caps = queryCapabilities(node);
    if (!caps) continue;
    std::error_code ec;
    // The node is made canonical because the by-id map is keyed by canonical link targets.
    if (auto it = links.find(std::filesystem::canonical(node, ec)); !ec && it != links.end()) caps->byIdName = it->second;
    // Nodes that give no description still add their table.
    if (auto d = describeV4l2Camera(*caps)) cameras.emplace_back(std::move(*d), node);
    tables.push_back(std::move(*caps));
  }
  {
    std::lock_guard lock(tablesMutex_);
    // Each discovery replaces the tables as a whole.
    tables_ = std::move(tables);
  }
  // A camera plugged in again may sit on another node, with other formats: a new object then.
  for (const auto& [description, node] : cameras) {
    auto known = std::dynamic_pointer_cast<V4l2Camera>(registry_.find(description.uniqueID));
    // A known camera now on another node, or with other formats, is dropped, so the update below
    // builds a new V4l2Camera for it.
    if (known && (known->node() != node || known->formats() != description.formats)) registry_.remove(description.uniqueID);
  }
  // Objects are matched by unique id; ids the registry does not know yet get a new V4l2Camera for
  // their node.
  return registry_.update(
      cameras, [](const auto& c) { return c.first.uniqueID; },
      [](const auto& c) -> std::shared_ptr<CameraDevice> { return std::make_shared<V4l2Camera>(c.first, c.second); });
}

bool V4l2CameraBackend::probeAccess() {
  bool anyRefused = false;
  for (const auto& node : videoNodes(options_.deviceFolder)) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      // One node that opens is enough.
      return true;
    }
    if (errno == EACCES || errno == EPERM) anyRefused = true;
  }
  // False only when some node refused with EACCES or EPERM and none opened; no nodes at all, or
  // other errors, give true.
  return !anyRefused;
}

std::vector<V4l2Capabilities> V4l2CameraBackend::capabilityTables() const {
  std::lock_guard lock(tablesMutex_);
  // A copy of the tables from the last discovery.
  return tables_;
}

}  // namespace cw
