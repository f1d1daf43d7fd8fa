/*
 * Writes a whole buffer to a descriptor, retrying after interrupts and short writes. It also reads
 * the process umask from the kernel's status file.
 */
#include "platform/foundation/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace cw {

bool writeAll(int fd, std::string_view data) {
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves on by the bytes taken; the loop then writes the rest.
    off += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<mode_t> processUmask() {
  // "e" opens it close-on-exec in glibc.
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (!status) return std::nullopt;
  std::optional<mode_t> mask;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    unsigned value = 0;
    // The field is octal: "Umask:\t0022" gives 18. Values above 0777 are rejected.
    if (std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &value) == 1 && value <= 0777) {
      mask = static_cast<mode_t>(value);
      break;
    }
  }
  std::fclose(status);
  return mask;
}

}  // namespace cw
