/*
 * Finds the recordings folder under an absolute $XDG_CACHE_HOME or else ~/.cache, and prepares it:
 * the parents are created here, and the last folder is left to ensurePrivateFolder.
 */
#include "app/capture/recording/PrivateRecordingFolder.h"

#include <system_error>

#include "platform/foundation/UserRuntimeFolder.h"

namespace cw {

std::filesystem::path privateRecordingFolder(const char* xdgCacheHome, const std::filesystem::path& home) {
  std::filesystem::path cache;
  // A relative or empty variable falls back to the home folder, and with no absolute home either
  // the empty result becomes the "no home folder" text.
  if (xdgCacheHome && xdgCacheHome[0] == '/') {
    cache = xdgCacheHome;
  } else if (home.is_absolute()) {
    cache = home / ".cache";
  } else {
    return {};
  }
  return cache / "cuewright" / "recordings";
}

std::string preparePrivateRecordingFolder(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return "No private folder for recordings (no home folder)";
  std::error_code ec;
  std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return "Cannot create " + folder.parent_path().string() + ": " + ec.message();
  return ensurePrivateFolder(folder);
}

}  // namespace cw
