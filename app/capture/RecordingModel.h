// RecordingModel: the camera, microphone and recording state of the application: the chosen
// devices, quality and frame rate (stored in the "cw.rec." preferences), the discovered device
// lists, the access status, the panel and preview flags, the recording's state and texts, and
// the enhancement snapshot handed to the frame path ten times a second.
//
// The camera session, the movie writer, the save folder and the virtual camera are reached
// through small interfaces (CaptureSessionControl, MovieRecorder, SaveFolder,
// SinkStreamConnector), so the decisions here run against fakes on virtual time. The frame
// path (FramePath) does the per-frame work on the processing queue; the session delivers its
// samples to sampleSink().
//
//   RecordingModel recording({prefs, main, processing, wallClock, devices, access, session,
//                              recorder, saveFolder, privateFolder, std::make_unique<VideoProcessor>()});
//   session.setSampleSink(recording.sampleSink());
//   recording.enhancementModel = &enhancement;
//   recording.setVirtualCameraEnabled(true);   // asks for access if needed, then starts
//
// Main thread only, except where a function says otherwise. Answers of the access request
// and of the session arrive on other threads and hop to the main queue; every posted
// continuation holds the model weakly.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/capture/CaptureSampleSink.h"
#include "app/capture/CaptureSessionControl.h"
#include "app/capture/detail/RepeatingTimer.h"
#include "app/capture/devices/CameraImage.h"
#include "app/capture/devices/CaptureDevice.h"
#include "app/capture/devices/CaptureDeviceProvider.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "app/capture/recording/MovieRecorder.h"
#include "app/capture/recording/SaveFolder.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/CaptureAccess.h"

namespace cw {

class CameraEnhancementModel;
class FramePath;
class SinkStreamConnector;

inline constexpr const char* kRecCameraIDKey = "cw.rec.cameraID";
inline constexpr const char* kRecMicIDKey = "cw.rec.micID";
inline constexpr const char* kRecQualityIDKey = "cw.rec.qualityID";
inline constexpr const char* kRecFPSKey = "cw.rec.fps";

inline constexpr double kDefaultTargetFPS = 30;             // frames per second
inline constexpr double kEnhancementSnapshotInterval = 0.1;  // seconds
// Asked of the camera while the previews show no picture: its smallest reduction.
inline constexpr FrameSizeLimit kSmallestFrameSize{1, 1};
inline constexpr double kRecordingDurationInterval = 0.5;    // seconds
// Candidate rates offered when a range of the camera reaches them (frames per second).
inline constexpr double kCandidateFPS[] = {24, 25, 30, 48, 60, 120};
// A range offers a candidate up to this much above its maximum (frames per second).
inline constexpr double kFPSOfferTolerance = 0.5;
// A recording stopped this soon after its start without a camera frame ends without a word;
// a longer one says that no picture arrived (seconds).
inline constexpr double kNoPictureNoticeAfter = 1.0;

class RecordingModel final : public ObservableObject {
 public:
  // Camera and microphone access together: granted means both were granted.
  enum class PermissionStatus { unknown, granted, denied };

  struct QualityPreset {
    std::string id;
    std::string label;
    CaptureSessionPreset preset;
    friend bool operator==(const QualityPreset&, const QualityPreset&) = default;

    // "4K", "1080p", "720p", "480p" in that order; built once, on first use.
    [[nodiscard]] static const std::vector<QualityPreset>& all();
    // The preset of the entry with that id, else size1920x1080.
    [[nodiscard]] static CaptureSessionPreset presetFor(std::string_view id);
  };

  struct Services {
    Preferences& prefs;
    Scheduler& mainQueue;
    Scheduler& processingQueue;  // "com.cuewright.videoProcessing"
    const WallClock& wallClock;  // names the recording files
    CaptureDeviceProvider& devices;
    CaptureAccess& access;
    CaptureSessionControl& session;
    MovieRecorder& recorder;
    SaveFolder& saveFolder;
    // The private folder recordings are written in; made ready, and refused unless it is this
    // user's own alone, at every start.
    std::filesystem::path temporaryFolder;
    std::unique_ptr<VideoProcessor> videoProcessor;  // none when it cannot be built
  };

