// Fakes for the virtual-camera framework: a frame timer fired by hand, a recorder of the
// extension's notifications, and a client that records the frames and consume requests the
// framework gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "extension/ExtensionServices.h"
#include "platform/vcam/FrameTimer.h"
#include "platform/vcam/ProviderSources.h"

namespace cw::test {

class FakeFrameTimer final : public vcam::FrameTimer {
 public:
  struct Shared {
    std::function<void()> tick;
    std::int64_t first = 0;
    vcam::Fraction interval;
    bool running = false;
    int starts = 0;
    std::string label;
  };
  explicit FakeFrameTimer(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  void start(std::int64_t first, vcam::Fraction interval, std::function<void()> tick) override {
    s_->first = first;
    s_->interval = interval;
    s_->tick = std::move(tick);
    s_->running = true;
    ++s_->starts;
  }
  void cancel() override {
    s_->running = false;
    s_->tick = nullptr;
  }
  ~FakeFrameTimer() override { cancel(); }

 private:
  std::shared_ptr<Shared> s_;
};

class FakeFrameTimers final : public vcam::FrameTimerFactory {
 public:
  std::shared_ptr<FakeFrameTimer::Shared> last = std::make_shared<FakeFrameTimer::Shared>();
  std::unique_ptr<vcam::FrameTimer> make(const std::string& label) override {
    last = std::make_shared<FakeFrameTimer::Shared>();
    last->label = label;
    return std::make_unique<FakeFrameTimer>(last);
  }
  // One tick, as the timer's thread would run it; false when no timer runs.
  bool fire() {
    if (!last->running || !last->tick) return false;
    last->tick();
    return true;
  }
};

class RecordingNotifier final : public extension::StreamNotifier {
 public:
  std::vector<std::string> posted;
  void post(const std::string& name) override { posted.push_back(name); }
};

class FakeClient final : public vcam::Client {
 public:
  explicit FakeClient(std::uint64_t id) : vcam::Client(id) {}
  struct Delivery {
    vcam::FrameDescription description;
    PixelBufferRef frame;
  };
  struct Request {
    std::string stream;
    std::uint64_t request;
  };
  std::vector<Delivery> frames;
  std::vector<Request> requests;
  void deliverFrame(const vcam::FrameDescription& d, const PixelBufferRef& f) override { frames.push_back({d, f}); }
  void requestBuffer(const std::string& stream, std::uint64_t request) override { requests.push_back({stream, request}); }
};

}  // namespace cw::test
