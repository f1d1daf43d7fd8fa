// The virtual camera tab over a real extension manager and recording model with fake back-ends:
// the main block for each state of the extension, the steps on appearance, the video stopped on
// hiding and on becoming installed, the buttons, the source camera, the placeholder, and the
// committed installation video playing in the tab (pixel probes at DPR 1 and 2).
#include "app/settings/qt/VirtualCamTab.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <functional>

#include "app/capture/virtualcamera/ExtensionLocation.h"
#include "app/settings/qt/SettingsStyle.h"
#include "platform/foundation/DataFolderLocator.h"
#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/QtMainQueue.h"
#include "tests/fakes/FakeVideoPlayer.h"
#include "tests/fakes/qt/SettingsRig.h"

namespace cw::test {
namespace {

using Calls = std::vector<std::string>;

// The tab's shared objects, a locator that finds the video and fake players that log.
struct VirtualCamRig {
  // The locator maps the install video's name to a path, so the tab has a file to open. Tests that
  // clear the files get the placeholder instead.
  VirtualCamRig() { locator.files[kInstallVideoName] = "/data/install.mp4"; }

  // Builds the tab over the rig's shared objects. Every player the factory makes logs into calls
  // and is kept in players, so tests can count players and check the order of seek, play and
  // pause. The last callback answers whether the loopback device exists from loopbackDevice.
  std::unique_ptr<VirtualCamTab> makeTab() {
    auto tab = std::make_unique<VirtualCamTab>(
        *rig.extensionManager, *rig.recordingModel, rig.main, locator,
        [this](const std::filesystem::path&) -> std::unique_ptr<VideoPlayer> {
          auto player = std::make_unique<FakeVideoPlayer>(&calls);
          players.push_back(player.get());
          return player;
        },
        nullptr, [this] { return loopbackDevice; });
    tab->resize(631, 560);
    return tab;
  }
  // Makes the probe report an activated, enabled extension and checks the status again; the tests
  // take this as the installed state.
  void installed() {
    rig.probe.listExtension("activated enabled");
    rig.extensionManager->checkStatus();
    rig.settle();
  }
  // Asks for camera access, then answers yes to each access prompt, settling after each one, until
  // none is left.
  void grantCameras() {
    rig.recordingModel->requestPermissionAndRefresh();
    rig.settle();
    while (rig.access.answer(true)) rig.settle();
  }

