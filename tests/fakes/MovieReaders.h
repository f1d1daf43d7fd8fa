// What independent readers make of a movie file, as a user's tools would: ffprobe's report,
// what ffmpeg says decoding it whole, and GStreamer playing it (playbin with fake sinks) and
// decoding its pictures. Every run is bounded in time. Test thread only.
//
//   nlohmann::json info = test::probeMovie(file);
//   EXPECT_EQ(test::decodingErrors(file), "");
//   EXPECT_EQ(test::gstreamerPlays(file), "");
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/ToolOutput.h"

namespace cw::test {

// ffprobe's format and streams (with counted frames); discarded when it fails.
inline nlohmann::json probeMovie(const std::filesystem::path& file) {
  const ToolResult r = runTool({"ffprobe", "-v", "error", "-show_format", "-show_streams", "-count_frames", "-of",
                                "json", file.string()});
  if (r.status != 0) return nlohmann::json::value_t::discarded;
  return nlohmann::json::parse(r.out, nullptr, false);
}

inline const nlohmann::json* movieStream(const nlohmann::json& info, const std::string& type) {
  if (!info.is_object() || !info.contains("streams")) return nullptr;
  for (const auto& s : info["streams"])
    if (s.value("codec_type", "") == type) return &s;
  return nullptr;
}

// What ffmpeg reports decoding the whole file; empty when clean. The frames keep the camera's
// own times (a loaded machine delivers them unevenly): no output rate or time base is forced
// on them, where two close frames would fall on one tick.
inline std::string decodingErrors(const std::filesystem::path& file) {
  const ToolResult r = runTool({"ffmpeg", "-v", "error", "-i", file.string(), "-fps_mode", "passthrough",
                                "-enc_time_base", "-1", "-f", "null", "-"});
  return r.status == 0 ? r.err : "ffmpeg failed: " + r.err;
}

// GStreamer with the QuickTime demuxer and the FFmpeg decoders is there to ask.
inline bool haveGStreamer() {
  return runTool({"gst-inspect-1.0", "qtdemux"}, 30).status == 0 &&
         runTool({"gst-inspect-1.0", "avdec_h264"}, 30).status == 0 &&
         runTool({"gst-inspect-1.0", "playbin"}, 30).status == 0;
}

// Empty when playbin plays the file to its end with fake sinks; else what it said.
inline std::string gstreamerPlays(const std::filesystem::path& file) {
  const ToolResult r = runTool({"gst-launch-1.0", "playbin", "uri=file://" + std::filesystem::absolute(file).string(),
                                "video-sink=fakesink", "audio-sink=fakesink"},
                               60);
  const bool ended = r.out.find("Got EOS") != std::string::npos;
  const bool erred = r.out.find("ERROR") != std::string::npos || r.err.find("ERROR") != std::string::npos;
  if (r.status == 0 && ended && !erred) return "";
  return "gst-launch-1.0 status " + std::to_string(r.status) + ": " + r.out + r.err;
}

// The pictures GStreamer decodes from the file's first video track, of `width` x `height`.
inline std::optional<std::size_t> gstreamerVideoFrames(const std::filesystem::path& file, int width, int height) {
  ScratchFolder scratch("cw-gst-frames");
  const std::filesystem::path raw = scratch.path() / "frames.gray";
  const ToolResult r = runTool({"gst-launch-1.0", "-q", "filesrc", "location=" + file.string(), "!", "qtdemux",
                                "name=d", "d.video_0", "!", "queue", "!", "decodebin", "!", "videoconvert", "!",
                                "video/x-raw,format=GRAY8", "!", "filesink", "location=" + raw.string()},
                               60);
  std::error_code ec;
  const auto size = std::filesystem::file_size(raw, ec);
  const std::size_t frame = std::size_t(width) * std::size_t(height);
  if (r.status != 0 || ec || frame == 0 || size % frame != 0) return std::nullopt;
  return size / frame;
}

}  // namespace cw::test
