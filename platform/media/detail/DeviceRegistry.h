// DeviceRegistry: the devices of the last discovery by unique id, keeping the object of a device
// seen before so that a running session and a new listing share it. Any thread.
//
//   registry.update(found, [](auto& desc) { return std::make_shared<Camera>(desc); });
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cw::detail {

template <class Device>
class DeviceRegistry {
 public:
  // Replaces the listing with `found` (ids in order, each with a maker for a new object); a
  // known id keeps its object. Returns the listing.
  template <class Item, class Id, class Make>
  std::vector<std::shared_ptr<Device>> update(const std::vector<Item>& found, Id id, Make make) {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::shared_ptr<Device>> next;
    std::vector<std::shared_ptr<Device>> listing;
    for (const Item& item : found) {
      const std::string key = id(item);
      if (next.count(key)) continue;  // one object per id
      auto known = devices_.find(key);
      std::shared_ptr<Device> device = known != devices_.end() ? known->second : make(item);
      if (!device) continue;
      next[key] = device;
      listing.push_back(device);
    }
    devices_ = std::move(next);
    return listing;
  }

  [[nodiscard]] std::shared_ptr<Device> find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : it->second;
  }

  void remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    devices_.erase(id);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Device>> devices_;
};

}  // namespace cw::detail
