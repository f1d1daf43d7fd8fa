// StreamingMarker: a file in the runtime folder's vcam/ that exists while readers read the
// camera (from the started notification to the stopped one). When the extension ends without
// posting "stopped" (killed, crashed), whoever watches it (the service unit's stop step, or
// the supervisor of the direct back-end) finds the file and posts "stopped" for it, so the
// application does not keep its camera on for good.
//
//   StreamingMarker marker(vcamFolder / "com.orbelfin.cuewright.CameraExtension.streaming");
//   marker.set(true);
//   StreamingMarker::postStoppedIfLeft(markerPath, notifyFolder);   // after the extension ended
#pragma once

#include <filesystem>

namespace cw::extension {

class StreamingMarker {
 public:
  explicit StreamingMarker(std::filesystem::path path) : path_(std::move(path)) {}
  void set(bool streaming) const;
  [[nodiscard]] bool isSet() const;
  // Posts "com.cuewright.streamStopped" and removes the file when it is there; true if it was.
  static bool postStoppedIfLeft(const std::filesystem::path& marker, const std::filesystem::path& notifyFolder);

 private:
  std::filesystem::path path_;
};

}  // namespace cw::extension
