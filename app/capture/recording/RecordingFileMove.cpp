#include "app/capture/recording/RecordingFileMove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "platform/foundation/FileIO.h"

namespace cw {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

std::string errorText(int err) { return std::strerror(err); }

// What a new file in the save folder gets: 0666 less the umask. Private while the umask
// cannot be read.
mode_t savedFileMode() {
  const std::optional<mode_t> mask = processUmask();
  return mask ? (0666 & ~*mask) : 0600;
}

// Closes on scope exit.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

std::string hiddenName(const std::string& name) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::string suffix(10, '0');
  for (char& c : suffix) c = kDigits[device() % (sizeof kDigits - 1)];
  return "." + name + ".partial-" + suffix;
}

// Copies, syncs and renames into place; errno-style code, 0 on success.
int copyAcross(const std::filesystem::path& file, int dir, const std::string& name, mode_t mode) {
  Fd in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return errno;
  struct stat st{};
  if (::fstat(in.fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;

  std::string hidden;
  int out = -1;
  for (int i = 0; i < 8 && out < 0; ++i) {
    hidden = hiddenName(name);
    out = ::openat(dir, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) return errno;
  }
  if (out < 0) return EEXIST;
  Fd outFd(out);
  int err = 0;
  std::vector<char> buffer(kCopyChunk);
  off_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    if (!writeAll(out, std::string_view(buffer.data(), std::size_t(n)))) {
      err = errno;
      break;
    }
    copied += n;
  }
  if (!err && copied != st.st_size) err = EIO;  // the source changed under us
  // Private while it is copied, then as any new file there, just before it takes its name.
  if (!err && ::fchmod(out, mode) != 0) err = errno;
  if (!err && ::fsync(out) != 0) err = errno;
  if (!err) {
    const int closed = ::close(outFd.fd);
    outFd.fd = -1;
    if (closed != 0) err = errno;
  }
  if (!err && ::renameat(dir, hidden.c_str(), dir, name.c_str()) != 0) err = errno;
  if (err) {
    ::unlinkat(dir, hidden.c_str(), 0);
    return err;
  }
  return 0;
}

}  // namespace

RecordingMove moveRecordingIntoFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
  RecordingMove m;
  const std::string name = file.filename().string();
  m.destination = folder / name;
  if (name.empty() || name == "." || name == "..") {
    m.error = errorText(EINVAL);
    return m;
  }
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) {
    m.error = errorText(errno);
    return m;
  }
  const mode_t mode = savedFileMode();
  // On one file system: the mode first, on the file itself (never through a link), while it
  // still lies in the private folder; then it appears under its name with that mode.
  Fd source(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (source.fd < 0) {
    m.error = errorText(errno);
    return m;
  }
  struct stat st{};
  if (::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    m.error = errorText(EINVAL);
    return m;
  }
  const mode_t privateMode = st.st_mode & 07777;
  if (::fchmod(source.fd, mode) != 0) {
    m.error = errorText(errno);
    return m;
  }
  if (::rename(file.c_str(), m.destination.c_str()) == 0) {
    ::fsync(dir.fd);  // the new name on disk
    m.moved = true;
    return m;
  }
  const int renameError = errno;
  // Still in the private folder: private again.
  ::fchmod(source.fd, privateMode);
  if (renameError != EXDEV) {
    m.error = errorText(renameError);
    return m;
  }
  if (const int err = copyAcross(file, dir.fd, name, mode)) {
    m.error = errorText(err);
    return m;
  }
  ::fsync(dir.fd);
  // The copy is complete and on disk: only now the original goes.
  ::unlink(file.c_str());
  m.moved = true;
  return m;
}

}  // namespace cw
