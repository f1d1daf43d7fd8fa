/*
 * Holds the recording state of the application and drives the capture session, the movie recorder
 * and the save folder from the main thread. Setters store each choice in the preferences, then
 * push it to the session; refreshDevices settles the camera, the microphone and the frame-rate
 * list. Answers from other threads come back through MainHop, which posts to the main queue only
 * while the shared Gate stays open, so nothing posted runs after the destructor. A recording goes
 * through startRecording, beginRecording and stopRecording, then recordingEnded on main, where the
 * file is moved and recordingsInFlight_ falls so that quit waiters can run.
 */
#include "app/capture/RecordingModel.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/capture/FramePath.h"
#include "app/capture/SessionKeepAlive.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/recording/RecordingFileMove.h"
#include "app/capture/recording/PrivateRecordingFolder.h"
#include "app/capture/recording/RecordingFileName.h"
#include "app/capture/recording/SaveFolderDisplay.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"

namespace cw {

namespace {

// Texts stored in lastRecordingError; the prefixes and suffixes wrap the save folder's display
// text or an error text.
constexpr const char* kCannotWritePrefix = "Cannot write to ";
constexpr const char* kCannotWriteSuffix = ". Open Settings \u2192 Recording to choose a folder.";
constexpr const char* kAccessDeniedText =
    "Camera or microphone access denied. Open Settings \u2192 Recording to allow access.";
constexpr const char* kSavedToTempPrefix = "Recording saved to temp folder \u2014 ";
constexpr const char* kNotWritableSuffix = " is not writable. Open Settings \u2192 Recording to choose a folder.";
constexpr const char* kCouldNotMovePrefix = "Recording saved to temp folder \u2014 couldn't move to ";
constexpr const char* kNoPictureText = "Nothing was recorded: no camera picture arrived.";
constexpr const char* kPrivateFolderPrefix = "Cannot record: ";

// True when any device in the list has exactly that uniqueID; an empty list gives false.
bool hasID(const std::vector<CaptureDevice>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const CaptureDevice& d) { return d.uniqueID == id; });
}

}  // namespace

// ---------------------------------------------------------------- quality presets

const std::vector<RecordingModel::QualityPreset>& RecordingModel::QualityPreset::all() {
  // A function-local static, built on the first call and shared by every later call.
  static const std::vector<QualityPreset> presets = {
      {"4K", "4K (3840\u00d72160)", CaptureSessionPreset::size3840x2160},
      {"1080p", "1080p (1920\u00d71080)", CaptureSessionPreset::size1920x1080},
      {"720p", "720p (1280\u00d7720)", CaptureSessionPreset::size1280x720},
      {"480p", "480p (640\u00d7480)", CaptureSessionPreset::size640x480},
  };
  return presets;
}

// Linear search by id; an unknown or empty id falls back to the 1080p preset, which is also what
// the default "1080p" selection gives.
CaptureSessionPreset RecordingModel::QualityPreset::presetFor(std::string_view id) {
  for (const auto& p : all())
    if (p.id == id) return p.preset;
  return CaptureSessionPreset::size1920x1080;
}

// ---------------------------------------------------------------- construction