  SettingsRig rig;
  bool loopbackDevice = true;  // the v4l2loopback device "cuewright Camera" exists
  FakeResourceLocator locator;
  Calls calls;
  std::vector<FakeVideoPlayer*> players;
};

// The fixture is itself a rig, so tests call makeTab, installed and the members directly.
class VirtualCamTabTest : public ::testing::Test, public VirtualCamRig {};

// Collects only buttons that are not hidden, so the check covers what a user could press.
std::vector<QString> buttonTitles(const QWidget& w) {
  std::vector<QString> titles;
  for (const QPushButton* b : w.findChildren<QPushButton*>())
    if (!b->isHidden()) titles.push_back(b->text());
  return titles;
}

TEST_F(VirtualCamTabTest, TheMainBlockFollowsTheExtensionsState) {
  using C = VirtualCamContent;
  struct Case {
    const char* name;
    std::function<void(VirtualCamRig&)> setUp;
    C content;
    const char* status;
  };
  // Each case drives the manager into one state through request results or probe output. It then
  // checks which block the tab builds and which status it shows.
  const Case cases[] = {
      {"missing", [](VirtualCamRig&) {}, C::install, "Not Installed"},
      {"outside the installation folder",
       [](VirtualCamRig& t) {
         t.rig.extensionManager->activate();
         t.rig.requests.fail({kExtensionRequestErrorDomain, kExtensionErrorUnsupportedParentLocation, "where"});
       },
       C::installWithNote, "Move app to /Applications"},
      {"approval asked for",
       [](VirtualCamRig& t) {
         t.rig.extensionManager->activate();
         t.rig.requests.needsApproval();
       },
       C::approvalSteps, "Needs Approval"},
      {"waiting to be enabled",
       [](VirtualCamRig& t) {
         t.rig.probe.listExtension("activated waiting for user");
         t.rig.extensionManager->checkStatus();
       },
       C::approvalSteps, "Enable in System Settings"},
      {"installed", [](VirtualCamRig& t) { t.installed(); }, C::reinstallAndUninstall, "Restart video apps to use"},
      {"removal refused",
       [](VirtualCamRig& t) {
         t.installed();
         t.rig.extensionManager->deactivate();
         t.rig.requests.fail({"systemd", 1, "refused"});
       },
       C::uninstallSteps, "Disable in System Settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for every case, so no state carries over from one case to the next.
    VirtualCamRig fresh;
    auto tab = fresh.makeTab();
    c.setUp(fresh);
    fresh.rig.settle();
    EXPECT_EQ(tab->content(), c.content);
    EXPECT_EQ(fresh.rig.extensionManager->extensionStatus()(), c.status);
    // The label is compared through shownExtensionStatus, not with the raw status, because the tab
    // may word a status differently.
    EXPECT_EQ(tab->statusText().text().toStdString(), shownExtensionStatus(c.status));
    const bool isInstalled = fresh.rig.extensionManager->isInstalled()();
    // The dot shows the success colour only when installed and the warning colour otherwise.
    EXPECT_EQ(tab->statusDot().color(), settingsColor(isInstalled ? SettingsColor::success : SettingsColor::warning, *tab));
    EXPECT_EQ(tab->sourceCameraPicker() != nullptr, isInstalled);
    EXPECT_EQ(tab->videoSection().isHidden(), isInstalled) << "the video only while not installed";
    // Controls exist only in the block that uses them; in any other block their accessors return
    // null, not a hidden widget.
    EXPECT_EQ(tab->installButton() != nullptr, c.content == C::install || c.content == C::installWithNote);
    EXPECT_EQ(tab->applicationsNote() != nullptr, c.content == C::installWithNote);
    EXPECT_EQ(tab->approvalSteps() != nullptr, c.content == C::approvalSteps);
    EXPECT_EQ(tab->checkAgainButton() != nullptr, c.content == C::approvalSteps);
    EXPECT_EQ(tab->reinstallButton() != nullptr, c.content == C::reinstallAndUninstall);
    EXPECT_EQ(tab->uninstallButton() != nullptr, c.content == C::reinstallAndUninstall);
    EXPECT_EQ(tab->uninstallSteps() != nullptr, c.content == C::uninstallSteps);
    EXPECT_EQ(tab->loopbackReadersNote() != nullptr, isInstalled);
    // Any visible button titled "Open System Settings" fails the case.
    for (const QString& title : buttonTitles(*tab))
      EXPECT_NE(title, "Open System Settings") << "no settings page can open here";
  }
}

TEST_F(VirtualCamTabTest, InstalledItSaysWhichLoopbackModulesTellOfTheirReaders) {
  auto tab = makeTab();
  installed();
  tab->show();
  rig.settle();
  QLabel* note = tab->loopbackReadersNote();
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text().toStdString(),
            "Programs that read the camera through a v4l2loopback device count as its users only with v4l2loopback "
            "0.13 or later; with an earlier module (Debian 12 has 0.12.7) cuewright is not told when they read it.");
}

// isVisibleTo judges visibility relative to the tab, so labels count as visible whether or not the
// tab itself is on screen.
std::vector<std::string> visibleTexts(const QWidget& w) {
  std::vector<std::string> texts;
  for (const QLabel* l : w.findChildren<QLabel*>())
    if (l->isVisibleTo(&w)) texts.push_back(l->text().toStdString());
  return texts;
}

TEST_F(VirtualCamTabTest, WithoutTheLoopbackDeviceTheTabSaysWhoSeesTheCameraAndHowToMakeTheDevice) {
  const std::string command = "sudo modprobe v4l2loopback video_nr=10 card_label=\"cuewright Camera\" exclusive_caps=1";
  // Runs once without the loopback device and once with it. The modprobe command and the note
  // naming the reader and browsers must appear only when the device is missing, and the installed
  // buttons stay either way.
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "with the device" : "without the device");
    VirtualCamRig fresh;
    fresh.loopbackDevice = device;
    auto tab = fresh.makeTab();
    tab->show();
    fresh.installed();
    QCoreApplication::processEvents();  // widgets added to a shown tab show on the next turn
    ASSERT_EQ(fresh.rig.extensionManager->extensionStatus()(), "Restart video apps to use");
    EXPECT_EQ(tab->statusText().text().toStdString(),
              device ? "Restart video apps to use" : "Installed — video apps need a loopback device");
    const auto texts = visibleTexts(*tab);
    const bool showsCommand = std::find(texts.begin(), texts.end(), command) != texts.end();
    EXPECT_EQ(showsCommand, !device) << "the administrator's command";
    const bool namesTheReader = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
      return t.find("cuewright-camera-reader") != std::string::npos && t.find("Browsers") != std::string::npos;
    });
    EXPECT_EQ(namesTheReader, !device) << "which programs see it";
    EXPECT_TRUE(tab->reinstallButton() && tab->uninstallButton()) << "the installed block stays";
  }
}

