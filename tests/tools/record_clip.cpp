// record_clip: records one movie through the real recording path: the recording model, the
// capture session over the camera CUEWRIGHT_CAMERA names (a synthetic camera when it is not
// set), the frame path and the FFmpeg movie writer, into the private recordings folder
// ($XDG_CACHE_HOME/cuewright/recordings) and then into FOLDER. Prints one JSON line: the saved
// file, or null, and the error text the user would see (a saved file may come with one: the
// part written before a failure).
//
//   record_clip --seconds 3 --out /tmp/clips [--fps 30] [--quality 720p] [--audio speech.wav]
//   {"saved":"/tmp/clips/cuewright_2025-03-07_14-05-09.mov","error":null,"quitBySignal":false}
//
// A recording that stops by itself (the writer failed) ends the run once it is saved. SIGTERM
// or SIGINT while it records takes the application's quit path (RecordingQuitWait): the
// recording stops and the file is finished and moved before it prints and ends; another
// signal meanwhile joins that quit. Exit status: 0 when a file was saved, 1 when none was, 2
// for bad arguments.
//
// --virtual-camera also turns the virtual camera on, as the recording panel's button does:
// the frame path then feeds the sink-stream connector, which finds the extension of this
// user's runtime folder; the line gains "virtualCameraFramesSent", the frames the connector
// handed to the extension.
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "app/capture/CaptureSessionController.h"
#include "app/capture/RecordingModel.h"
#include "app/capture/RecordingQuitWait.h"
#include "app/capture/devices/SystemCaptureDevices.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "app/capture/recording/FileSystemSaveFolder.h"
#include "app/capture/recording/MovieFileRecorder.h"
#include "app/capture/recording/PrivateRecordingFolder.h"
#include "app/capture/recording/UserVideosFolder.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"
#include "app/capture/virtualcamera/VirtualCameraChannel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/CameraBackendFromEnvironment.h"
#include "platform/media/CaptureAccessBroker.h"
#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/PulseAudioMicrophones.h"
#include "platform/media/SyntheticCameraSetup.h"
#include "platform/media/WavFileMicrophones.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/SocketSystemObject.h"

namespace {

using namespace cw;

const Duration kQuitWait = durationFromSeconds(RecordingQuitWait::kLimit);  // as the application's quit

// No dialogs here: a folder that cannot be written fails the start with its text.
class NoFolderPicker final : public FolderPicker {
 public:
  std::optional<std::filesystem::path> chooseFolder(const FolderPickerRequest&) override { return std::nullopt; }
};
class NoFileBrowser final : public FileBrowser {
 public:
  void openFolder(const std::filesystem::path&) override {}
  void revealFile(const std::filesystem::path&) override {}
};

// The extension's notifications of readers only matter to the panel.
class NoNotifications final : public VirtualCameraChannel {
 public:
  Cancellable observeNotification(const std::string&, std::function<void()>) override { return {}; }
};

struct Arguments {
  bool virtualCamera = false;
  double seconds = 0;
  std::filesystem::path out;
  std::optional<double> fps;
  std::optional<std::string> quality;
  std::optional<std::string> audio;
};

std::optional<Arguments> parse(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--virtual-camera") {
      a.virtualCamera = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    char* end = nullptr;
    if (arg == "--seconds") {
      a.seconds = std::strtod(value, &end);
      if (!end || *end || !(a.seconds > 0 && a.seconds <= 3600)) return std::nullopt;
    } else if (arg == "--fps") {
      a.fps = std::strtod(value, &end);
      if (!end || *end || !(*a.fps >= 1 && *a.fps <= 240)) return std::nullopt;
    } else if (arg == "--out") {
      a.out = std::filesystem::absolute(value);
    } else if (arg == "--quality") {
      a.quality = value;
    } else if (arg == "--audio") {
      a.audio = value;
    } else {
      return std::nullopt;
    }
  }
  if (a.seconds <= 0 || a.out.empty()) return std::nullopt;
  return a;
}

// The end of the run, as the main queue reports it.
struct Outcome {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  nlohmann::json result;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = parse(argc, argv);
  if (!args) {
    std::cerr << "usage: record_clip --seconds S --out FOLDER [--fps N] [--quality ID] [--audio WAV] "
                 "[--virtual-camera]\n";
    return 2;
  }
  // The signals are waited for on a thread of their own; every other thread keeps them blocked.
  sigset_t quitSignals;
  sigemptyset(&quitSignals);
  sigaddset(&quitSignals, SIGTERM);
  sigaddset(&quitSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);

  const char* cameraSetting = std::getenv(kCameraEnvironmentVariable);
  std::unique_ptr<CameraBackend> cameras = makeCameraBackend(cameraSetting ? cameraSetting : "synthetic");
  std::unique_ptr<MicrophoneBackend> microphones;
  if (args->audio)
    microphones = std::make_unique<WavFileMicrophones>(*args->audio);
  else
    microphones = std::make_unique<PulseAudioMicrophones>();

  const std::filesystem::path home = userHomeFolder();
  // Made ready and checked by the model at the start, as in the application.
  const std::filesystem::path privateFolder = privateRecordingFolder(std::getenv("XDG_CACHE_HOME"), home);

