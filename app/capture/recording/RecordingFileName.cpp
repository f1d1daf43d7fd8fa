#include "app/capture/recording/RecordingFileName.h"

#include <cstdio>
#include <system_error>

namespace cw {

namespace {

constexpr int kMaxSuffix = 100000;

bool takenInAny(const std::string& name, std::initializer_list<std::filesystem::path> folders) {
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    std::error_code ec;
    if (std::filesystem::symlink_status(folder / name, ec).type() != std::filesystem::file_type::not_found)
      return true;
  }
  return false;
}

}  // namespace

std::string recordingFileName(const std::tm& t) {
  // Printed by hand, not through the locale: the name is the same everywhere.
  char buf[64];
  std::snprintf(buf, sizeof buf, "cuewright_%04d-%02d-%02d_%02d-%02d-%02d.mov", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string recordingFileName(std::chrono::system_clock::time_point when) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&tt, &local);
  return recordingFileName(local);
}

std::string uniqueRecordingFileName(const std::string& name, std::initializer_list<std::filesystem::path> folders) {
  if (!takenInAny(name, folders)) return name;
  const std::filesystem::path p(name);
  const std::string stem = p.stem().string();
  const std::string ext = p.extension().string();
  for (int n = 2; n < kMaxSuffix; ++n) {
    std::string candidate = stem + "_" + std::to_string(n) + ext;
    if (!takenInAny(candidate, folders)) return candidate;
  }
  return stem + "_" + std::to_string(kMaxSuffix) + ext;  // the exclusive create then reports it
}

}  // namespace cw
