// Names of recording files: "cuewright_" + the local time as yyyy-MM-dd_HH-mm-ss + ".mov",
// always with ASCII digits whatever the user's locale, and made unique with "_2", "_3", ...
// when that name is taken in any of the given folders, so two recordings within one second
// are both kept.
//
//   std::string name = uniqueRecordingFileName(recordingFileName(now), {privateFolder, saveFolder});
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace cw {

// From broken-down local time. Any thread; pure.
[[nodiscard]] std::string recordingFileName(const std::tm& local);
// From a clock reading, in the local time zone. Any thread; reads the zone.
[[nodiscard]] std::string recordingFileName(std::chrono::system_clock::time_point when);

// `name` itself when no folder holds an entry of that name (a dangling link counts), else
// the first free "<stem>_N<ext>" with N from 2. Any thread; blocks on the file system.
[[nodiscard]] std::string uniqueRecordingFileName(const std::string& name,
                                                  std::initializer_list<std::filesystem::path> folders);

}  // namespace cw