RecordingModel::RecordingModel(Services services)
    : prefs_(services.prefs),
      mainQueue_(services.mainQueue),
      processingQueue_(services.processingQueue),
      wallClock_(services.wallClock),
      devices_(services.devices),
      access_(services.access),
      session_(services.session),
      recorder_(services.recorder),
      saveFolder_(services.saveFolder),
      temporaryFolder_(std::move(services.temporaryFolder)),
      writerFPS_(std::make_shared<std::atomic<double>>(kDefaultTargetFPS)),
      selectedCameraID_(*this, ""),
      selectedMicID_(*this, ""),
      selectedQualityID_(*this, "1080p"),
      targetFPS_(*this, kDefaultTargetFPS),
      saveDirectoryURL_(*this, {}),
      saveDirectoryDisplay_(*this, ""),
      cameras_(*this, {}),
      microphones_(*this, {}),
      availableFPS_(*this, {24, 30, 60}),
      isRecording_(*this, false),
      isExpanded_(*this, false),
      isEyelineActive_(*this, false),
      isFullPreviewShowing_(*this, false),
      recordingDuration_(*this, 0),
      lastSavedURL_(*this, std::nullopt),
      lastRecordingError_(*this, std::nullopt),
      saveDirectoryReady_(*this, true),
      permissionStatus_(*this, PermissionStatus::unknown),
      currentFrame_(*this, nullptr),
      frameAspectRatio_(*this, 16.0 / 9.0),
      virtualCameraEnabled_(*this, false) {
  // Nobody subscribes before construction ends; these assignments run no side effects.
  if (auto v = prefs_.stringValue(kRecCameraIDKey)) selectedCameraID_.assign(*v);
  if (auto v = prefs_.stringValue(kRecMicIDKey)) selectedMicID_.assign(*v);
  if (auto v = prefs_.stringValue(kRecQualityIDKey)) selectedQualityID_.assign(*v);
  if (auto v = prefs_.doubleValue(kRecFPSKey)) targetFPS_.assign(*v);
  // assign above bypasses setTargetFPS, so the atomic read by the writer on the processing queue
  // is filled here.
  writerFPS_->store(targetFPS_());
  saveDirectoryURL_.assign(saveFolder_.initialSaveDirectory());
  // The display text is built by saveFolderDisplay from the folder and the home folder;
  // setSaveDirectoryURL rebuilds it the same way.
  saveDirectoryDisplay_.assign(saveFolderDisplay(saveDirectoryURL_(), saveFolder_.homeFolder()));

  // Run by the frame path on the main queue, where the model goes too.
  framePath_ = std::make_shared<FramePath>(FramePath::Services{
      mainQueue_, recorder_, std::move(services.videoProcessor), [this, gate = gate_](CameraImageRef frame, double aspect) {
        // The gate is captured by value; once the destructor closes it, frames that arrive late
        // are dropped instead of touching the model.
        if (!gate->open) return;
        currentFrame_.assign(std::move(frame));
        frameAspectRatio_.assign(aspect);
      }});
  // Tests the folder now, so saveDirectoryReady is right before any recording starts.
  checkSaveDirectory();
}

RecordingModel::~RecordingModel() {
  // Closing under the mutex means a MainHop call on another thread either posts before this or
  // sees the gate closed.
  std::lock_guard lock(gate_->mutex);
  gate_->open = false;
}

void RecordingModel::MainHop::operator()(std::function<void()> work) const {
  std::lock_guard lock(gate->mutex);
  // The lock pairs with the destructor: no post can begin once the gate has closed.
  if (!gate->open) return;
  // Run on main, where the gate closes: no lock is needed there.
  main->post([gate = gate, work = std::move(work)] {
    // Checked again when it runs, because the model may have gone between posting and running.
    if (gate->open) work();
  });
}

// The hop holds the queue by pointer and the gate by shared ownership, so copies taken into
// callbacks can outlive the model.
RecordingModel::MainHop RecordingModel::mainHop() const { return {&mainQueue_, gate_}; }

// Even when called on main this posts, so the work runs later rather than inside the caller.
void RecordingModel::onMain(std::function<void()> work) { mainHop()(std::move(work)); }

// ---------------------------------------------------------------- setters

void RecordingModel::setSelectedCameraID(std::string v) {
  selectedCameraID_.assign(std::move(v));
  prefs_.setString(kRecCameraIDKey, selectedCameraID_());
  // During refreshDevices the session is left alone for each intermediate choice; refreshDevices
  // settles the frame-rate list once at its end instead.
  if (!isInitializing_) applyDeviceSelection();
}

void RecordingModel::setSelectedMicID(std::string v) {
  selectedMicID_.assign(std::move(v));
  prefs_.setString(kRecMicIDKey, selectedMicID_());
  if (!isInitializing_) applyDeviceSelection();
}

void RecordingModel::setSelectedQualityID(std::string v) {
  selectedQualityID_.assign(std::move(v));
  prefs_.setString(kRecQualityIDKey, selectedQualityID_());
  // No isInitializing_ check is needed: refreshDevices never sets the quality.
  applyQualityPreset();
}

void RecordingModel::setTargetFPS(double v) {
  targetFPS_.assign(v);
  // Stored before applyFrameRate, so a writer being set up on the processing queue reads the new
  // rate.
  writerFPS_->store(targetFPS_());
  prefs_.setDouble(kRecFPSKey, targetFPS_());
  // applyFrameRate does nothing when no session camera exists or the rate is not positive.
  applyFrameRate();
}

