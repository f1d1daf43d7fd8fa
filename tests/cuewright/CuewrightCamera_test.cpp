// The camera side of the application as a user meets it, on a real X server with synthetic
// cameras: the eyeline picture behind the text, the record button clicked twice leaving a
// movie in ~/Videos/cuewright, a quit while recording leaving a finished one, and the
// virtual camera switched on from the panel feeding another program, with the camera closed
// once that program leaves and nothing else needs it. Inside an Xvfb session; every wait is
// bounded.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/capture/panel/RecordingPanelLook.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "platform/vcam/ExtensionRegistry.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/UniqueFd.h"
#include "tests/cuewright/detail/AppRun.h"
#include "tests/cuewright/detail/XwdImage.h"
#include "tests/fakes/PngFiles.h"
#include "tests/fakes/PulseAudioDaemon.h"
#include "tests/fakes/ToolOutput.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kCamera = "synthetic:Desk=1280x720@1-30";

bool colourful(std::uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}

int colourfulPixels(const XwdImage& shot) {
  int n = 0;
  for (std::uint32_t p : shot.pixels) n += colourful(p);
  return n;
}

int colourfulPixels(const PixelBuffer& frame) {
  int n = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const std::uint8_t* p = frame.row(y) + x * 4;
      n += colourful(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }
  return n;
}

// The centre of a toolbar item in the recording panel, in the panel's pixels (one a point).
std::pair<int, int> toolbarCentre(RecordingToolbarItemKind kind, bool extensionInstalled) {
  RecordingPanelState state;
  state.isInstalled = extensionInstalled;
  state.permissionStatus = RecordingModel::PermissionStatus::granted;
  const auto items = recordingToolbarItems(state);
  const auto lefts = recordingToolbarLefts(items, kTimeTextMinWidth);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].kind == kind)
      return {int(lefts[i] + toolbarItemWidth(kind, kTimeTextMinWidth) / 2), int(kRecordingToolbarHeight / 2)};
  ADD_FAILURE() << "no such item";
  return {0, 0};
}

// The recording panel: the right one of the two side panels.
std::optional<XWindow> recordingPanel() {
  std::optional<XWindow> found;
  for (const XWindow& w : viewable(appWindows()))
    if (w.frame.width == kSidePanelWidth && (!found || w.frame.x > found->frame.x)) found = w;
  return found;
}

std::vector<fs::path> movies(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".mov") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

json probe(const fs::path& file) {
  const ToolResult r = cw::test::runTool(std::vector<std::string>{"ffprobe", "-v", "error", "-show_streams", "-of", "json", file});
  return json::parse(r.out, nullptr, false);
}

std::vector<std::string> codecs(const fs::path& file) {
  std::vector<std::string> out;
  const json info = probe(file);
  if (info.is_object())
    for (const auto& s : info["streams"]) out.push_back(s.value("codec_name", ""));
  return out;
}

// What ffmpeg reports decoding the whole file; empty when clean. The frames keep the camera's
// own times (a loaded machine delivers them unevenly): no output rate or time base is forced on
// them, where two close frames would fall on one tick.
std::string decodingErrors(const fs::path& file) {
  const ToolResult r = cw::test::runTool(std::vector<std::string>{"ffmpeg", "-v", "error", "-i", file, "-fps_mode", "passthrough", "-enc_time_base", "-1", "-f", "null", "-"});
  return r.status == 0 ? r.err : "ffmpeg failed: " + r.err;
}