TEST_F(VirtualCamTabTest, EachAppearanceRunsTheStepsAndHidingStopsTheVideo) {
  auto tab = makeTab();
  // No player exists before the first show, so the placeholder is what shows.
  EXPECT_FALSE(tab->videoPlaceholder().isHidden()) << "no player before the first appearance";
  tab->show();
  // The first appearance marks the user as engaged, checks the status once, asks for the devices,
  // and starts the video from the beginning with a seek and then play.
  EXPECT_TRUE(rig.extensionManager->hasUserEngaged);
  EXPECT_EQ(rig.probe.toolRuns, 1) << "the status is checked while the extension is missing";
  EXPECT_FALSE(rig.access.asked().empty()) << "the devices are asked for";
  EXPECT_EQ(calls, (Calls{"seek", "play"}));
  EXPECT_FALSE(tab->videoView().isHidden());
  EXPECT_TRUE(tab->videoPlaceholder().isHidden());
  EXPECT_EQ(tab->videoView().player(), players.at(0));

  tab->hide();
  // Hiding pauses and seeks back, so the next appearance starts from the beginning, with no new
  // player made.
  EXPECT_EQ(calls, (Calls{"seek", "play", "pause", "seek"}));
  tab->show();
  EXPECT_EQ(calls, (Calls{"seek", "play", "pause", "seek", "seek", "play"})) << "again from the start";
  EXPECT_EQ(players.size(), 1u) << "one player for the tab";
}

TEST_F(VirtualCamTabTest, BecomingInstalledWhileShownStopsTheVideoAndShowsTheInstalledBlock) {
  auto tab = makeTab();
  tab->show();
  rig.settle();
  // Clears the log so that only the calls from becoming installed are compared.
  calls.clear();
  installed();
  EXPECT_EQ(calls, (Calls{"pause", "seek"}));
  EXPECT_TRUE(tab->videoSection().isHidden());
  EXPECT_EQ(tab->content(), VirtualCamContent::reinstallAndUninstall);
  EXPECT_EQ(tab->statusDot().color(), settingsColor(SettingsColor::success, *tab));

  // Hidden, a change starts or stops nothing but what hiding does.
  tab->hide();
  calls.clear();
  // While the tab is hidden, a fall back to a disabled extension shows the video section again but
  // starts no playback.
  rig.probe.listExtension("activated disabled");
  rig.extensionManager->checkStatus();
  rig.settle();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(tab->videoSection().isHidden());
}

