// ProviderSource: the camera extension's provider (manufacturer "cuewright") with its one
// device. Accepts every client and logs each arrival and departure.
//
//   ProviderSource source(services);           // logs "Added cuewright Camera device"
//   auto service = vcam::ProviderService::start(source.provider(), std::move(listener), queue, id);
#pragma once

#include <memory>

#include "extension/DeviceSource.h"
#include "extension/ExtensionServices.h"
#include "platform/vcam/Provider.h"

namespace cw::extension {

class ProviderSource final : public vcam::ProviderSource {
 public:
  explicit ProviderSource(ExtensionServices services);

  bool connectClient(const vcam::ClientRef& client) override;
  void disconnectClient(const vcam::ClientRef& client) override;
  vcam::PropertyNames availableProperties() override;
  vcam::PropertyMap providerProperties(const vcam::PropertyNames& asked) override;
  vcam::Status setProviderProperties(const vcam::PropertyMap& values) override;

  [[nodiscard]] const std::shared_ptr<vcam::Provider>& provider() const { return provider_; }
  [[nodiscard]] DeviceSource& deviceSource() const { return *deviceSource_; }

 private:
  std::shared_ptr<vcam::Provider> provider_;
  std::unique_ptr<DeviceSource> deviceSource_;
};

}  // namespace cw::extension
