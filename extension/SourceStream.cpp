/*
 * Drives the output stream: a timer started with the stream calls sendFrame every frame duration,
 * sending the newest buffer from the input side, else the last good one, else a pooled
 * placeholder. The input side writes through setReceivedBuffer and the tick reads through
 * currentPixelBuffer, under one lock. Authorizing a reader also resumes consumption on the input
 * stream when that stream was started but stopped consuming.
 */
#include "extension/SourceStream.h"

#include <utility>

#include "extension/ExtensionContract.h"
#include "extension/ExtensionLog.h"
#include "extension/Placeholder.h"
#include "extension/SinkStream.h"
#include "extension/StreamFormats.h"
#include "platform/vcam/HostClock.h"

namespace cw::extension {

std::vector<vcam::StreamFormat> SourceStream::formats() { return makeFormats(); }
vcam::PropertyNames SourceStream::availableProperties() { return streamPropertyNames(); }
vcam::PropertyMap SourceStream::streamProperties(const vcam::PropertyNames& asked) { return streamPropertiesFor(asked); }

vcam::Status SourceStream::setStreamProperties(const vcam::PropertyMap& values) {
  if (auto index = activeFormatIndexIn(values)) activeFormatIndex_.store(*index);
  return vcam::Status::ok;
}

bool SourceStream::authorizedToStartStream(const vcam::ClientRef&) {
  extensionLog().info("Source stream authorized — triggering sink consumption");
  if (auto sink = sinkStream_.lock()) {
    vcam::ClientRef client = sink->sinkClient();
    // Resumes only if the input stream has started, knows its client and is not already consuming,
    // so an active request chain is not doubled.
    if (sink->isStreamingStarted() && client && !sink->isConsuming()) {
      sink->setConsuming(true);
      sink->consumeNextSampleBuffer(client);
    }
  }
  return true;
}

vcam::Status SourceStream::startStream() {
  // exchange makes a second start a no-op, so the notification and the timer are set up once per
  // change.
  if (isStreaming_.exchange(true)) return vcam::Status::ok;
  sequenceNumber_.store(0);
  extensionLog().info("Source stream started — external app is using cuewright Camera");
  services_.notifier.post(kStreamStartedName);
  frameTimer_ = services_.timers.make(kFrameTimerLabel);
  std::weak_ptr<SourceStream> weak = weak_from_this();
  // The timer starts at the current host time with one frame duration as its period, and holds the
  // stream weakly so a tick after destruction does nothing.
  frameTimer_->start(vcam::hostTimeOf(services_.hostClock.now()), {kFrameDurationValue, kFrameDurationTimescale},
                     [weak] {
                       if (auto self = weak.lock()) self->sendFrame();
                     });
  return vcam::Status::ok;
}

vcam::Status SourceStream::stopStream() {
  if (!isStreaming_.exchange(false)) return vcam::Status::ok;
  extensionLog().info("Source stream stopped — external app stopped using cuewright Camera");
  services_.notifier.post(kStreamStoppedName);
  if (frameTimer_) frameTimer_->cancel();
  frameTimer_.reset();
  return vcam::Status::ok;
}

PixelBufferRef SourceStream::currentPixelBuffer() {
  std::lock_guard lock(bufferLock_);
  if (receivedBuffer_) lastGoodPixelBuffer_ = std::move(receivedBuffer_);
  receivedBuffer_.reset();
  return lastGoodPixelBuffer_;
}

void SourceStream::setReceivedBuffer(PixelBufferRef buffer) {
  PixelBufferRef replaced;
  {
    std::lock_guard lock(bufferLock_);
    replaced = std::exchange(receivedBuffer_, std::move(buffer));
  }
  // `replaced` is released here, outside the lock.
}

void SourceStream::sendFrame() {
  if (!isStreaming_.load()) return;
  // Time is read before the buffer is chosen, so the stamp is the tick's own time; sequenceNumber
  // counts only frames actually sent.
  const std::int64_t now = vcam::hostTimeOf(services_.hostClock.now());
  PixelBufferRef frame = currentPixelBuffer();
  if (!frame) frame = makePlaceholderPixelBuffer(placeholders_);
  if (!frame || !stream_) return;
  stream_->send(frame, now);
  sequenceNumber_.fetch_add(1);
}

}  // namespace cw::extension