TEST(CuewrightCameraX11, DISABLED_TheEyelineShowsTheCameraAndTheRecordButtonRecordsIntoVideos) {
  ASSERT_TRUE(inX11Session());
  for (const char* tool : {"xdotool", "xwd", "ffprobe", "ffmpeg"})
    if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  if (!PulseAudioDaemon::installed()) GTEST_SKIP() << "no PulseAudio daemon";
  QTemporaryDir scratch;
  PulseAudioDaemon pulse(scratch.path().toStdString() + "/pulse");
  ASSERT_TRUE(pulse.start());
  QProcessEnvironment env;
  env.insert("CUEWRIGHT_CAMERA", kCamera);
  env.insert("PULSE_SERVER", QString::fromStdString(pulse.server()));
  AppRun app(json{{"cw.autoCheckUpdates", false}, {"cw.eyelineEnabled", true}}, {}, env);
  const fs::path videos = fs::path(app.user()->home.path().toStdString()) / "Videos" / "cuewright";

  const auto ws = app.waitForWindows(3);
  ASSERT_EQ(ws.size(), 3u) << describe(appWindows()) << app.output();
  ASSERT_TRUE(app.waitForOutput("Camera \"Desk\" opened", 10s)) << app.output();
  const XWindow* tele = mainPanel(ws);
  ASSERT_NE(tele, nullptr);
  int colour = 0;
  EXPECT_TRUE(waitFor([&] {
    auto shot = XwdImage::capture(tele->id);
    return shot && (colour = colourfulPixels(*shot)) > shot->width * shot->height / 20;
  }, 5s)) << "the synthetic picture's colours behind the text: " << colour << " pixels";

  const auto panel = recordingPanel();
  ASSERT_TRUE(panel) << describe(appWindows());
  const auto [rx, ry] = toolbarCentre(RecordingToolbarItemKind::record, false);
  ASSERT_TRUE(click(*panel, rx, ry));
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(click(*panel, rx, ry));
  std::vector<fs::path> saved;
  ASSERT_TRUE(waitFor([&] { return (saved = movies(videos)).size() == 1; }, 20s)) << app.output();
  EXPECT_EQ(codecs(saved[0]), (std::vector<std::string>{"h264", "aac"})) << saved[0];

  // A quit while recording stops the recording and saves it before the process ends.
  ASSERT_TRUE(click(*panel, rx, ry));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(app.terminate(), 0) << app.output();
  saved = movies(videos);
  ASSERT_EQ(saved.size(), 2u) << app.output();
  EXPECT_EQ(codecs(saved[1]), (std::vector<std::string>{"h264", "aac"})) << saved[1];
  EXPECT_EQ(decodingErrors(saved[1]), "") << "finished: its index is written";
}