void RecordingModel::setVirtualCameraEnabled(bool v) {
  virtualCameraEnabled_.assign(v);
  // Full-size frames are asked for first; the frame path sends the virtual camera none other.
  updateCameraFrameSize();
  framePath_->setVirtualCameraEnabled(virtualCameraEnabled_());
  // On: access is asked if needed, then the session starts; off: the session stops only when
  // nothing else keeps it.
  updateSessionForVirtualCamera();
}

void RecordingModel::setSinkStreamConnector(SinkStreamConnector* connector) {
  sinkStreamConnector_ = connector;
  // Passing nullptr also clears the frame path's sink, and isExternalAppStreaming is then treated
  // as false.
  framePath_->setVirtualCameraSink(connector);
}

// The frame path is the sink itself; the shared pointer keeps it alive while the session holds it.
std::shared_ptr<CaptureSampleSink> RecordingModel::sampleSink() const { return framePath_; }

void RecordingModel::setSaveDirectoryURL(std::filesystem::path folder) {
  // Persisted through the SaveFolder service; the folder is not tested here, callers that need it
  // run checkSaveDirectory.
  saveFolder_.storeSaveDirectory(folder);
  saveDirectoryURL_.assign(std::move(folder));
  saveDirectoryDisplay_.assign(saveFolderDisplay(saveDirectoryURL_(), saveFolder_.homeFolder()));
}

void RecordingModel::setIsFullPreviewShowing(bool v) {
  isFullPreviewShowing_.assign(v);
  // Showing the full preview lifts the frame size limit; hiding it may let the session stop.
  updateCameraFrameSize();
  if (!isFullPreviewShowing_()) stopSessionIfIdle();
}

// ---------------------------------------------------------------- devices and access

std::vector<CaptureDevice> RecordingModel::realCameras() const {
  // Keeps the order of cameras_ and drops every entry isOwnVirtualCamera accepts.
  std::vector<CaptureDevice> out;
  for (const auto& c : cameras_())
    if (!isOwnVirtualCamera(c)) out.push_back(c);
  return out;
}

// Unlike sessionCamera this may return the own virtual camera; a stale stored id yields the first
// camera in the list.
std::optional<CaptureDevice> RecordingModel::resolvedCamera() const {
  const auto& list = cameras_();
  for (const auto& c : list)
    if (c.uniqueID == selectedCameraID_()) return c;
  if (!list.empty()) return list.front();
  return std::nullopt;
}

// Two passes: the selected camera when it is real, else the first real one; a list holding only
// the own virtual camera gives none.
std::optional<CaptureDevice> RecordingModel::sessionCamera(const std::vector<CaptureDevice>& cameras,
                                                           const std::string& selectedID) {
  for (const auto& c : cameras)
    if (c.uniqueID == selectedID && !isOwnVirtualCamera(c)) return c;
  for (const auto& c : cameras)
    if (!isOwnVirtualCamera(c)) return c;
  return std::nullopt;
}

// Same rule as resolvedCamera: the stored id, else the first microphone, else none.
std::optional<CaptureDevice> RecordingModel::resolvedMicrophone() const {
  const auto& list = microphones_();
  for (const auto& m : list)
    if (m.uniqueID == selectedMicID_()) return m;
  if (!list.empty()) return list.front();
  return std::nullopt;
}

void RecordingModel::refreshDevices() {
  // Stops setSelectedCameraID and setSelectedMicID from calling applyDeviceSelection for each
  // change made below.
  isInitializing_ = true;
  cameras_.assign(devices_.videoDevices());
  microphones_.assign(devices_.audioDevices());

  std::vector<CaptureDevice> real = realCameras();
  // An empty selection, or one naming the own virtual camera or an absent device, is replaced.
  if (selectedCameraID_().empty() || !hasID(real, selectedCameraID_())) {
    // With no real camera the own virtual camera is better than none.
    if (!real.empty())
      setSelectedCameraID(real.front().uniqueID);
    else if (!cameras_().empty())
      setSelectedCameraID(cameras_().front().uniqueID);
    else
      setSelectedCameraID("");
  }
  // A stored microphone stays even when absent; the session then takes the first one.
  if (selectedMicID_().empty()) setSelectedMicID(microphones_().empty() ? "" : microphones_().front().uniqueID);

  // Run once, against the settled camera; it may call setTargetFPS, which reaches the session
  // through applyFrameRate.
  updateAvailableFPS();
  isInitializing_ = false;
}

