// SinkStream: the source of the input stream "cuewright Camera Input". It takes the one
// client that started the stream (the application) and consumes its buffers one at a time:
// each completion asks for the next, a failed consume is asked again on the main queue after
// 0.033 s while consumption is wanted, and every received buffer goes to the output stream's
// source, replacing one not yet sent.
//
//   auto sink = std::make_shared<SinkStream>(services);
//   sink->attach(stream, source);        // the framework's stream and the output's source
//
// The framework calls the StreamSource operations on its client queue; completions arrive on
// its I/O thread; the retry runs on the main queue. The flags are atomic.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "extension/ExtensionServices.h"
#include "platform/vcam/Provider.h"

namespace cw::extension {

class SourceStream;

class SinkStream final : public vcam::StreamSource, public std::enable_shared_from_this<SinkStream> {
 public:
  explicit SinkStream(ExtensionServices services) : services_(services) {}

  void attach(std::shared_ptr<vcam::Stream> stream, std::weak_ptr<SourceStream> source) {
    stream_ = std::move(stream);
    sourceStream_ = std::move(source);
  }
  [[nodiscard]] const std::shared_ptr<vcam::Stream>& stream() const { return stream_; }

  std::vector<vcam::StreamFormat> formats() override;
  vcam::PropertyNames availableProperties() override;
  vcam::PropertyMap streamProperties(const vcam::PropertyNames& asked) override;
  vcam::Status setStreamProperties(const vcam::PropertyMap& values) override;
  bool authorizedToStartStream(const vcam::ClientRef& client) override;
  vcam::Status startStream() override;
  vcam::Status stopStream() override;

  void startConsuming();
  void consumeNextSampleBuffer(const vcam::ClientRef& client);
  void retryConsume(const vcam::ClientRef& client);

  [[nodiscard]] vcam::ClientRef sinkClient() const;
  [[nodiscard]] bool isConsuming() const { return isConsuming_.load(); }
  void setConsuming(bool on) { isConsuming_.store(on); }
  [[nodiscard]] bool isStreamingStarted() const { return isStreamingStarted_.load(); }
  [[nodiscard]] long consumeCount() const { return consumeCount_.load(); }
  [[nodiscard]] std::int64_t activeFormatIndex() const { return activeFormatIndex_.load(); }

 private:
  void requestOne(const vcam::ClientRef& client);
  static void handleConsumedSampleBuffer(const std::weak_ptr<SinkStream>& weak, const vcam::ClientRef& client,
                                         PixelBufferRef buffer, vcam::Status error);

  ExtensionServices services_;
  std::shared_ptr<vcam::Stream> stream_;
  std::weak_ptr<SourceStream> sourceStream_;
  mutable std::mutex clientMutex_;
  vcam::ClientRef sinkClient_;
  std::atomic<bool> isConsuming_{false};
  std::atomic<bool> isStreamingStarted_{false};
  std::atomic<long> consumeCount_{0};
  std::atomic<std::int64_t> activeFormatIndex_{0};
};

}  // namespace cw::extension
