/*
 * Lists the virtual camera's devices without blocking callers on a slow provider. A worker thread
 * owns the provider queries. devices() hands it a numbered question under the mutex and waits
 * briefly for the answer; run() answers every question outstanding when a pass starts. The latest
 * list is kept for callers whose wait expires.
 */
#include "app/capture/virtualcamera/VirtualCameraDeviceSource.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/vcam/ProviderConnection.h"

namespace cw {

VirtualCameraDeviceSource::VirtualCameraDeviceSource(std::filesystem::path providersFolder,
                                                     std::chrono::milliseconds answerWait)
    : folder_(std::move(providersFolder)), answerWait_(answerWait), thread_([this] { run(); }) {}

VirtualCameraDeviceSource::~VirtualCameraDeviceSource() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the lock so the worker cannot miss the wakeup. join waits for a pass
    // in progress to end.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::vector<CaptureDevice> VirtualCameraDeviceSource::ask(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> sockets;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    struct stat st {};
    // lstat rejects symbolic links and anything that is not a socket, even when its name ends in
    // .sock.
    if (entry.path().extension() == ".sock" && ::lstat(entry.path().c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      sockets.push_back(entry.path());
  }
  // Sorted so the device order does not depend on directory order.
  std::sort(sockets.begin(), sockets.end());
  std::vector<CaptureDevice> out;
  for (const auto& path : sockets) {
    auto conn = vcam::ProviderConnection::open(path, "cuewright");
    if (!conn) continue;
    std::vector<vcam::DeviceDescription> list;
    if (conn->listDevices(list) == vcam::Status::ok) {
      // The id joins the prefix, the provider's identifier and the device name, for example
      // "cuewright-vcam:" + id + ":" + name.
      for (const auto& d : list) out.push_back({kIDPrefix + conn->providerIdentifier() + ":" + d.name, d.name, CaptureDeviceKind::externalCamera});
    }
    conn->close();
  }
  return out;
}

std::vector<CaptureDevice> VirtualCameraDeviceSource::devices() const {
  std::unique_lock lock(mutex_);
  // Questions are numbered. Suppose asked_ is 3 and a pass that began at 2 is running; this caller
  // takes 4 and waits for the next pass, not the running one.
  const std::uint64_t mine = ++asked_;
  changed_.notify_all();
  changed_.wait_for(lock, answerWait_, [&] { return answered_ >= mine || stopping_; });
  // On timeout this returns the previous list, which is empty before the first pass ends.
  return last_;
}

void VirtualCameraDeviceSource::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || asked_ > answered_; });
    if (stopping_) return;
    // Every question asked before this pass began is answered by it.
    const std::uint64_t upTo = asked_;
    // The lock is released during the query so callers can keep asking; questions asked now get
    // the next pass.
    lock.unlock();
    std::vector<CaptureDevice> found = ask(folder_);
    lock.lock();
    last_ = std::move(found);
    answered_ = upTo;
    changed_.notify_all();
  }
}

std::vector<std::string> VirtualCameraDeviceSource::deviceNames() const {
  std::vector<std::string> names;
  for (const auto& d : devices()) names.push_back(d.localizedName);
  return names;
}

std::vector<FrameRateRange> VirtualCameraDeviceSource::frameRateRanges(const std::string& uniqueID) const {
  // rfind from 0 tests for the prefix; any other id has no ranges here.
  if (uniqueID.rfind(kIDPrefix, 0) != 0) return {};
  return {{kFrameRate, kFrameRate}};
}

}  // namespace cw