std::vector<double> RecordingModel::offeredRates(const std::vector<FrameRateRange>& ranges) {
  std::vector<double> out;
  for (double candidate : kCandidateFPS) {
    bool offered = std::any_of(ranges.begin(), ranges.end(), [&](const FrameRateRange& r) {
      return candidate <= r.maxFrameRate + kFPSOfferTolerance;
    });
    if (offered) out.push_back(candidate);
  }
  return out;
}

void RecordingModel::updateAvailableFPS() {
  std::optional<CaptureDevice> camera = resolvedCamera();
  // With no camera at all, both the list and the target stay as they were.
  if (!camera) return;
  std::vector<double> rates = offeredRates(devices_.frameRateRanges(camera->uniqueID));
  availableFPS_.assign(rates);
  // Exact comparison: a target equal to a listed candidate is kept.
  if (std::find(rates.begin(), rates.end(), targetFPS_()) != rates.end()) return;
  // Otherwise the highest offered rate, e.g. a target of 60 on a camera offering 24, 25 and 30
  // becomes 30; an empty list gives kDefaultTargetFPS.
  setTargetFPS(rates.empty() ? kDefaultTargetFPS : rates.back());
}

void RecordingModel::requestPermissionAndRefresh() {
  // Denied never prompts again from here.
  switch (permissionStatus_()) {
    case PermissionStatus::granted: refreshDevices(); break;
    case PermissionStatus::unknown:
      // Capturing this directly is enough: requestCaptureAccess runs its completion through the
      // gated hop on main.
      requestCaptureAccess([this](bool granted) {
        if (granted) refreshDevices();
      });
      break;
    case PermissionStatus::denied: break;
  }
}

void RecordingModel::requestCaptureAccess(std::function<void(bool)> completion) {
  // Each answer comes on the implementation's thread; everything after it runs on main.
  access_.requestAccess(CaptureMediaType::video, [this, hop = mainHop(), completion](bool cameraGranted) {
    hop([this, hop, completion, cameraGranted] {
      // A camera refusal ends here: the microphone is never asked and denied is stored.
      if (!cameraGranted) {
        permissionStatus_.assign(PermissionStatus::denied);
        completion(false);
        return;
      }
      access_.requestAccess(CaptureMediaType::audio, [this, hop, completion](bool micGranted) {
        hop([this, completion, micGranted] {
          // Granted only when both answers were yes.
          permissionStatus_.assign(micGranted ? PermissionStatus::granted : PermissionStatus::denied);
          // Devices are rediscovered before completion runs, so a completion sees the new lists.
          if (micGranted) refreshDevices();
          completion(micGranted);
        });
      });
    });
  });
}

// ---------------------------------------------------------------- enhancement snapshot

void RecordingModel::startEnhancementTimer() {
  // Resetting first stops any earlier timer so only one ticks; a snapshot is sent at once rather
  // than after the first interval.
  enhancementTimer_.reset();
  updateEnhancementSnapshot();
  // The timer belongs to the model and dies with it, so its tick may use `this`.
  enhancementTimer_ = std::make_unique<detail::RepeatingTimer>(
      mainQueue_, durationFromSeconds(kEnhancementSnapshotInterval), [this] { updateEnhancementSnapshot(); });
}

void RecordingModel::updateEnhancementSnapshot() {
  std::optional<VideoProcessor::Snapshot> snapshot;
  // The snapshot stays none, so frames pass unenhanced, without an enhancement model, without a
  // video processor, or while enhancement is off.
  if (enhancementModel && framePath_->hasVideoProcessor() && enhancementModel->isEnabled()())
    snapshot = finiteSnapshot(VideoProcessor::Snapshot(*enhancementModel));
  // The frame path is held weakly: a post that runs after the path is gone does nothing. The
  // snapshot is copied into the task.
  processingQueue_.post([weak = std::weak_ptr<FramePath>(framePath_), snapshot] {
    if (auto path = weak.lock()) path->setEnhancementSnapshot(snapshot);
  });
}

void RecordingModel::stopEnhancementTimer() { enhancementTimer_.reset(); }

VideoProcessor::Snapshot RecordingModel::finiteSnapshot(VideoProcessor::Snapshot s) {
  // A default-built Snapshot supplies each field's neutral value.
  const VideoProcessor::Snapshot neutral;
  auto clean = [](float& v, float neutralValue) {
    // NaN and both infinities are replaced; finite values, however large, are kept.
    if (!std::isfinite(v)) v = neutralValue;
  };
  clean(s.brightness, neutral.brightness);
  clean(s.contrast, neutral.contrast);
  clean(s.saturation, neutral.saturation);
  clean(s.temperature, neutral.temperature);
  clean(s.skinSmoothing, neutral.skinSmoothing);
  clean(s.sharpening, neutral.sharpening);
  clean(s.vignette, neutral.vignette);
  return s;
}