TEST(CuewrightCameraX11, DISABLED_ASecondQuitWhileTheRecordingIsSavedJoinsTheFirst) {
  ASSERT_TRUE(inX11Session());
  for (const char* tool : {"xdotool", "ffprobe", "ffmpeg"})
    if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  if (!PulseAudioDaemon::installed()) GTEST_SKIP() << "no PulseAudio daemon";
  QTemporaryDir scratch;
  PulseAudioDaemon pulse(scratch.path().toStdString() + "/pulse");
  ASSERT_TRUE(pulse.start());
  auto user = std::make_shared<UserFolders>();
  const fs::path home = user->home.path().toStdString();
  QProcessEnvironment env;
  env.insert("CUEWRIGHT_CAMERA", kCamera);
  env.insert("PULSE_SERVER", QString::fromStdString(pulse.server()));
  env.insert("XDG_CACHE_HOME", QString::fromStdString((home / ".cache").string()));
  AppRun app(user, json{{"cw.autoCheckUpdates", false}, {"cw.eyelineEnabled", true}}, {}, env);
  const fs::path videos = home / "Videos" / "cuewright";
  const fs::path cacheFolder = home / ".cache" / "cuewright" / "recordings";

  ASSERT_EQ(app.waitForWindows(3).size(), 3u) << describe(appWindows()) << app.output();
  ASSERT_TRUE(app.waitForOutput("Camera \"Desk\" opened", 10s)) << app.output();
  const auto panel = recordingPanel();
  ASSERT_TRUE(panel) << describe(appWindows());
  const auto [rx, ry] = toolbarCentre(RecordingToolbarItemKind::record, false);
  ASSERT_TRUE(click(*panel, rx, ry));
  std::this_thread::sleep_for(3s);
  // Quit again and again, as a session manager or an impatient user does: each later signal
  // joins the first, while the movie is saved and while the process winds down after it.
  app.sendSignal(SIGTERM);
  std::this_thread::sleep_for(10ms);
  app.sendSignal(SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuitTimeoutMs);
  while (app.running() && std::chrono::steady_clock::now() < deadline) {
    app.sendSignal(SIGTERM);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(app.waitForExit(), 0) << app.output();
  const std::vector<fs::path> saved = movies(videos);
  ASSERT_EQ(saved.size(), 1u) << "moved into the save folder before the end\n" << app.output();
  EXPECT_EQ(codecs(saved[0]), (std::vector<std::string>{"h264", "aac"}));
  EXPECT_EQ(decodingErrors(saved[0]), "") << "finished: its index is written";
  EXPECT_TRUE(movies(cacheFolder).empty()) << "nothing left in the cache folder";
}

TEST(CuewrightCameraX11, DISABLED_TheVirtualCameraFromThePanelFeedsAReaderAndTheCameraClosesWhenItLeaves) {
  ASSERT_TRUE(inX11Session());
  if (!haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  QTemporaryDir data;
  QProcessEnvironment env;
  env.insert("CUEWRIGHT_CAMERA", kCamera);
  env.insert("XDG_DATA_HOME", data.path());
  // Installed as the Virtual Cam tab installs it: its registration and its executable.
  const vcam::ExtensionRegistry registry(fs::path(data.path().toStdString()) / "cuewright" / "extensions");
  const std::string id = ExtensionManager::kExtensionIdentifier;
  std::string why;
  ASSERT_TRUE(registry.installExecutable(CW_EXTENSION_PATH, id, &why)) << why;
  ASSERT_TRUE(registry.write({id, "1.0.0", registry.executablePlace(id), "direct"}, &why)) << why;

  AppRun app(json{{"cw.autoCheckUpdates", false}}, {}, env);
  auto ws = app.waitForWindows(3);
  ASSERT_EQ(ws.size(), 3u) << describe(appWindows()) << app.output();
  QProcessEnvironment userEnv = QProcessEnvironment::systemEnvironment();
  userEnv.insert("XDG_RUNTIME_DIR", app.user()->runtime.path());
  // The extension this user's applications find; the test ends it.
  QProcess extension;
  extension.setProcessEnvironment(userEnv);
  extension.setProcessChannelMode(QProcess::MergedChannels);
  extension.start(CW_EXTENSION_PATH, {});
  ASSERT_TRUE(extension.waitForStarted());

  // Opening the settings window checks the extension: installed, the panel gains its button.
  const auto side = windowOfSize(ws, kSidePanelWidth, kSidePanelHeight);
  ASSERT_NE(side, nullptr);
  ASSERT_TRUE(runTool("xdotool", {"mousemove", QString::number(side->frame.x + side->frame.width / 2),
                                  QString::number(side->frame.y + side->frame.height / 2), "click", "3"})
                  .exitCode == 0);
  ASSERT_TRUE(waitFor([&] { return viewable(appWindows()).size() == 4; }, 3s)) << describe(appWindows());
  ASSERT_EQ(runTool("xdotool", {"key", "Down", "Down", "Return"}).exitCode, 0);
  ASSERT_TRUE(waitFor([&] { return !viewable(appWindows(kSettingsWindowMark)).empty(); }, 5s));
  std::this_thread::sleep_for(1s);

  const auto panel = recordingPanel();
  ASSERT_TRUE(panel);
  const auto [vx, vy] = toolbarCentre(RecordingToolbarItemKind::virtualCamera, true);
  ASSERT_TRUE(click(*panel, vx, vy));
  ASSERT_TRUE(app.waitForOutput("Camera \"Desk\" opened", 10s)) << app.output();

  // Another program reads the virtual camera: the application's frames, not the placeholder.
  QProcess reader;
  reader.setProcessEnvironment(userEnv);
  const QString png = data.path() + "/last.png";
  reader.start(CW_CAMERA_READER_PATH, {"--seconds", "8", "--png", png});
  ASSERT_TRUE(reader.waitForStarted());
  // While it reads, the panel expands.
  EXPECT_TRUE(waitFor([&] {
    auto p = recordingPanel();
    return p && p->frame.height == 206;
  }, 6s)) << describe(appWindows()) << app.output();

  // Switched off and collapsed while it still reads: the camera stays for the reader.
  const auto [cx, cy] = toolbarCentre(RecordingToolbarItemKind::expand, true);
  ASSERT_TRUE(click(*panel, vx, vy));
  ASSERT_TRUE(click(*panel, cx, cy));
  EXPECT_TRUE(waitFor([&] {
    auto p = recordingPanel();
    return p && p->frame.height == kSidePanelHeight;
  }, 3s));
  EXPECT_EQ(app.output().find("Camera \"Desk\" closed"), std::string::npos) << "the reader still needs it";

  ASSERT_TRUE(reader.waitForFinished(20000));
  const std::string read = reader.readAllStandardOutput().toStdString();
  const json report = json::parse(read, nullptr, false);
  ASSERT_TRUE(report.is_object()) << read << reader.readAllStandardError().toStdString();
  EXPECT_GT(report.value("frames", 0), 100);
  const auto picture = readPng(png.toStdString());
  ASSERT_TRUE(picture) << "the reader's last frame";
  EXPECT_GT(colourfulPixels(*picture), picture->width() * picture->height() / 20) << "the synthetic picture, not grey";

  // The reader left and nothing else needs the camera: it closes.
  EXPECT_TRUE(app.waitForOutput("Camera \"Desk\" closed", 6s)) << app.output();
  EXPECT_EQ(app.terminate(), 0) << app.output();
  extension.terminate();
  extension.waitForFinished(5000);
}

// The extension installed as the Virtual Cam tab installs it, in `data` (XDG_DATA_HOME).
void installExtension(const QTemporaryDir& data) {
  const vcam::ExtensionRegistry registry(fs::path(data.path().toStdString()) / "cuewright" / "extensions");
  const std::string id = ExtensionManager::kExtensionIdentifier;
  std::string why;
  ASSERT_TRUE(registry.installExecutable(CW_EXTENSION_PATH, id, &why)) << why;
  ASSERT_TRUE(registry.write({id, "1.0.0", registry.executablePlace(id), "direct"}, &why)) << why;
}

TEST(CuewrightCameraX11, DISABLED_TheVirtualCameraButtonIsThereAfterLaunchWithoutOpeningTheSettings) {
  ASSERT_TRUE(inX11Session());
  if (!haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  QTemporaryDir data;
  installExtension(data);
  QProcessEnvironment env;
  env.insert("CUEWRIGHT_CAMERA", kCamera);
  env.insert("XDG_DATA_HOME", data.path());
  auto user = std::make_shared<UserFolders>();
  QProcessEnvironment userEnv = QProcessEnvironment::systemEnvironment();
  userEnv.insert("XDG_RUNTIME_DIR", user->runtime.path());
  QProcess extension;  // this user's; the test ends it
  extension.setProcessEnvironment(userEnv);
  extension.start(CW_EXTENSION_PATH, {});
  ASSERT_TRUE(extension.waitForStarted());
  {
    AppRun app(user, json{{"cw.autoCheckUpdates", false}}, {}, env);
    auto ws = app.waitForWindows(3);
    ASSERT_EQ(ws.size(), 3u) << describe(appWindows()) << app.output();
    std::this_thread::sleep_for(2s);  // the check after launch
    const auto panel = recordingPanel();
    ASSERT_TRUE(panel);
    const auto [vx, vy] = toolbarCentre(RecordingToolbarItemKind::virtualCamera, true);
    ASSERT_TRUE(click(*panel, vx, vy));
    EXPECT_TRUE(app.waitForOutput("Connected to sink stream and ready to send frames", 10s))
        << "the button switched the virtual camera on\n" << app.output();
    EXPECT_EQ(app.terminate(), 0) << app.output();
  }
  extension.terminate();
  extension.waitForFinished(5000);
}

TEST(CuewrightCameraX11, DISABLED_AStoppedExtensionNeverFreezesTheApplicationAndSigtermStillQuits) {
  ASSERT_TRUE(inX11Session());
  QTemporaryDir data;
  installExtension(data);
  auto user = std::make_shared<UserFolders>();
  QProcessEnvironment userEnv = QProcessEnvironment::systemEnvironment();
  userEnv.insert("XDG_RUNTIME_DIR", user->runtime.path());
  QProcess extension;
  extension.setProcessEnvironment(userEnv);
  extension.setProcessChannelMode(QProcess::MergedChannels);
  extension.start(CW_EXTENSION_PATH, {});
  ASSERT_TRUE(extension.waitForStarted());
  const fs::path socket = fs::path(user->runtime.path().toStdString()) / "cuewright" / "vcam" / "providers" /
                          (std::string(ExtensionManager::kExtensionIdentifier) + ".sock");
  ASSERT_TRUE(waitFor([&] { return vcam::isLivePacketSocket(socket); }, 5s));
  // Frozen, with its queue of connections full: a connect to it never completes by itself.
  const pid_t frozen = static_cast<pid_t>(extension.processId());
  ::kill(frozen, SIGSTOP);
  std::vector<vcam::UniqueFd> held;
  for (int i = 0; i < 256; ++i) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof(addr.sun_path) - 1);
    vcam::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) break;
    held.push_back(std::move(fd));
  }
  ASSERT_LT(held.size(), 256u) << "the stopped listener takes no more";

  QProcessEnvironment env;
  env.insert("CUEWRIGHT_CAMERA", kCamera);
  env.insert("XDG_DATA_HOME", data.path());
  {
    // The eyeline lists the cameras at launch, the virtual camera's among them.
    AppRun app(user, json{{"cw.autoCheckUpdates", false}, {"cw.eyelineEnabled", true}}, {}, env);
    auto ws = app.waitForWindows(3);
    EXPECT_EQ(ws.size(), 3u) << describe(appWindows()) << app.output();
    EXPECT_TRUE(app.waitForOutput("Camera \"Desk\" opened", 10s)) << app.output();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.terminate(), 0) << "SIGTERM quits while the extension is stopped\n" << app.output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
  ::kill(frozen, SIGCONT);
  extension.terminate();
  extension.waitForFinished(5000);
}

TEST(CuewrightCamera, OnARealXServer) {
  if (!haveTool("xwininfo")) GTEST_SKIP() << "xwininfo is not installed";
  runInXvfbSession("CuewrightCameraX11.*", 280s);
}

}  // namespace
}  // namespace cw::test
