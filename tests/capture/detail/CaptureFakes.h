// Fakes of the capture seams: devices, access, session, movie recorder, save folder, the
// virtual-camera channel, the extension probe and a settable wall clock. Test thread only,
// except FakeCaptureAccess's answers, which a test may give from another thread.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/capture/CaptureSessionControl.h"
#include "app/capture/devices/CaptureDeviceProvider.h"
#include "app/capture/recording/MovieRecorder.h"
#include "app/capture/recording/SaveFolder.h"
#include "app/capture/virtualcamera/CameraExtensionProbe.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/capture/virtualcamera/ExtensionRequests.h"
#include "app/capture/virtualcamera/VirtualCameraChannel.h"
#include "platform/foundation/Clock.h"
#include "platform/media/CaptureAccess.h"
#include "tests/fakes/FakeWallClock.h"

namespace cw::test {

class FakeCaptureDevices final : public CaptureDeviceProvider {
 public:
  std::vector<CaptureDevice> cameras;
  std::vector<CaptureDevice> microphones;
  std::map<std::string, std::vector<FrameRateRange>> ranges;
  int videoDiscoveries = 0;
  int audioDiscoveries = 0;

  std::vector<CaptureDevice> videoDevices() override {
    ++videoDiscoveries;
    return cameras;
  }
  std::vector<CaptureDevice> audioDevices() override {
    ++audioDiscoveries;
    return microphones;
  }
  std::vector<FrameRateRange> frameRateRanges(const std::string& id) const override {
    auto it = ranges.find(id);
    return it == ranges.end() ? std::vector<FrameRateRange>{} : it->second;
  }
};

// Requests wait until the test answers them, in order.
class FakeCaptureAccess final : public CaptureAccess {
 public:
  struct Request {
    CaptureMediaType type;
    std::function<void(bool)> answer;
  };

  void requestAccess(CaptureMediaType type, std::function<void(bool)> answer) override {
    std::lock_guard lock(mutex_);
    pending_.push_back({type, std::move(answer)});
    asked_.push_back(type);
  }
  // Answers the oldest pending request; false when there is none.
  bool answer(bool granted) {
    Request r;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return false;
      r = std::move(pending_.front());
      pending_.pop_front();
    }
    r.answer(granted);
    return true;
  }
  void reset() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    asked_.clear();
  }
  [[nodiscard]] std::size_t pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }
  [[nodiscard]] std::optional<CaptureMediaType> pendingType() const {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return std::nullopt;
    return pending_.front().type;
  }
  [[nodiscard]] std::vector<CaptureMediaType> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Request> pending_;
  std::vector<CaptureMediaType> asked_;
};

// A session that starts at once (or when the test says) and records every call.
class FakeCaptureSession final : public CaptureSessionControl {
 public:
  bool running = false;
  bool startsAtOnce = true;  // false: configureAndStart waits for finishStart()
  bool acceptsPresets = true;
  std::vector<std::string> calls;
  std::vector<CaptureSessionConfiguration> configurations;
  std::vector<std::pair<std::optional<CaptureDevice>, std::optional<CaptureDevice>>> replacements;
  std::vector<CaptureSessionPreset> presets;
  std::vector<std::pair<CaptureDevice, double>> frameRates;

  bool isRunning() const override { return running; }
  void configureAndStart(CaptureSessionConfiguration c, std::function<void()> started) override {
    calls.push_back("configureAndStart");
    if (running || pendingStart_) return;  // the real session ignores these too
    configurations.push_back(std::move(c));
    pendingStart_ = std::move(started);
    if (startsAtOnce) finishStart();
  }
  void finishStart() {
    if (!pendingStart_) return;
    running = true;
    auto started = std::exchange(pendingStart_, nullptr);
    started();
  }
  // As the real one decides on its queue: a stopped session changes nothing.
  void replaceInputs(std::optional<CaptureDevice> camera, std::optional<CaptureDevice> mic,
                     std::function<void()> replaced) override {
    calls.push_back("replaceInputs");
    if (!running) return;
    replacements.emplace_back(std::move(camera), std::move(mic));
    replaced();
  }
  void setPreset(CaptureSessionPreset preset, std::function<void()> applied) override {
    calls.push_back("setPreset");
    presets.push_back(preset);
    if (acceptsPresets) applied();
  }
  void applyFrameRate(CaptureDevice camera, double fps) override {
    calls.push_back("applyFrameRate");
    frameRates.emplace_back(std::move(camera), fps);
  }
  void stop() override {
    calls.push_back("stop");
    running = false;
  }
  // Kept apart from `calls`: the model asks for sizes as views paint.
  std::vector<FrameSizeLimit> frameSizes;
  void setMaximumFrameSize(FrameSizeLimit size) override { frameSizes.push_back(size); }
  [[nodiscard]] int count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += (c == call);
    return n;
  }

 private:
  std::function<void()> pendingStart_;
};

// Records the model's calls; the test ends each recording through `callbacks`. The
// processing-queue face counts what the frame path hands it while `writing` holds.
class FakeMovieRecorder final : public MovieRecorder {
 public:
  std::vector<std::filesystem::path> armed;
  int finishes = 0;
  RecordingCallbacks callbacks;  // of the last arm()
  bool writing = false;
  struct Frame {
    PixelBufferRef frame;
    int cameraWidth, cameraHeight;
    HostTime time;
  };
  std::vector<Frame> frames;
  std::vector<AudioSampleBufferRef> audio;