std::optional<VideoProcessor::Snapshot> RecordingModel::enhancementSnapshot() const {
  // Reads the frame path's copy, which is written on the processing queue.
  return framePath_->enhancementSnapshot();
}

// ---------------------------------------------------------------- capture session

void RecordingModel::startEyeline() {
  // Set before access is asked, so the callback can tell whether the eyeline was switched off
  // meanwhile.
  isEyelineActive_.assign(true);
  switch (permissionStatus_()) {
    case PermissionStatus::granted: startEyelineGranted(); break;
    case PermissionStatus::unknown:
      requestCaptureAccess([this](bool granted) {
        // The eyeline may have been switched off while the user was asked.
        if (granted && isEyelineActive_()) startEyelineGranted();
      });
      break;
    case PermissionStatus::denied: break;
  }
}

void RecordingModel::startEyelineGranted() {
  // Devices are rediscovered first, so the session opens a current camera.
  refreshDevices();
  if (!cameras_().empty()) {
    configureSession();
    return;
  }
  log_.error("No cameras available \u2014 eyeline disabled");
  // With no camera at all the eyeline switches itself off again.
  isEyelineActive_.assign(false);
}

void RecordingModel::configureSession() {
  // The camera never is the own virtual camera; the microphone is the stored one or the first.
  CaptureSessionConfiguration config{sessionCamera(cameras_(), selectedCameraID_()), resolvedMicrophone(),
                                     QualityPreset::presetFor(selectedQualityID_())};
  // The session's answer hops to main; only then is the rate set on the running camera and the
  // enhancement timer started.
  session_.configureAndStart(std::move(config), [this, hop = mainHop()] {
    hop([this] {
      applyFrameRate();
      startEnhancementTimer();
    });
  });
}

void RecordingModel::applyDeviceSelection() {
  // The list is updated now against the selection, and again after the session has swapped its
  // inputs.
  updateAvailableFPS();
  // Whether the session runs is decided on its queue, after a start still waiting there, so a
  // choice made while it starts is not lost. The new camera's active format decides the list
  // once the inputs are swapped.
  session_.replaceInputs(sessionCamera(cameras_(), selectedCameraID_()), resolvedMicrophone(),
                         [this, hop = mainHop()] { hop([this] { updateAvailableFPS(); }); });
}

void RecordingModel::applyQualityPreset() {
  // A new preset can change the active format, so the list is recomputed once the session has
  // applied it.
  session_.setPreset(QualityPreset::presetFor(selectedQualityID_()),
                     [this, hop = mainHop()] { hop([this] { updateAvailableFPS(); }); });
}

void RecordingModel::applyFrameRate() {
  // The rate goes to the camera the session opens; the own virtual camera is never opened.
  std::optional<CaptureDevice> camera = sessionCamera(cameras_(), selectedCameraID_());
  if (!camera) return;
  // Written as a negated comparison so NaN is skipped too.
  if (!(targetFPS_() > 0)) return;
  session_.applyFrameRate(*camera, targetFPS_());
}

void RecordingModel::updateSessionForVirtualCamera() {
  if (virtualCameraEnabled_()) {
    ensurePermissionThenStart();
    return;
  }
  // A recording or an expanded panel keeps the session; the other reasons are weighed by
  // stopSessionIfIdle.
  if (isRecording_() || isExpanded_()) return;
  stopSessionIfIdle();
}

void RecordingModel::ensurePermissionThenStart() {
  switch (permissionStatus_()) {
    case PermissionStatus::granted: startVirtualCameraSession(); break;
    case PermissionStatus::unknown:
      requestCaptureAccess([this](bool granted) {
        // The switch may have been turned off while the user was asked.
        if (granted && virtualCameraEnabled_()) startVirtualCameraSession();
      });
      break;
    case PermissionStatus::denied: break;
  }
}

