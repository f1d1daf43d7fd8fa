// SourceStream: the source of the output stream "cuewright Camera Stream", which readers
// open like any camera. While it streams, its timer on "com.cuewright.frameTimer" ticks every
// 1/30 s and each tick sends one frame stamped with the extension's own host time: the newest
// buffer from the input stream when one arrived since the last tick, else the last one again,
// else a new dark grey placeholder. Starting and stopping post "com.cuewright.streamStarted"
// and "com.cuewright.streamStopped", once per change.
//
//   auto source = std::make_shared<SourceStream>(services);
//   source->attach(stream, sink);
//
// The framework calls the StreamSource operations on its client queue; ticks run on the
// timer's thread; the buffer lock is held only to swap references.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "extension/ExtensionContract.h"
#include "extension/ExtensionServices.h"
#include "platform/media/PixelBuffer.h"
#include "platform/vcam/Provider.h"

namespace cw::extension {

class SinkStream;

class SourceStream final : public vcam::StreamSource, public std::enable_shared_from_this<SourceStream> {
 public:
  explicit SourceStream(ExtensionServices services) : services_(services) {}

  void attach(std::shared_ptr<vcam::Stream> stream, std::weak_ptr<SinkStream> sink) {
    stream_ = std::move(stream);
    sinkStream_ = std::move(sink);
  }
  [[nodiscard]] const std::shared_ptr<vcam::Stream>& stream() const { return stream_; }

  std::vector<vcam::StreamFormat> formats() override;
  vcam::PropertyNames availableProperties() override;
  vcam::PropertyMap streamProperties(const vcam::PropertyNames& asked) override;
  vcam::Status setStreamProperties(const vcam::PropertyMap& values) override;
  bool authorizedToStartStream(const vcam::ClientRef& client) override;
  vcam::Status startStream() override;
  vcam::Status stopStream() override;

  // One tick (the timer's thread).
  void sendFrame();
  // The newest received buffer becomes the last good one; returns the last good one.
  [[nodiscard]] PixelBufferRef currentPixelBuffer();
  // From the input stream's completion: replaces a buffer not yet taken.
  void setReceivedBuffer(PixelBufferRef buffer);

  [[nodiscard]] bool isStreaming() const { return isStreaming_.load(); }
  [[nodiscard]] std::uint64_t sequenceNumber() const { return sequenceNumber_.load(); }
  [[nodiscard]] std::int64_t activeFormatIndex() const { return activeFormatIndex_.load(); }

 private:
  ExtensionServices services_;
  std::shared_ptr<vcam::Stream> stream_;
  std::weak_ptr<SinkStream> sinkStream_;
  std::atomic<bool> isStreaming_{false};
  std::unique_ptr<vcam::FrameTimer> frameTimer_;
  std::atomic<std::uint64_t> sequenceNumber_{0};
  std::mutex bufferLock_;
  PixelBufferRef receivedBuffer_;
  PixelBufferRef lastGoodPixelBuffer_;
  std::atomic<std::int64_t> activeFormatIndex_{0};
  // Placeholders' memory files, reused once nobody here holds them (readers only read them,
  // and every fill writes the same bytes).
  PixelBufferPool placeholders_{kFrameWidth, kFrameHeight, PixelBuffer::Backing::memfd, 4};
};

}  // namespace cw::extension
