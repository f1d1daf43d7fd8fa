/*
 * Probes a fixed list of places relative to the application's executable and returns the first
 * regular, executable file. stat follows symbolic links, so a link to such a file counts too.
 */
#include "app/capture/virtualcamera/ExtensionLocation.h"

#include <sys/stat.h>
#include <unistd.h>

namespace cw {

std::optional<std::filesystem::path> locateBesideApp(const std::filesystem::path& appExecutable, const std::string& name) {
  // An empty appExecutable, as currentExecutable gives on error, makes every candidate relative to
  // the working directory.
  const std::filesystem::path dir = appExecutable.parent_path();
  const std::filesystem::path candidates[] = {
      dir.parent_path() / "libexec" / "cuewright" / name,
      dir / name,
      dir.parent_path() / "extension" / name,
      dir.parent_path() / "tools" / name,
  };
  for (const auto& c : candidates) {
    struct stat st {};
    if (::stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(c.c_str(), X_OK) == 0) return c;
  }
  return std::nullopt;
}

std::filesystem::path currentExecutable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

}  // namespace cw