void RecordingModel::startVirtualCameraSession() {
  refreshDevices();
  std::vector<CaptureDevice> real = realCameras();
  // Feeding the virtual camera from itself would loop; prefer a real camera.
  if (!real.empty() && !hasID(real, selectedCameraID_())) setSelectedCameraID(real.front().uniqueID);
  configureSession();
  // The connector is told after the session has been asked to start.
  if (sinkStreamConnector_) sinkStreamConnector_->connect();
}

void RecordingModel::stopSessionIfIdle() {
  // A missing connector counts as no external application streaming.
  const SessionKeepAlive keepAlive{isRecording_(), isFullPreviewShowing_(), isEyelineActive_(),
                                   sinkStreamConnector_ && sinkStreamConnector_->isExternalAppStreaming(),
                                   virtualCameraEnabled_()};
  if (!keepAlive.keepsRunning()) stopSession();
}

void RecordingModel::stopSession() {
  // The session is stopped at once; the timer stops later on main, through the gate.
  session_.stop();
  onMain([this] { stopEnhancementTimer(); });
}

// ---------------------------------------------------------------- camera frame size

int RecordingModel::addPreview() {
  // Ids count up from 0 and are never reused; a new preview has said no size yet.
  const int preview = nextPreview_++;
  previewSizes_[preview] = std::nullopt;
  return preview;
}

void RecordingModel::setPreviewSize(int preview, FrameSize shown) {
  auto it = previewSizes_.find(preview);
  // An unknown or removed id is ignored, so a late paint after removal changes nothing.
  if (it == previewSizes_.end()) return;
  it->second = shown;
  updateCameraFrameSize();
}

void RecordingModel::removePreview(int preview) {
  // Erasing an absent id does nothing; the re-ask that follows is filtered by askCameraFrameSize.
  previewSizes_.erase(preview);
  updateCameraFrameSize();
}

FrameSizeLimit RecordingModel::cameraFrameSizeLimit() const {
  if (isRecording_() || virtualCameraEnabled_() || isFullPreviewShowing_()) return {};
  FrameSizeLimit largest;
  bool anySaid = false;
  // Width and height are maximised separately: previews of 1280 x 720 and 640 x 960 ask for 1280 x
  // 960.
  for (const auto& [preview, size] : previewSizes_) {
    if (!size) continue;
    anySaid = true;
    largest.width = std::max(largest.width, size->width);
    largest.height = std::max(largest.height, size->height);
  }
  if (!largest.isNone()) return largest;
  // Previews that all show nothing need the least the camera gives; none that has said
  // anything yet leaves the full size.
  return anySaid ? kSmallestFrameSize : FrameSizeLimit{};
}

void RecordingModel::updateCameraFrameSize() { askCameraFrameSize(cameraFrameSizeLimit()); }

void RecordingModel::askCameraFrameSize(FrameSizeLimit limit) {
  // Views report their size at every paint; the session hears only changes.
  if (askedFrameSize_ == limit) return;
  askedFrameSize_ = limit;
  session_.setMaximumFrameSize(limit);
}

// ---------------------------------------------------------------- recording

void RecordingModel::startRecording() {
  // After prepareForQuit every start is refused with only a log line.
  if (refusesNewRecordings_) {
    log_.info("Quitting: no new recording is started");
    return;
  }
  // Clears the previous text so an old error does not stay over a new attempt.
  lastRecordingError_.assign(std::nullopt);
  // Tested at every start; a failure sets the text, marks the folder not ready and opens the
  // chooser later on main.
  if (!saveFolder_.testSaveDirectory(saveDirectoryURL_())) {
    saveDirectoryReady_.assign(false);
    lastRecordingError_.assign(kCannotWritePrefix + saveDirectoryDisplay_() + kCannotWriteSuffix);
    promptForSaveDirectory();
    return;
  }
  saveDirectoryReady_.assign(true);
  // A running camera means access was granted already.
  if (session_.isRunning()) {
    beginRecording();
    return;
  }
  switch (permissionStatus_()) {
    // Denied only sets the text; no prompt is shown.
    case PermissionStatus::denied: lastRecordingError_.assign(std::string(kAccessDeniedText)); break;
    case PermissionStatus::unknown:
      requestCaptureAccess([this](bool granted) {
        if (granted) beginRecording();
      });
      break;
    case PermissionStatus::granted: beginRecording(); break;
  }
}

