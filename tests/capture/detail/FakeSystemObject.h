// A virtual-camera system object in memory: devices and streams with names, statuses a test
// can make fail, and buffer queues that record what was enqueued and let the test say when
// the extension took a buffer (the altered callback).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcam/SystemObject.h"

namespace cw::test {

// A queue for one stream. enqueue records each buffer with its host time. When enqueueStatus is
// set to a failure, it records nothing and returns that status. count reports 0 whatever was
// enqueued.
class FakeBufferQueue final : public vcam::BufferQueue {
 public:
  vcam::Status enqueueStatus = vcam::Status::ok;
  std::vector<std::pair<PixelBufferRef, std::int64_t>> enqueued;
  // Set through setAltered, which copyBufferQueue calls; take() runs it.
  Altered altered;

  vcam::Status enqueue(const PixelBufferRef& buffer, std::int64_t hostTime) override {
    if (enqueueStatus != vcam::Status::ok) return enqueueStatus;
    enqueued.emplace_back(buffer, hostTime);
    return vcam::Status::ok;
  }
  [[nodiscard]] std::size_t count() const override { return 0; }
  void setAltered(Altered a) override { altered = std::move(a); }
  // The extension took the buffer in flight.
  void take() {
    // Does nothing until a callback has been set.
    if (altered) altered();
  }
};

// Each query answers from objects and deviceList. It returns the matching status field instead
// when a test sets that field to a failure.
class FakeSystemObject final : public vcam::SystemObject {
 public:
  struct Object {
    std::optional<std::string> name;  // none: the name cannot be read
    std::vector<vcam::ObjectID> streams;
  };
  std::map<vcam::ObjectID, Object> objects;
  std::vector<vcam::ObjectID> deviceList;
  // Status fields default to ok; setting one makes only its own call fail.
  vcam::Status devicesSizeStatus = vcam::Status::ok;
  vcam::Status devicesStatus = vcam::Status::ok;
  vcam::Status copyStatus = vcam::Status::ok;
  vcam::Status startStatus = vcam::Status::ok;
  bool streamsReadable = true;
  // Made lazily per stream by queue() and shared, so the test and the code under test hold the
  // same queue.
  std::map<vcam::ObjectID, std::shared_ptr<FakeBufferQueue>> queues;

  int discoveryPasses = 0;  // each pass begins by allowing screen-capture devices
  // Runs inside each pass, so a test can change devices between passes.
  std::function<void()> onPass;
  int copies = 0;
  std::vector<std::pair<vcam::ObjectID, vcam::ObjectID>> starts;
  std::vector<vcam::ObjectID> closed;

  // The extension's device "cuewright Camera" (id 10) with its output (11) and input (12) streams.
  void addExtension(vcam::ObjectID device = 10) {
    // The streams take the two ids after the device, so the default 10 gives 11 and 12. Device ids
    // less than 3 apart would overwrite each other's entries.
    objects[device] = {"cuewright Camera", {device + 1, device + 2}};
    objects[device + 1] = {"cuewright Camera Stream", {}};
    objects[device + 2] = {"cuewright Camera Input", {}};
    // Only the device is listed; its streams are reached through the device's stream list.
    deviceList.push_back(device);
  }
  void addDevice(vcam::ObjectID id, std::optional<std::string> name, std::vector<vcam::ObjectID> streams = {}) {
    objects[id] = {std::move(name), std::move(streams)};
    deviceList.push_back(id);
  }
  std::shared_ptr<FakeBufferQueue> queue(vcam::ObjectID stream) {
    auto& q = queues[stream];
    if (!q) q = std::make_shared<FakeBufferQueue>();
    return q;
  }

  vcam::Status setAllowScreenCaptureDevices(std::uint32_t) override {
    ++discoveryPasses;
    if (onPass) onPass();
    return vcam::Status::ok;
  }
  vcam::Status devicesSize(std::uint32_t& bytes) override {
    // Four bytes per id, so 3 devices report 12 bytes; the size is written even when
    // devicesSizeStatus is a failure.
    bytes = static_cast<std::uint32_t>(deviceList.size() * 4);
    return devicesSizeStatus;
  }
  vcam::Status devices(std::uint32_t bytes, std::vector<vcam::ObjectID>& out) override {
    if (devicesStatus != vcam::Status::ok) return devicesStatus;
    // Copies at most bytes/4 ids, so a size read before more devices were added still limits the
    // result; for example, 8 bytes with 3 listed devices yields the first 2.
    out.assign(deviceList.begin(), deviceList.begin() + std::min<std::size_t>(bytes / 4, deviceList.size()));
    return vcam::Status::ok;
  }
  vcam::Status name(vcam::ObjectID object, std::string& out) override {
    auto it = objects.find(object);
    // An unknown id and a device added without a name both read as unknownProperty.
    if (it == objects.end() || !it->second.name) return vcam::Status::unknownProperty;
    out = *it->second.name;
    return vcam::Status::ok;
  }
  vcam::Status streamsSize(vcam::ObjectID device, std::uint32_t& bytes) override {
    // With streamsReadable false, every device fails here; otherwise the size is 4 bytes per
    // stream.
    if (!streamsReadable || !objects.count(device)) return vcam::Status::badObject;
    bytes = static_cast<std::uint32_t>(objects[device].streams.size() * 4);
    return vcam::Status::ok;
  }
  vcam::Status streams(vcam::ObjectID device, std::uint32_t, std::vector<vcam::ObjectID>& out) override {
    if (!streamsReadable || !objects.count(device)) return vcam::Status::badObject;
    // The byte count is ignored and the whole list is returned.
    out = objects[device].streams;
    return vcam::Status::ok;
  }
  vcam::Status copyBufferQueue(vcam::ObjectID stream, vcam::BufferQueue::Altered altered,
                               std::shared_ptr<vcam::BufferQueue>& out) override {
    // Counted before the status check, so failed copies are counted too.
    ++copies;
    if (copyStatus != vcam::Status::ok) return copyStatus;
    auto q = queue(stream);
    // Because the queue is shared, a later copy of the same stream replaces the earlier altered
    // callback.
    q->setAltered(std::move(altered));
    out = q;
    return vcam::Status::ok;
  }
  vcam::Status startStream(vcam::ObjectID device, vcam::ObjectID stream) override {
    // Recorded before the status is returned, so failing starts appear too.
    starts.emplace_back(device, stream);
    return startStatus;
  }
  vcam::Status closeConnection(vcam::ObjectID stream) override {
    closed.push_back(stream);
    return vcam::Status::ok;
  }
};

}  // namespace cw::test
