/*
 * Consumes the application's buffers for the input stream one request at a time and hands each to
 * the output stream's source. authorizedToStartStream records the client, startStream turns
 * consumption on and issues the first request, and each completion issues the next while both
 * flags hold. stopStream clears the flags and the client, so completions and retries that arrive
 * later end the chain.
 */
#include "extension/SinkStream.h"

#include "extension/ExtensionContract.h"
#include "extension/ExtensionLog.h"
#include "extension/SourceStream.h"
#include "extension/StreamFormats.h"

namespace cw::extension {

std::vector<vcam::StreamFormat> SinkStream::formats() { return makeFormats(); }
vcam::PropertyNames SinkStream::availableProperties() { return streamPropertyNames(); }
vcam::PropertyMap SinkStream::streamProperties(const vcam::PropertyNames& asked) { return streamPropertiesFor(asked); }

vcam::Status SinkStream::setStreamProperties(const vcam::PropertyMap& values) {
  // The index is stored only when sent as a 64-bit integer; values of other types are ignored and
  // the call still succeeds.
  if (auto index = activeFormatIndexIn(values)) activeFormatIndex_.store(*index);
  return vcam::Status::ok;
}

bool SinkStream::authorizedToStartStream(const vcam::ClientRef& client) {
  {
    std::lock_guard lock(clientMutex_);
    // A later authorization replaces the recorded client.
    sinkClient_ = client;
  }
  extensionLog().info("Sink stream authorized for client");
  return true;
}

vcam::Status SinkStream::startStream() {
  isStreamingStarted_.store(true);
  extensionLog().info("Sink stream started");
  startConsuming();
  return vcam::Status::ok;
}

vcam::Status SinkStream::stopStream() {
  extensionLog().info("Sink stream stopped");
  isStreamingStarted_.store(false);
  isConsuming_.store(false);
  std::lock_guard lock(clientMutex_);
  sinkClient_.reset();
  return vcam::Status::ok;
}

vcam::ClientRef SinkStream::sinkClient() const {
  std::lock_guard lock(clientMutex_);
  return sinkClient_;
}

void SinkStream::startConsuming() {
  const vcam::ClientRef client = sinkClient();
  if (!client) return;
  isConsuming_.store(true);
  if (!isStreamingStarted_.load()) return;
  requestOne(client);
}

void SinkStream::consumeNextSampleBuffer(const vcam::ClientRef& client) {
  if (isConsuming_.load() && isStreamingStarted_.load()) requestOne(client);
}

void SinkStream::retryConsume(const vcam::ClientRef& client) {
  if (isConsuming_.load() && isStreamingStarted_.load()) requestOne(client);
}

void SinkStream::requestOne(const vcam::ClientRef& client) {
  if (!stream_) return;
  // The completion holds only a weak reference, so a stream destroyed while a request is
  // outstanding just drops the result.
  std::weak_ptr<SinkStream> weak = weak_from_this();
  stream_->consumeSampleBuffer(client, [weak, client](PixelBufferRef buffer, vcam::Status error) {
    handleConsumedSampleBuffer(weak, client, std::move(buffer), error);
  });
}

void SinkStream::handleConsumedSampleBuffer(const std::weak_ptr<SinkStream>& weak, const vcam::ClientRef& client,
                                            PixelBufferRef buffer, vcam::Status error) {
  auto self = weak.lock();
  if (!self) return;
  // Counts every completion, failures included.
  self->consumeCount_.fetch_add(1);
  if (error != vcam::Status::ok) {
    if (!self->isConsuming_.load()) return;
    // The retry holds `self` strongly, keeping the stream alive until it runs; retryConsume
    // rechecks both flags, so a stop in between cancels it.
    self->services_.mainQueue.postAfter(Duration(kConsumeRetryNs), [self, client] { self->retryConsume(client); });
    return;
  }
  if (buffer) {
    if (auto source = self->sourceStream_.lock()) source->setReceivedBuffer(std::move(buffer));
  }
  if (self->isConsuming_.load()) self->consumeNextSampleBuffer(client);
}

}  // namespace cw::extension