void RecordingModel::beginRecording() {
  // An access answer may come while the application quits.
  if (refusesNewRecordings_) return;
  // Made ready at every start: a cache cleaner may have removed it since the last one. A folder
  // that is not this user's own alone is never used.
  if (std::string why = preparePrivateRecordingFolder(temporaryFolder_); !why.empty()) {
    log_.error("The recordings folder cannot be used: " + why);
    lastRecordingError_.assign(kPrivateFolderPrefix + why);
    return;
  }
  // Two recordings within one second, in this process or another, both keep their files.
  const ReservedRecordingFile file =
      reserveRecordingFile(temporaryFolder_, recordingFileName(wallClock_.now()), saveDirectoryURL_());
  // reserveRecordingFile reports failure through a non-empty error text.
  if (!file.error.empty()) {
    log_.error(file.error);
    lastRecordingError_.assign(file.error);
    return;
  }
  // With no running session, devices are refreshed and the session configured before the recorder
  // is armed.
  if (!session_.isRunning()) {
    refreshDevices();
    configureSession();
  }
  RecordingCallbacks callbacks;
  // The recorder's callbacks hop to main, gated like the access answers.
  callbacks.writerFailed = [this, hop = mainHop()](std::string description) {
    hop([this, description = std::move(description)] { writerFailed(description); });
  };
  callbacks.ended = [this, hop = mainHop()](RecordingEnd end) {
    hop([this, end = std::move(end)] { recordingEnded(end); });
  };
  // The writer reads the shared atomic, so a rate set by setTargetFPS reaches a writer not yet set
  // up.
  callbacks.targetFPS = [fps = writerFPS_] { return fps->load(); };
  // Counted before arming; recordingSettled lowers it after recordingEnded.
  ++recordingsInFlight_;
  // Before the recorder takes frames, so that the movie starts at the first full-size one.
  askCameraFrameSize(FrameSizeLimit{});
  recorder_.arm(file.path, std::move(callbacks));
  // Taken from the main queue's clock, the same one the duration timer and stopRecording read.
  recordingStartTime_ = mainQueue_.now();
  isRecording_.assign(true);
  // A second start before a stop replaces the timer rather than leaving the old one ticking.
  durationTimer_ = std::make_unique<detail::RepeatingTimer>(
      mainQueue_, durationFromSeconds(kRecordingDurationInterval), [this] {
        // Every 0.5 seconds the elapsed time since the start is published.
        if (recordingStartTime_) recordingDuration_.assign(toSeconds(mainQueue_.now() - *recordingStartTime_));
      });
}

void RecordingModel::stopRecording() {
  // A stop with no recording does nothing, so finish is called once per recording.
  if (!isRecording_()) return;
  isRecording_.assign(false);
  durationTimer_.reset();
  recordingDuration_.assign(0);
  // Kept for recordingEnded: a 0.4-second start and stop ends without a text, 1.0 second or more
  // shows kNoPictureText.
  lastRecordingLength_ = recordingStartTime_ ? toSeconds(mainQueue_.now() - *recordingStartTime_) : 0;
  recordingStartTime_.reset();
  // Does not block; the outcome arrives later through callbacks.ended.
  recorder_.finish();
  // With isRecording false the limit may drop back to the preview sizes.
  updateCameraFrameSize();
}

void RecordingModel::writerFailed(std::string description) {
  // The text is set first; stopRecording does not clear it.
  lastRecordingError_.assign(std::move(description));
  stopRecording();
}

void RecordingModel::recordingEnded(RecordingEnd end) {
  switch (end.kind) {
    case RecordingEnd::Kind::noPicture:
      // A start and stop within a moment is a change of mind; longer, the camera gave nothing.
      if (lastRecordingLength_ >= kNoPictureNoticeAfter) lastRecordingError_.assign(std::string(kNoPictureText));
      releaseRecordingFolderAccess();
      break;
    case RecordingEnd::Kind::writerFailed:
      // Without a text of its own, an earlier writerFailed text stays.
      if (end.error) {
        lastRecordingError_.assign(*end.error);
        lastSavedURL_.assign(std::nullopt);
      }
      releaseRecordingFolderAccess();
      break;
    // The move path also releases the folder access itself.
    case RecordingEnd::Kind::finished: moveRecordingToSaveFolder(end.file, end.error); break;
  }
  // Every kind of end, failures included, lowers the in-flight count.
  recordingSettled();
}