  // Reads the four "cw.rec." keys (without their side effects), takes the save folder and
  // tests it. Discovers no devices, asks no access, starts no session and no timer.
  explicit RecordingModel(Services services);
  ~RecordingModel() override;

  // ---- Published fields ----
  [[nodiscard]] const Published<std::string>& selectedCameraID() const { return selectedCameraID_; }
  [[nodiscard]] const Published<std::string>& selectedMicID() const { return selectedMicID_; }
  [[nodiscard]] const Published<std::string>& selectedQualityID() const { return selectedQualityID_; }
  [[nodiscard]] const Published<double>& targetFPS() const { return targetFPS_; }
  [[nodiscard]] const Published<std::filesystem::path>& saveDirectoryURL() const { return saveDirectoryURL_; }
  [[nodiscard]] const Published<std::string>& saveDirectoryDisplay() const { return saveDirectoryDisplay_; }
  [[nodiscard]] const Published<std::vector<CaptureDevice>>& cameras() const { return cameras_; }
  [[nodiscard]] const Published<std::vector<CaptureDevice>>& microphones() const { return microphones_; }
  [[nodiscard]] const Published<std::vector<double>>& availableFPS() const { return availableFPS_; }
  [[nodiscard]] const Published<bool>& isRecording() const { return isRecording_; }
  [[nodiscard]] const Published<bool>& isExpanded() const { return isExpanded_; }
  [[nodiscard]] const Published<bool>& isEyelineActive() const { return isEyelineActive_; }
  [[nodiscard]] const Published<bool>& isFullPreviewShowing() const { return isFullPreviewShowing_; }
  [[nodiscard]] const Published<double>& recordingDuration() const { return recordingDuration_; }
  [[nodiscard]] const Published<std::optional<std::filesystem::path>>& lastSavedURL() const { return lastSavedURL_; }
  [[nodiscard]] const Published<std::optional<std::string>>& lastRecordingError() const { return lastRecordingError_; }
  [[nodiscard]] const Published<bool>& saveDirectoryReady() const { return saveDirectoryReady_; }
  [[nodiscard]] const Published<PermissionStatus>& permissionStatus() const { return permissionStatus_; }
  [[nodiscard]] const Published<CameraImageRef>& currentFrame() const { return currentFrame_; }
  [[nodiscard]] const Published<double>& frameAspectRatio() const { return frameAspectRatio_; }
  [[nodiscard]] const Published<bool>& virtualCameraEnabled() const { return virtualCameraEnabled_; }

  // ---- Setters with side effects (on every assignment, equal values too) ----
  // Stored; then, unless devices are being refreshed, applyDeviceSelection.
  void setSelectedCameraID(std::string v);
  void setSelectedMicID(std::string v);
  // Stored, then applyQualityPreset.
  void setSelectedQualityID(std::string v);
  // Stored, then applyFrameRate.
  void setTargetFPS(double v);
  // Then updateSessionForVirtualCamera: callers only assign.
  void setVirtualCameraEnabled(bool v);
  // When the new value is false, stopSessionIfIdle.
  void setIsFullPreviewShowing(bool v);
  // Stores the choice (the default folder removes it) and updates the display.
  void setSaveDirectoryURL(std::filesystem::path folder);

  // ---- Plain published values ----
  void setIsExpanded(bool v) { isExpanded_.assign(v); }
  void setIsEyelineActive(bool v) { isEyelineActive_.assign(v); }
  void setCurrentFrame(CameraImageRef v) { currentFrame_.assign(std::move(v)); }
  void setFrameAspectRatio(double v) { frameAspectRatio_.assign(v); }

  // Set once by the application delegate at launch; it outlives the model.
  CameraEnhancementModel* enhancementModel = nullptr;
  // Set by the application delegate at launch, and to none before the connector goes: from
  // then on no frame reaches it.
  void setSinkStreamConnector(SinkStreamConnector* connector);
  [[nodiscard]] SinkStreamConnector* sinkStreamConnector() const { return sinkStreamConnector_; }

  // Where the capture session delivers its samples (the frame path). Any thread.
  [[nodiscard]] std::shared_ptr<CaptureSampleSink> sampleSink() const;

