/*
 * Builds one virtual device whose output and input streams are each backed by their own stream
 * source object, links the two sources to each other, and adds both streams to the device, logging
 * each outcome. Property queries report only the transport type and model.
 */
#include "extension/DeviceSource.h"

#include "extension/ExtensionContract.h"
#include "extension/ExtensionLog.h"

namespace cw::extension {

DeviceSource::DeviceSource(const std::string& localizedName, ExtensionServices services) {
  device_ = vcam::Device::make(localizedName, *this);

  streamSource_ = std::make_shared<SourceStream>(services);
  auto output = vcam::Stream::make(kOutputStreamName, vcam::StreamDirection::source, *streamSource_);
  sinkStreamSource_ = std::make_shared<SinkStream>(services);
  auto input = vcam::Stream::make(kInputStreamName, vcam::StreamDirection::sink, *sinkStreamSource_);

  // Runs only once both streams and both sources exist, since each source is handed its own stream
  // and the other source.
  streamSource_->attach(output, sinkStreamSource_);
  sinkStreamSource_->attach(input, streamSource_);

  // A failed addStream is only logged; construction goes on and the device keeps whichever streams
  // were added.
  if (vcam::Status s = device_->addStream(output); s == vcam::Status::ok) extensionLog().info("Added source stream");
  else extensionLog().error("Failed to add source stream: " + statusDescription(s));
  if (vcam::Status s = device_->addStream(input); s == vcam::Status::ok) extensionLog().info("Added sink stream");
  else extensionLog().error("Failed to add sink stream: " + statusDescription(s));
}

vcam::PropertyNames DeviceSource::availableProperties() {
  return {vcam::kPropertyTransportType, vcam::kPropertyModel};
}

vcam::PropertyMap DeviceSource::deviceProperties(const vcam::PropertyNames& asked) {
  vcam::PropertyMap out;
  // Only names present in asked are filled in, so an empty request yields an empty map.
  if (asked.count(vcam::kPropertyTransportType)) out[vcam::kPropertyTransportType] = kTransportTypeVirtual;
  if (asked.count(vcam::kPropertyModel)) out[vcam::kPropertyModel] = std::string(kDeviceModel);
  return out;
}

// Every value is accepted and ignored; the result is always ok.
vcam::Status DeviceSource::setDeviceProperties(const vcam::PropertyMap&) { return vcam::Status::ok; }

}  // namespace cw::extension
