/*
 * Marks streaming by a file's existence and lets a watcher clear a leftover marker and post the
 * stopped notification.
 */
#include "extension/StreamingMarker.h"

#include <fcntl.h>
#include <unistd.h>

#include "extension/ExtensionContract.h"
#include "platform/vcam/CrossProcessNotifications.h"

namespace cw::extension {

void StreamingMarker::set(bool streaming) const {
  if (streaming) {
    // Only the file's existence matters, so it is closed at once; O_NOFOLLOW refuses a symbolic
    // link at the path.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
  } else {
    ::unlink(path_.c_str());
  }
}

bool StreamingMarker::isSet() const { return ::access(path_.c_str(), F_OK) == 0; }

bool StreamingMarker::postStoppedIfLeft(const std::filesystem::path& marker, const std::filesystem::path& notifyFolder) {
  // Removing first means only a caller whose unlink succeeds posts, so two watchers post the
  // notification at most once.
  if (::unlink(marker.c_str()) != 0) return false;
  vcam::NotificationPoster(notifyFolder).post(kStreamStoppedName);
  return true;
}

}  // namespace cw::extension
