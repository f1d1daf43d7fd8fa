/*
 * Keeps the recording save folder on a plain file system. A chosen folder is stored as the bytes
 * of its absolute path in preferences, and the key is removed when the default is chosen. At
 * start, the stored path is resolved and the default is used when it fails. The last folder stored
 * or resolved is remembered as the folder the picker opens at. Writability is proven by creating
 * and deleting an exclusively created temporary file inside the folder. Opening the folder and
 * revealing a file are handed to the file browser, and each is done only when the path exists.
 */
#include "app/capture/recording/FileSystemSaveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/foundation/Preferences.h"

namespace cw {

namespace {

// Bounds the retries that a name collision causes; other errors end the test at once.
constexpr int kWriteTestAttempts = 16;

std::string randomSuffix() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::string s(12, '0');
  // Each of the 12 characters is one of 36 digits and lowercase letters, picked by taking a
  // random_device value modulo 36.
  for (char& c : s) c = kDigits[device() % (sizeof kDigits - 1)];
  return s;
}

// An existing folder, links followed.
bool isFolder(const std::filesystem::path& p) {
  std::error_code ec;
  // The error_code form turns any failure to stat into "not a folder" instead of throwing.
  return std::filesystem::is_directory(p, ec);
}

}  // namespace

FileSystemSaveFolder::FileSystemSaveFolder(Services s)
    : prefs_(s.preferences),
      picker_(s.picker),
      browser_(s.browser),
      home_(std::move(s.home)),
      defaultFolder_(std::move(s.defaultFolder)) {}

std::filesystem::path FileSystemSaveFolder::initialSaveDirectory() {
  // Also sets current_, the folder the picker opens at when it is not asked to create one.
  current_ = resolveStoredSaveDirectory().value_or(defaultFolder_);
  return current_;
}

bool FileSystemSaveFolder::hasStoredChoice() const {
  const auto value = prefs_.object(kBookmarkKey);
  // True for any stored data value, even one that resolveStoredSaveDirectory would reject.
  return value && value->as<PrefValue::Data>();
}

std::optional<std::filesystem::path> FileSystemSaveFolder::resolveStoredSaveDirectory() const {
  const auto value = prefs_.object(kBookmarkKey);
  const auto* data = value ? value->as<PrefValue::Data>() : nullptr;
  if (!data || data->bytes.empty()) return std::nullopt;
  const std::string text(data->bytes.begin(), data->bytes.end());
  // Empty data was rejected above, so front() is valid here. Paths with embedded NUL bytes or
  // without a leading slash are refused.
  if (text.find('\0') != std::string::npos || text.front() != '/') return std::nullopt;
  // Like a bookmark, it resolves only while the folder is there.
  if (!isFolder(text)) return std::nullopt;
  return std::filesystem::path(text).lexically_normal();
}

void FileSystemSaveFolder::storeSaveDirectory(const std::filesystem::path& folder) {
  current_ = folder;
  // Storing the default removes the key, so the key is absent exactly when the default is in use.
  // The normalized comparison also catches spellings such as "/a/./b" for "/a/b".
  if (folder == defaultFolder_ || folder.lexically_normal() == defaultFolder_.lexically_normal()) {
    prefs_.remove(kBookmarkKey);
  } else if (folder.is_absolute()) {
    const std::string text = folder.lexically_normal().string();
    prefs_.set(kBookmarkKey, PrefValue(PrefValue::Data{{text.begin(), text.end()}}));
  }
}

bool FileSystemSaveFolder::testSaveDirectory(const std::filesystem::path& folder) {
  // An empty path arises when the default folder could not be derived from an unknown home.
  if (folder.empty()) {
    log_.error("Failed to create save directory: no folder (the home folder is unknown)");
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !isFolder(folder)) {
    // ENOTDIR covers a creation that reported no error although the path is not a directory, such
    // as an existing file of that name.
    const std::string why = ec ? ec.message() : std::string(std::strerror(ENOTDIR));
    log_.error("Failed to create save directory: " + why);
    return false;
  }
  // Creating and removing relative to this descriptor keeps both steps in the same directory, even
  // if the path is replaced meanwhile.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    log_.error(std::string("Save directory not writable: ") + std::strerror(errno));
    return false;
  }
  // A fresh name, created exclusively: whatever lies in the folder under a known name, a
  // planted link included, is never opened.
  std::string name;
  int fd = -1;
  int err = 0;
  for (int i = 0; i < kWriteTestAttempts && fd < 0; ++i) {
    name = std::string(kWriteTestPrefix) + "-" + randomSuffix();
    fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // errno is read at once, before later calls can overwrite it, so the log reports the failing
    // call's error.
    err = errno;
    if (fd < 0 && err != EEXIST) break;
  }
  bool ok = fd >= 0;
  if (!ok) {
    log_.error(std::string("Save directory not writable: ") + std::strerror(err));
  } else {
    ::close(fd);
    // A test file that cannot be removed also counts as not writable.
    if (::unlinkat(dir, name.c_str(), 0) != 0) {
      log_.error(std::string("Save directory not writable: ") + std::strerror(errno));
      ok = false;
    }
  }
  ::close(dir);
  return ok;
}

std::optional<std::filesystem::path> FileSystemSaveFolder::chooseSaveDirectory(bool needsFolderCreation) {
  FolderPickerRequest request;
  request.prompt = kPrompt;
  request.canCreateFolders = true;
  if (needsFolderCreation) {
    request.message = kCreateFolderMessage;
    // Starts in the default folder's parent, only if that parent exists; otherwise the dialog
    // picks its own start.
    const std::filesystem::path videos = defaultFolder_.parent_path();
    if (!videos.empty() && isFolder(videos)) request.startFolder = videos;
  } else {
    request.message = kSelectFolderMessage;
    request.startFolder = current_;
  }
  std::optional<std::filesystem::path> chosen = picker_.chooseFolder(request);
  // A cancelled or empty choice stores nothing and leaves current_ as it was.
  if (!chosen || chosen->empty()) return std::nullopt;
  storeSaveDirectory(*chosen);
  return chosen;
}

void FileSystemSaveFolder::openSaveDirectory(const std::filesystem::path& folder) {
  // A missing folder is silently not opened.
  if (isFolder(folder)) browser_.openFolder(folder);
}

void FileSystemSaveFolder::revealLastRecording(const std::optional<std::filesystem::path>& file) {
  if (!file) return;
  std::error_code ec;
  // A missing file, or one that cannot be checked, is silently not revealed.
  if (!std::filesystem::exists(*file, ec)) return;
  browser_.revealFile(*file);
}

}  // namespace cw