  std::function<void()> onArm;  // runs as arm() is called
  void arm(std::filesystem::path file, RecordingCallbacks c) override {
    if (onArm) onArm();
    armed.push_back(std::move(file));
    callbacks = std::move(c);
  }
  void finish() override { ++finishes; }
  bool isWritingFrames() const override { return writing; }
  void writeVideoFrame(const PixelBufferRef& frame, int w, int h, HostTime time) override {
    frames.push_back({frame, w, h, time});
  }
  void writeAudio(const AudioSampleBufferRef& buffer) override {
    if (writing) audio.push_back(buffer);
  }
  // Ends the last armed recording as the recorder would, on its own thread.
  void end(RecordingEnd e) {
    if (callbacks.ended) callbacks.ended(std::move(e));
  }
};

// A save folder in memory: the stored choice, the write test's answer, the chooser's answer
// and the file manager's calls.
class FakeSaveFolder final : public SaveFolder {
 public:
  std::filesystem::path initial = "/home/ada/Movies/cuewright";
  std::filesystem::path defaultFolder = "/home/ada/Movies/cuewright";
  std::filesystem::path home = "/home/ada";
  bool writable = true;
  std::optional<std::filesystem::path> stored;
  std::optional<std::filesystem::path> choice;  // what the chooser answers; none: cancelled
  std::vector<bool> chooserAsks;                // needsFolderCreation of each chooser
  std::vector<std::filesystem::path> tested;
  std::vector<std::filesystem::path> opened;
  std::vector<std::optional<std::filesystem::path>> revealed;

  std::filesystem::path initialSaveDirectory() override { return initial; }
  std::filesystem::path defaultSaveDirectory() const override { return defaultFolder; }
  std::filesystem::path homeFolder() const override { return home; }
  bool hasStoredChoice() const override { return stored.has_value(); }
  void storeSaveDirectory(const std::filesystem::path& folder) override {
    if (folder == defaultFolder)
      stored.reset();
    else
      stored = folder;
  }
  bool testSaveDirectory(const std::filesystem::path& folder) override {
    tested.push_back(folder);
    return writable;
  }
  std::optional<std::filesystem::path> chooseSaveDirectory(bool needsFolderCreation) override {
    chooserAsks.push_back(needsFolderCreation);
    if (choice) storeSaveDirectory(*choice);
    return choice;
  }
  void openSaveDirectory(const std::filesystem::path& folder) override { opened.push_back(folder); }
  void revealLastRecording(const std::optional<std::filesystem::path>& file) override { revealed.push_back(file); }
  [[nodiscard]] int prompts() const { return static_cast<int>(chooserAsks.size()); }
};

class FakeVirtualCameraChannel final : public VirtualCameraChannel {
 public:
  std::multimap<std::string, std::pair<int, std::function<void()>>> handlers;
  int nextID = 1;
  Cancellable observeNotification(const std::string& name, std::function<void()> handler) override {
    const int id = nextID++;
    handlers.emplace(name, std::make_pair(id, std::move(handler)));
    return Cancellable([this, id] {
      for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (it->second.first == id) {
          handlers.erase(it);
          return;
        }
      }
    });
  }
  // Delivers a notification as the main thread would.
  void deliver(const std::string& name) {
    std::vector<std::function<void()>> due;
    auto [from, to] = handlers.equal_range(name);
    for (auto it = from; it != to; ++it) due.push_back(it->second.second);
    for (auto& h : due) h();
  }
};

// Answers the extension manager's questions as a test sets them.
class FakeExtensionProbe final : public CameraExtensionProbe {
 public:
  bool authorized = false;
  std::vector<std::string> names;
  StatusToolRun run{true, false, "", ""};
  int discoveries = 0;
  int toolRuns = 0;
  std::vector<std::string>* trace = nullptr;  // "discovery", "tool" in call order

  bool isCameraAccessAuthorized() override { return authorized; }
  std::vector<std::string> videoDeviceNames() override {
    ++discoveries;
    if (trace) trace->push_back("discovery");
    return names;
  }
  StatusToolRun runStatusTool() override {
    ++toolRuns;
    if (trace) trace->push_back("tool");
    return run;
  }
  // The tool's listing when the extension is registered in `state` ("activated enabled", ...).
  void listExtension(const std::string& state) {
    run = {true, false, std::string(ExtensionManager::kExtensionIdentifier) + " (1.0.0) [" + state + "]\n", ""};
  }
};

// A request back-end a test drives: each submission is recorded with its delegate, and the
// test answers as the system would, on the request's queue.
class FakeExtensionRequests final : public ExtensionRequests {
 public:
  struct Submission {
    std::string kind;  // "activate" or "deactivate"
    std::string identifier;
    Scheduler* queue;
    std::weak_ptr<ExtensionRequestDelegate> delegate;
  };
  std::vector<Submission> submissions;

  void submitActivation(const std::string& id, Scheduler& queue, std::weak_ptr<ExtensionRequestDelegate> d) override {
    submissions.push_back({"activate", id, &queue, std::move(d)});
  }
  void submitDeactivation(const std::string& id, Scheduler& queue, std::weak_ptr<ExtensionRequestDelegate> d) override {
    submissions.push_back({"deactivate", id, &queue, std::move(d)});
  }
  // Answers of the last submission, each posted to its queue.
  void answer(std::function<void(ExtensionRequestDelegate&)> call) {
    if (submissions.empty()) return;
    const Submission& s = submissions.back();
    s.queue->post([d = s.delegate, call = std::move(call)] {
      if (auto delegate = d.lock()) call(*delegate);
    });
  }
  void needsApproval() {
    answer([](ExtensionRequestDelegate& d) { d.requestNeedsUserApproval(); });
  }
  void finish(long result) {
    answer([result](ExtensionRequestDelegate& d) { d.requestDidFinish(result); });
  }
  void fail(ExtensionRequestError error) {
    answer([error](ExtensionRequestDelegate& d) { d.requestDidFail(error); });
  }
};

}  // namespace cw::test
