// LoopbackCameraDevice: whether this machine has the v4l2loopback device through which programs
// that only read V4L2 devices (browsers, video-call programs) see the virtual camera: a video
// device named "cuewright Camera", which only an administrator can make. Read from sysfs; no
// device is opened.
//
//   if (!loopbackCameraExists()) showHowToMakeIt();
//
// Any thread; never blocks on another process.
#pragma once

#include <filesystem>

namespace cw {

inline constexpr const char* kLoopbackCameraName = "cuewright Camera";
inline constexpr const char* kVideoDevicesFolder = "/sys/class/video4linux";

// A device in `folder` (sysfs's video4linux class) whose name is "cuewright Camera".
[[nodiscard]] bool loopbackCameraExists(const std::filesystem::path& folder = kVideoDevicesFolder);

}  // namespace cw
