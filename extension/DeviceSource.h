// DeviceSource: the one device "cuewright Camera" (model "cuewright Virtual Camera",
// transport 'virt') with its output stream "cuewright Camera Stream" and its input stream
// "cuewright Camera Input"; the device and both streams get new identifiers each time it is
// made. The two stream sources hold each other weakly; the device source holds both.
//
//   DeviceSource device(kDeviceName, services);
//   provider->addDevice(device.device());
#pragma once

#include <memory>
#include <string>

#include "extension/ExtensionServices.h"
#include "extension/SinkStream.h"
#include "extension/SourceStream.h"
#include "platform/vcam/Provider.h"

namespace cw::extension {

class DeviceSource final : public vcam::DeviceSource {
 public:
  DeviceSource(const std::string& localizedName, ExtensionServices services);

  vcam::PropertyNames availableProperties() override;
  vcam::PropertyMap deviceProperties(const vcam::PropertyNames& asked) override;
  vcam::Status setDeviceProperties(const vcam::PropertyMap& values) override;

  [[nodiscard]] const std::shared_ptr<vcam::Device>& device() const { return device_; }
  [[nodiscard]] const std::shared_ptr<SourceStream>& streamSource() const { return streamSource_; }
  [[nodiscard]] const std::shared_ptr<SinkStream>& sinkStreamSource() const { return sinkStreamSource_; }

 private:
  std::shared_ptr<vcam::Device> device_;
  std::shared_ptr<SourceStream> streamSource_;
  std::shared_ptr<SinkStream> sinkStreamSource_;
};

}  // namespace cw::extension
