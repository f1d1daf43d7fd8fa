// Names of recording files: "cuewright_" + the local time as yyyy-MM-dd_HH-mm-ss + ".mov",
// always with ASCII digits whatever the user's locale, and made unique with "_2", "_3", ...
// The file is reserved by creating it, empty, exclusively in the private folder, so two
// recordings started in the same second, in one process or two, never share a name; a name
// the save folder already holds is passed over too, so both are kept there.
//
//   ReservedRecordingFile f = reserveRecordingFile(privateFolder, recordingFileName(now), saveFolder);
//   if (!f.error.empty()) show(f.error); else recorder.arm(f.path, ...);
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

namespace cw {

// From broken-down local time. Any thread; pure.
[[nodiscard]] std::string recordingFileName(const std::tm& local);
// From a clock reading, in the local time zone. Any thread; reads the zone.
[[nodiscard]] std::string recordingFileName(std::chrono::system_clock::time_point when);

struct ReservedRecordingFile {
  std::filesystem::path path;  // the empty file made, when `error` is empty
  std::string error;           // why none could be made
};

// Creates `name`, else the first free "<stem>_N<ext>" with N from 2, in `folder`: empty, mode
// 0600, exclusively and never through a link. A name that `alsoAvoid` holds an entry of (a
// dangling link counts) is passed over. Any thread; blocks on the file system.
[[nodiscard]] ReservedRecordingFile reserveRecordingFile(const std::filesystem::path& folder, const std::string& name,
                                                         const std::filesystem::path& alsoAvoid);

}  // namespace cw