TEST_F(VirtualCamTabTest, TheButtonsAskTheExtensionManager) {
  auto tab = makeTab();
  tab->show();
  rig.settle();
  ASSERT_NE(tab->installButton(), nullptr);
  EXPECT_EQ(tab->installButton()->text(), "Install Camera Extension");
  tab->installButton()->click();
  rig.settle();
  ASSERT_EQ(rig.requests.submissions.size(), 1u);
  EXPECT_EQ(rig.requests.submissions[0].kind, "activate");
  EXPECT_EQ(tab->statusText().text(), "Activating...");
  // The install button stays enabled after a press, and a second press submits a second activate
  // request.
  ASSERT_NE(tab->installButton(), nullptr) << "never disabled: another press asks again";
  tab->installButton()->click();
  EXPECT_EQ(rig.requests.submissions.size(), 2u);

  rig.requests.needsApproval();
  rig.settle();
  ASSERT_NE(tab->checkAgainButton(), nullptr);
  // Check Again runs the probe only while the user has engaged and the extension is not installed.
  const int runs = rig.probe.toolRuns;
  tab->checkAgainButton()->click();
  EXPECT_EQ(rig.probe.toolRuns, runs + 1) << "engaged and not installed: checked";

  installed();
  ASSERT_NE(tab->reinstallButton(), nullptr);
  const int installedRuns = rig.probe.toolRuns;
  // Called directly, since the installed block has no Check Again button; installed and not
  // waiting, it runs no probe.
  tab->checkAgain();
  EXPECT_EQ(rig.probe.toolRuns, installedRuns) << "installed and not waiting: nothing";
  tab->reinstallButton()->click();
  EXPECT_EQ(rig.requests.submissions.back().kind, "activate");
  rig.settle();
  tab->uninstallButton()->click();
  EXPECT_EQ(rig.requests.submissions.back().kind, "deactivate");
  rig.settle();
  // The uninstalling status uses a single ellipsis character, while "Activating..." uses three
  // dots.
  EXPECT_EQ(tab->statusText().text(), QString::fromUtf8("Uninstalling\u2026"));
}

TEST_F(VirtualCamTabTest, TheSourceCameraOffersTheRealCameras) {
  // The list includes the app's own camera with id "cw"; the picker must leave it out and keep the
  // others in order.
  rig.devices.cameras = {{"usb-1", "Desk Cam"}, {"cw", "cuewright Camera"}, {"usb-2", "Side Cam"}};
  grantCameras();
  installed();
  auto tab = makeTab();
  ASSERT_NE(tab->sourceCameraPicker(), nullptr);
  QComboBox& picker = tab->sourceCameraPicker()->picker();
  ASSERT_EQ(picker.count(), 2);
  EXPECT_EQ(picker.itemText(0), "Desk Cam");
  EXPECT_EQ(picker.itemText(1), "Side Cam");
  // Picking index 1 stores its id in the model, and a change made in the model moves the picker
  // back to match.
  picker.activated(1);
  EXPECT_EQ(rig.recordingModel->selectedCameraID()(), "usb-2");
  rig.recordingModel->setSelectedCameraID("usb-1");
  EXPECT_EQ(picker.currentIndex(), 0);
}

TEST_F(VirtualCamTabTest, WithoutTheFileThePlaceholderShows) {
  locator.files.clear();
  auto tab = makeTab();
  tab->show();
  EXPECT_TRUE(players.empty());
  EXPECT_TRUE(tab->videoView().isHidden());
  ASSERT_FALSE(tab->videoPlaceholder().isHidden());
  // The placeholder holds two labels; the first is rich text with the file name in a styled span
  // and no backticks left in it.
  const QList<QLabel*> labels = tab->videoPlaceholder().findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->textFormat(), Qt::RichText);
  const QString shown = labels[0]->text();
  EXPECT_TRUE(shown.contains("Couldn't find ")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(">install.mp4</span>")) << "the file name in code style: " << shown.toStdString();
  EXPECT_FALSE(shown.contains('`'));
  tab->hide();
  EXPECT_TRUE(calls.empty());
}

