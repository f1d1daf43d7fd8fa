/*
 * Gives the framework a provider with one device, accepts every client, reports only the
 * manufacturer property and accepts provider property writes without storing anything.
 */
#include "extension/ProviderSource.h"

#include "extension/ExtensionContract.h"
#include "extension/ExtensionLog.h"

namespace cw::extension {

ProviderSource::ProviderSource(ExtensionServices services) {
  provider_ = std::make_shared<vcam::Provider>(*this);
  deviceSource_ = std::make_unique<DeviceSource>(kDeviceName, services);
  // A failed addDevice is only logged: construction still completes, with the device source kept.
  if (vcam::Status s = provider_->addDevice(deviceSource_->device()); s == vcam::Status::ok)
    extensionLog().info("Added cuewright Camera device");
  else
    extensionLog().error("Failed to add device: " + statusDescription(s));
}

bool ProviderSource::connectClient(const vcam::ClientRef&) {
  extensionLog().info("Client connected");
  return true;
}

void ProviderSource::disconnectClient(const vcam::ClientRef&) { extensionLog().info("Client disconnected"); }

vcam::PropertyNames ProviderSource::availableProperties() { return {vcam::kPropertyManufacturer}; }

vcam::PropertyMap ProviderSource::providerProperties(const vcam::PropertyNames& asked) {
  vcam::PropertyMap out;
  // Only the manufacturer is answered; any other asked name is left out of the map rather than
  // reported as an error.
  if (asked.count(vcam::kPropertyManufacturer)) out[vcam::kPropertyManufacturer] = std::string(kManufacturer);
  return out;
}

vcam::Status ProviderSource::setProviderProperties(const vcam::PropertyMap&) { return vcam::Status::ok; }

}  // namespace cw::extension