  // ---- Devices and access ----
  // Rediscovers cameras and microphones, settles both selections and the frame-rate list.
  void refreshDevices();
  // The cameras without the application's own virtual camera, in the order of cameras().
  [[nodiscard]] std::vector<CaptureDevice> realCameras() const;
  // The rates the selected camera offers; a target it cannot deliver becomes the highest.
  void updateAvailableFPS();
  // For the settings tabs: granted refreshes; unknown asks first; denied does nothing.
  void requestPermissionAndRefresh();
  // Camera, then microphone; `completion` gets true when both were granted (main queue).
  void requestCaptureAccess(std::function<void(bool)> completion);
  [[nodiscard]] bool isInitializing() const { return isInitializing_; }

  // ---- Enhancement snapshot ----
  void startEnhancementTimer();
  void updateEnhancementSnapshot();
  void stopEnhancementTimer();
  [[nodiscard]] bool hasEnhancementTimer() const { return enhancementTimer_ != nullptr; }
  // The frame path's view of the enhancement settings; none: frames pass unenhanced.
  // Processing queue only.
  [[nodiscard]] std::optional<VideoProcessor::Snapshot> enhancementSnapshot() const;

  // ---- Capture session ----
  void startEyeline();
  void startEyelineGranted();
  void configureSession();
  void applyDeviceSelection();
  void applyQualityPreset();
  void applyFrameRate();
  void updateSessionForVirtualCamera();
  void ensurePermissionThenStart();
  void startVirtualCameraSession();
  // Stops the session unless recording, the full preview, the eyeline, another application
  // reading the virtual camera or the virtual camera itself still needs it.
  void stopSessionIfIdle();
  void stopSession();

  // ---- Camera frame size ----
  // Each camera preview's size in device pixels, so that the camera delivers no more while only
  // previews use it. A view's source adds itself once, sets the size it shows the picture at as
  // the view paints (0 x 0: no picture shown) and removes itself when it goes.
  [[nodiscard]] int addPreview();
  void setPreviewSize(int preview, FrameSize shown);
  void removePreview(int preview);
  // What the camera is asked for: none (its full size) while a recording runs, the virtual
  // camera is on or the full preview shows, and while no preview has said its size; else the
  // largest preview's width and height, kSmallestFrameSize when every one shows nothing.
  [[nodiscard]] FrameSizeLimit cameraFrameSizeLimit() const;

  // ---- Recording ----
  void startRecording();
  void beginRecording();
  void stopRecording();
  // "MM:SS" of recordingDuration; minutes are not limited to two digits.
  [[nodiscard]] std::string formattedDuration() const;
  // From the movie writer when it cannot be created or started: the text, then a stop.
  void writerFailed(std::string description);
  // How the recorder ended the recording: the move into the save folder, or the texts.
  void recordingEnded(RecordingEnd end);
  // Moves the finished file into the save folder, or keeps it and says why.
  void moveRecordingToSaveFolder(const std::filesystem::path& file, const std::optional<std::string>& writerError);
  // At the end of every recording; lets the session stop when nothing else needs it.
  void releaseRecordingFolderAccess();
  [[nodiscard]] std::optional<MonoTime> recordingStartTime() const { return recordingStartTime_; }
  [[nodiscard]] bool hasDurationTimer() const { return durationTimer_ != nullptr; }
  // A recording runs, or its file is still being finished or moved.
  [[nodiscard]] bool hasRecordingInFlight() const { return recordingsInFlight_ > 0; }
  // Runs `done` once no recording is in flight: at once when none is, else right after the
  // last one has been moved or given up. For the quit, which waits for it.
  void whenRecordingSettled(std::function<void()> done);
  // The quit: stops a running recording, and from now on no recording starts.
  void prepareForQuit();
  [[nodiscard]] bool refusesNewRecordings() const { return refusesNewRecordings_; }

  // ---- Save folder ----
  // Sets saveDirectoryReady from the write test; logs when the folder is not ready.
  void checkSaveDirectory();
  // The chooser (modal); a confirmed folder becomes the save folder and is tested.
  void chooseSaveDirectory(bool needsFolderCreation);
  // Later, on the main queue: the chooser, asking for a new folder while none is chosen.
  void promptForSaveDirectory();
  // The folder in the file manager.
  void openSaveDirectory();
  // Back to the default folder, tested.
  void resetSaveDirectory();
  // The last recording selected in the file manager; nothing when it is gone.
  void revealLastRecording();