void RecordingModel::moveRecordingToSaveFolder(const std::filesystem::path& file,
                                               const std::optional<std::string>& writerError) {
  // After a failure the file holds what was written before it, which plays: it is saved like
  // any other, and the failure stays shown unless the move has its own text.
  if (writerError) lastRecordingError_.assign(*writerError);
  // Tested again at the end, since the folder may have become unwritable while recording.
  if (!saveFolder_.testSaveDirectory(saveDirectoryURL_())) {
    // The file is never deleted while it lies in the private folder.
    lastSavedURL_.assign(file);
    lastRecordingError_.assign(kSavedToTempPrefix + saveDirectoryDisplay_() + kNotWritableSuffix);
    saveDirectoryReady_.assign(false);
  } else if (RecordingMove move = moveRecordingIntoFolder(file, saveDirectoryURL_()); move.moved) {
    lastSavedURL_.assign(move.destination);
    // A successful move after a writer error keeps that error's text.
    if (!writerError) lastRecordingError_.assign(std::nullopt);
  } else {
    lastSavedURL_.assign(file);
    // The file stays in the private folder and lastSavedURL points there, so reveal still finds
    // it.
    lastRecordingError_.assign(kCouldNotMovePrefix + saveDirectoryDisplay_() + ": " + move.error);
    saveDirectoryReady_.assign(false);
  }
  releaseRecordingFolderAccess();
}

void RecordingModel::releaseRecordingFolderAccess() { stopSessionIfIdle(); }

void RecordingModel::recordingSettled() {
  // Guarded so an end without a matching start never goes below zero.
  if (recordingsInFlight_ > 0) --recordingsInFlight_;
  if (recordingsInFlight_ > 0) return;
  // The list is swapped out before the calls, so a waiter that registers another does not change
  // this loop.
  auto waiters = std::exchange(settledWaiters_, {});
  for (auto& done : waiters) done();
}

void RecordingModel::prepareForQuit() {
  // Set before stopping, so a pending access answer cannot start a recording through
  // beginRecording.
  refusesNewRecordings_ = true;
  stopRecording();
}

void RecordingModel::whenRecordingSettled(std::function<void()> done) {
  if (!done) return;
  // With nothing in flight the waiter runs at once, inside this call.
  if (recordingsInFlight_ == 0) {
    done();
    return;
  }
  settledWaiters_.push_back(std::move(done));
}

std::string RecordingModel::formattedDuration() const { return formatDuration(recordingDuration_()); }

std::string RecordingModel::formatDuration(double seconds) {
  // NaN and negatives read as 0; the cap keeps the integer conversion defined.
  constexpr double kMaxSeconds = 1e15;
  // For example, 125.9 becomes 125 and gives "02:05"; NaN fails the comparison and gives "00:00".
  double s = (seconds > 0) ? std::trunc(std::min(seconds, kMaxSeconds)) : 0;
  auto whole = static_cast<std::int64_t>(s);
  char buf[48];
  // The width only pads: 6000 seconds gives "100:00".
  std::snprintf(buf, sizeof buf, "%02" PRId64 ":%02" PRId64, whole / 60, whole % 60);
  return buf;
}

// ---------------------------------------------------------------- save folder

void RecordingModel::checkSaveDirectory() {
  saveDirectoryReady_.assign(saveFolder_.testSaveDirectory(saveDirectoryURL_()));
  // Only logs; the caller decides whether to prompt.
  if (!saveDirectoryReady_()) log_.error("Save directory not ready: " + saveDirectoryURL_().string());
}

void RecordingModel::chooseSaveDirectory(bool needsFolderCreation) {
  std::optional<std::filesystem::path> chosen = saveFolder_.chooseSaveDirectory(needsFolderCreation);
  if (!chosen) return;  // cancelled: nothing changes
  setSaveDirectoryURL(*chosen);
  checkSaveDirectory();
}

void RecordingModel::promptForSaveDirectory() {
  // Posted, so the modal chooser does not run inside startRecording; folder creation is offered
  // while no choice is stored.
  onMain([this] { chooseSaveDirectory(!saveFolder_.hasStoredChoice()); });
}

void RecordingModel::openSaveDirectory() { saveFolder_.openSaveDirectory(saveDirectoryURL_()); }

void RecordingModel::resetSaveDirectory() {
  // The default folder is stored like any choice, then tested.
  setSaveDirectoryURL(saveFolder_.defaultSaveDirectory());
  checkSaveDirectory();
}

void RecordingModel::revealLastRecording() { saveFolder_.revealLastRecording(lastSavedURL_()); }

}  // namespace cw
