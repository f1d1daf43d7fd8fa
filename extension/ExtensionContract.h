// ExtensionContract: the extension's side of the virtual-camera contract: its identifier,
// the names of its provider, device and streams, the one stream format and the two
// notifications. The application keeps its own copy of what it relies on; a test checks
// that the two agree.
#pragma once

#include <cstdint>

namespace cw::extension {

inline constexpr const char* kExtensionIdentifier = "com.orbelfin.cuewright.CameraExtension";
inline constexpr const char* kLogSubsystem = "com.orbelfin.cuewright.CameraExtension";
inline constexpr const char* kLogCategory = "Provider";

inline constexpr const char* kManufacturer = "cuewright";
inline constexpr const char* kDeviceName = "cuewright Camera";
inline constexpr const char* kDeviceModel = "cuewright Virtual Camera";
inline constexpr std::int64_t kTransportTypeVirtual = 0x76697274;  // 'virt'
inline constexpr const char* kOutputStreamName = "cuewright Camera Stream";
inline constexpr const char* kInputStreamName = "cuewright Camera Input";

inline constexpr const char* kCodecBGRA = "BGRA";
inline constexpr std::int32_t kFrameWidth = 1280;
inline constexpr std::int32_t kFrameHeight = 720;
inline constexpr std::int64_t kFrameDurationValue = 1;       // 1/30 s
inline constexpr std::int32_t kFrameDurationTimescale = 30;

inline constexpr const char* kStreamStartedName = "com.cuewright.streamStarted";
inline constexpr const char* kStreamStoppedName = "com.cuewright.streamStopped";

inline constexpr const char* kFrameTimerLabel = "com.cuewright.frameTimer";
// A failed consume is asked again after this long (ns): 0.033 s.
inline constexpr std::int64_t kConsumeRetryNs = 33'000'000;

}  // namespace cw::extension