  // ---- Pure helpers ----
  [[nodiscard]] static std::string formatDuration(double seconds);
  [[nodiscard]] static std::vector<double> offeredRates(const std::vector<FrameRateRange>& ranges);
  // The camera the session opens: the selected one, else the first; never the own virtual
  // camera, so none when that is all there is.
  [[nodiscard]] static std::optional<CaptureDevice> sessionCamera(const std::vector<CaptureDevice>& cameras,
                                                                  const std::string& selectedID);
  // The snapshot with every NaN or infinite value replaced by that value's neutral one.
  [[nodiscard]] static VideoProcessor::Snapshot finiteSnapshot(VideoProcessor::Snapshot snapshot);

 private:
  [[nodiscard]] std::optional<CaptureDevice> resolvedCamera() const;
  [[nodiscard]] std::optional<CaptureDevice> resolvedMicrophone() const;
  // Closed, under its lock, when the model goes: from then on nothing more is posted to the
  // main queue, which may go right after the model (a writer finishing late at teardown).
  struct Gate {
    std::mutex mutex;
    bool open = true;
  };
  // Posts work to the main queue to run only while the model exists. Copies are taken into
  // callbacks that come on other threads, where the model itself must not be touched.
  struct MainHop {
    Scheduler* main;
    std::shared_ptr<Gate> gate;
    void operator()(std::function<void()> work) const;
  };
  [[nodiscard]] MainHop mainHop() const;
  void onMain(std::function<void()> work);
  void recordingSettled();
  // Tells the session cameraFrameSizeLimit() when it changed.
  void updateCameraFrameSize();
  void askCameraFrameSize(FrameSizeLimit limit);

  Preferences& prefs_;
  Scheduler& mainQueue_;
  Scheduler& processingQueue_;
  const WallClock& wallClock_;
  CaptureDeviceProvider& devices_;
  CaptureAccess& access_;
  CaptureSessionControl& session_;
  MovieRecorder& recorder_;
  SaveFolder& saveFolder_;
  std::filesystem::path temporaryFolder_;
  Logger log_{kAppLogSubsystem, "Recording"};
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();  // for posted work
  std::shared_ptr<FramePath> framePath_;
  // targetFPS for the writer's set-up on the processing queue.
  std::shared_ptr<std::atomic<double>> writerFPS_;
  SinkStreamConnector* sinkStreamConnector_ = nullptr;

  Published<std::string> selectedCameraID_;
  Published<std::string> selectedMicID_;
  Published<std::string> selectedQualityID_;
  Published<double> targetFPS_;
  Published<std::filesystem::path> saveDirectoryURL_;
  Published<std::string> saveDirectoryDisplay_;
  Published<std::vector<CaptureDevice>> cameras_;
  Published<std::vector<CaptureDevice>> microphones_;
  Published<std::vector<double>> availableFPS_;
  Published<bool> isRecording_;
  Published<bool> isExpanded_;
  Published<bool> isEyelineActive_;
  Published<bool> isFullPreviewShowing_;
  Published<double> recordingDuration_;
  Published<std::optional<std::filesystem::path>> lastSavedURL_;
  Published<std::optional<std::string>> lastRecordingError_;
  Published<bool> saveDirectoryReady_;
  Published<PermissionStatus> permissionStatus_;
  Published<CameraImageRef> currentFrame_;
  Published<double> frameAspectRatio_;
  Published<bool> virtualCameraEnabled_;

  bool isInitializing_ = false;
  std::unique_ptr<detail::RepeatingTimer> durationTimer_;
  std::unique_ptr<detail::RepeatingTimer> enhancementTimer_;
  std::optional<MonoTime> recordingStartTime_;
  double lastRecordingLength_ = 0;  // seconds from start to stop
  int recordingsInFlight_ = 0;
  bool refusesNewRecordings_ = false;
  std::vector<std::function<void()>> settledWaiters_;
  std::map<int, std::optional<FrameSize>> previewSizes_;  // none: not said yet
  int nextPreview_ = 0;
  std::optional<FrameSizeLimit> askedFrameSize_;  // last told to the session
};

}  // namespace cw