  auto prefs = Preferences::inMemory();
  SerialQueue main("com.cuewright.recordClip.main");
  SerialQueue videoProcessing("com.cuewright.videoProcessing");
  SerialQueue sessionQueue("com.cuewright.captureSession");
  SystemWallClock wallClock;
  SystemCaptureDevices devices(*cameras, *microphones);
  CaptureAccessBroker access([&] { return cameras->probeAccess(); }, [&] { return microphones->probeAccess(); });
  MediaCaptureSession mediaSession;
  CaptureSessionController session({sessionQueue, videoProcessing, mediaSession, *cameras, *microphones});
  NoFolderPicker picker;
  NoFileBrowser browser;
  FileSystemSaveFolder saveFolder({*prefs, picker, browser, home, args->out});
  FfmpegMovieWriterMaker writers;
  SerialQueue writerSetup("com.cuewright.movieWriterSetup");
  MovieFileRecorder recorder(videoProcessing, writerSetup, writers);
  std::filesystem::path providers;
  if (args->virtualCamera) {
    std::string why;
    auto root = vcam::RuntimeFolder::open(&why);
    auto found = root ? vcam::RuntimeFolder::ensureBelow(*root, "vcam/providers", &why) : std::nullopt;
    if (!found) {
      std::cerr << "record_clip: no virtual camera: " << why << "\n";
      return 1;
    }
    providers = *found;
  }
  NoNotifications channel;
  vcam::SocketSystemObject system(providers, "record_clip");
  // After the parts its blocks use, so it has ended before they go.
  SerialQueue sinkConnection("com.cuewright.sinkConnection");
  std::optional<SinkStreamConnector> connector;
  if (args->virtualCamera) connector.emplace(main, sinkConnection, channel, system);
  Outcome outcome;
  bool quitBySignal = false;
  std::unique_ptr<RecordingModel> model;
  std::unique_ptr<RecordingQuitWait> quitWait;
  Cancellable stoppedByItself;

  auto report = [&] {
    nlohmann::json r;
    const auto& saved = model->lastSavedURL()();
    r["saved"] = saved ? nlohmann::json(saved->string()) : nlohmann::json(nullptr);
    const auto& error = model->lastRecordingError()();
    r["error"] = error ? nlohmann::json(*error) : nlohmann::json(nullptr);
    r["quitBySignal"] = quitBySignal;
    std::lock_guard lock(outcome.mutex);
    if (outcome.done) return;
    outcome.result = std::move(r);
    outcome.done = true;
    outcome.changed.notify_all();
  };
  // The end of the recording's time: stop, then wait for the file to be finished and moved.
  auto stop = [&] {
    model->stopRecording();
    model->whenRecordingSettled(report);
  };
  // The quit takes the application's path.
  auto quit = [&] { quitWait->request([&](bool) { report(); }); };

  main.post([&] {
    model = std::make_unique<RecordingModel>(
        RecordingModel::Services{*prefs, main, videoProcessing, wallClock, devices, access, session, recorder,
                                 saveFolder, privateFolder, std::make_unique<VideoProcessor>()});
    session.setSampleSink(model->sampleSink());
    if (connector) model->setSinkStreamConnector(&*connector);
    quitWait = std::make_unique<RecordingQuitWait>(*model, main);
    model->requestCaptureAccess([&](bool granted) {
      if (!granted) {
        report();
        return;
      }
      if (args->quality) model->setSelectedQualityID(*args->quality);
      if (args->fps) model->setTargetFPS(*args->fps);
      if (connector) model->setVirtualCameraEnabled(true);
      model->startRecording();
      if (!model->isRecording()()) {
        report();  // the folders or access refused it: the text says why
        return;
      }
      // A writer that fails stops the recording at once; the run ends once it is saved.
      stoppedByItself = model->isRecording().publisher().dropFirst().sink([&](bool recording) {
        if (!recording) model->whenRecordingSettled(report);
      });
      main.postAfter(durationFromSeconds(args->seconds), stop);
    });
  });

  // Every signal asks for the quit; one during the wait joins it.
  std::thread signals([&] {
    for (;;) {
      int signal = 0;
      if (sigwait(&quitSignals, &signal) != 0) return;
      main.post([&] {
        quitBySignal = true;
        if (quitWait) quit();
      });
    }
  });
  signals.detach();

  nlohmann::json result;
  {
    std::unique_lock lock(outcome.mutex);
    // The recording's length, the camera's start and the quit's own wait bound the run.
    const auto limit = durationFromSeconds(args->seconds) + std::chrono::seconds(30) + kQuitWait;
    if (!outcome.changed.wait_for(lock, limit, [&] { return outcome.done; }))
      outcome.result = {{"saved", nullptr}, {"error", "The recording did not end in time"}};
    result = outcome.result;
  }
  result["quitBySignal"] = quitBySignal;
  // The camera stops and the queues run dry before what their work uses goes (and before the
  // connector's counters are read).
  session.stop();
  sessionQueue.sync();
  videoProcessing.sync();
  sinkConnection.sync();
  if (connector) {
    const SinkStreamConnector::Counters c = connector->counters();
    result["virtualCameraFramesSent"] = c.framesSent;
  }
  std::cout << result.dump() << std::endl;
  main.post([&] {
    stoppedByItself.cancel();
    quitWait.reset();
    if (model && connector) model->setSinkStreamConnector(nullptr);
    model.reset();
  });
  main.sync();
  sinkConnection.sync();
  return result["saved"].is_null() ? 1 : 0;
}