// The committed video through the build tree's data folder, on the real main queue.
TEST(VirtualCamTabVideo, PlaysInTheTabAndStopsChangingOnceHidden) {
  SettingsRig rig;
  QtMainQueue main;
  // Looks for the data folder beside the test executable; on failure the assertion prints the
  // folder it searched.
  const DataFolderLocator data(DataFolderLocator::besideExecutable(currentExecutable()));
  ASSERT_TRUE(data.locate(kInstallVideoName)) << data.folder();
  LoopingVideoPlayer* real = nullptr;
  VirtualCamTab tab(*rig.extensionManager, *rig.recordingModel, rig.main, data,
                    [&](const std::filesystem::path& file) -> std::unique_ptr<VideoPlayer> {
                      auto player = LoopingVideoPlayer::open(file, main);
                      real = player.get();
                      return player;
                    });
  tab.resize(631, 560);
  tab.show();
  rig.settle();
  ASSERT_NE(real, nullptr);
  // Processes events in 10 ms slices until until returns true or ms milliseconds pass. A null
  // condition just waits the full time.
  auto pump = [&](const std::function<bool()>& until, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && !(until && until())) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  NoControlsVideoPlayer& view = tab.videoView();
  // Waits up to 3 s for the player to reach its second picture, so a decoded frame is on screen
  // before the sizes and pixels are checked.
  pump([&] { return real->currentIndex() >= 1; }, 3000);
  ASSERT_GE(real->currentIndex(), 1);
  EXPECT_EQ(view.height(), 230);
  EXPECT_GT(view.width(), 500);

  // Probes over the moving test picture in the video's top right corner (x 428-604, y 34-133
  // of 640 x 260), and one on the backdrop.
  auto probes = [&](double ratio) {
    // Renders the view at the given device pixel ratio and samples a 10 by 8 grid (x 440 to 584 in
    // steps of 16, y 40 to 124 in steps of 12). Each point is in the video's 640 by 260 space,
    // scaled into the picture rect, giving 80 colours.
    const QImage image = renderWidget(view, ratio);
    const QRectF picture = view.pictureRect();
    std::vector<QRgb> colours;
    for (double vx = 440; vx < 600; vx += 16)
      for (double vy = 40; vy < 130; vy += 12)
        colours.push_back(probe(image, picture.x() + vx / 640 * picture.width(), picture.y() + vy / 260 * picture.height()).rgba());
    return colours;
  };
  const int first = real->currentIndex();
  // Sampling at ratios 1 and 2 checks that the picture changes at both scales.
  const std::vector<QRgb> a1 = probes(1), a2 = probes(2);
  pump([&] { return real->currentIndex() >= first + 2; }, 3000);
  ASSERT_GE(real->currentIndex(), first + 2);
  EXPECT_NE(probes(1), a1) << "the picture moves while shown";
  EXPECT_NE(probes(2), a2);
  const QImage frame = renderWidget(view, 1);
  // The backdrop is probed 20 px in from the picture's left edge and 10 px above its bottom, and
  // its red and blue must each be within 8 of the expected values.
  const QColor backdrop = probe(frame, view.pictureRect().x() + 20, view.pictureRect().bottom() - 10);
  EXPECT_NEAR(backdrop.red(), 0x1c, 8);
  EXPECT_NEAR(backdrop.blue(), 0x30, 8);
  // The view's own corner pixel at (1, 1) lies outside the rounded shape, so it is fully
  // transparent.
  EXPECT_EQ(probe(frame, 1, 1).alpha(), 0) << "the corners are rounded off";

  tab.hide();
  pump(nullptr, 250);  // the first picture that stopping goes back to arrives
  // The count is taken after stopping has settled; the next 400 ms must add no pictures and leave
  // every probe unchanged at both ratios.
  const long count = real->shownCount();
  const std::vector<QRgb> b1 = probes(1), b2 = probes(2);
  EXPECT_EQ(real->currentIndex(), 0);
  pump(nullptr, 400);
  EXPECT_EQ(real->shownCount(), count) << "no picture once hidden";
  EXPECT_EQ(probes(1), b1);
  EXPECT_EQ(probes(2), b2);
}

}  // namespace
}  // namespace cw::test
