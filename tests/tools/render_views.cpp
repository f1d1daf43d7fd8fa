// render_views: renders the teleprompter views in typical states to PNG files, at device-pixel
// ratios 1 and 2, for a person to look at.
//
//   render_views OUTPUT_FOLDER
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. Fonts are whatever
// fontconfig offers on this machine.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/panel/qt/CompactSlider.h"
#include "app/capture/panel/qt/EnhancementSection.h"
#include "app/capture/panel/qt/FullPreviewPanelView.h"
#include "app/capture/panel/qt/PresetPopUp.h"
#include "app/capture/panel/qt/RecordingPanelView.h"
#include "app/capture/qt/PreviewFrameSource.h"
#include "app/delegate/qt/MenuBarMenu.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/qt/ControlsPanelView.h"
#include "app/settings/qt/ColorRow.h"
#include "app/settings/qt/ContentView.h"
#include "app/settings/qt/TextTab.h"
#include "app/settings/qt/PickerRow.h"
#include "app/settings/qt/RecordingTab.h"
#include "app/settings/qt/RemoteTab.h"
#include "app/settings/qt/ScriptTab.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/SettingsTabStack.h"
#include "app/settings/qt/ShortcutsTab.h"
#include "app/settings/qt/SliderRow.h"
#include "app/settings/qt/TabHeader.h"
#include "app/settings/qt/ToggleRow.h"
#include "app/settings/qt/UpdatesTab.h"
#include "app/settings/qt/VirtualCamTab.h"
#include "app/teleprompter/qt/NotchTeleprompterView.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "platform/foundation/DataFolderLocator.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/QtMainQueue.h"
#include "tests/fakes/FakeClipboard.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeMidiSource.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/FakeWorkspace.h"
#include "tests/fakes/HeldValue.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/TestMainLoop.h"
#include "tests/fakes/WebSocketTestClient.h"
#include "tests/fakes/qt/SettingsRig.h"
#include "tests/panels/qt/detail/PanelRig.h"
#include "tests/settings/detail/UpdateFakes.h"

namespace {

using namespace cw;

// Converts fractional seconds to a Duration with duration_cast, which truncates any part finer
// than one Duration tick instead of rounding it.
Duration secs(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

// A preview source that returns whatever the scene last stored in `frame`. Nothing in this tool
// sends on `changed_`, so a view sees a new picture only when it calls currentFrame itself.
class StillFrame final : public PreviewFrameSource {
 public:
  // Assigned directly by the scenes before they settle. Scenes that show the no-frame look leave
  // it as constructed.
  CameraImageRef frame;
  [[nodiscard]] CameraImageRef currentFrame() const override { return frame; }
  [[nodiscard]] Publisher<Unit> changes() const override { return changed_.publisher(); }

 private:
  Subject<Unit> changed_;
};

// A stand-in camera picture: a lit backdrop and a head-and-shoulders shape.
CameraImageRef syntheticFrame() {
  // A 32-bit-per-pixel image, so each row holds width * 4 bytes of pixel data. The copy below
  // relies on that byte count.
  QImage image(640, 360, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient wall(0, 0, 640, 360);
  wall.setColorAt(0, QColor(70, 90, 120));
  wall.setColorAt(1, QColor(30, 35, 50));
  p.fillRect(image.rect(), wall);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient skin(QPointF(320, 150), 70);
  skin.setColorAt(0, QColor(230, 190, 160));
  skin.setColorAt(1, QColor(180, 130, 100));
  p.setBrush(QColor(60, 70, 90));
  p.setPen(Qt::NoPen);
  // The body ellipse is centred at y 400, below the 360-pixel bottom edge, so only its upper part
  // shows, as shoulders.
  p.drawEllipse(QPointF(320, 400), 190, 150);
  p.setBrush(skin);
  // The head is painted after the body so that it overlaps the shoulders.
  p.drawEllipse(QPointF(320, 160), 62, 80);
  // The painter has to be ended before the scanlines are read, so that all drawing has reached the
  // image.
  p.end();
  auto frame = PixelBuffer::make(image.width(), image.height());
  // Copies row by row, width * 4 bytes per row, so neither buffer's row stride needs to match the
  // other's.
  for (int y = 0; y < image.height(); ++y) std::memcpy(frame->mutableRow(y), image.constScanLine(y), image.width() * 4);
  return frame;
}

// Owns everything the model and views depend on. The model is declared last, so it is destroyed
// first, before the prefs, screens, fonts and scheduler it was built over.
struct Scene {
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  test::FakeScreenProvider screens;
  test::FakeFontLookup fonts;
  VirtualScheduler main;
  StillFrame frames;
  std::unique_ptr<TeleprompterModel> model;

  // The provider gets exactly one screen before the model is built, because the model is
  // constructed over that provider.
  explicit Scene(ScreenInfo screen) {
    screens.screenList = {std::move(screen)};
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
  }
  // The single VirtualScheduler `main` is passed for two slots, so all timed work the views
  // schedule runs on the scene's one virtual clock.
  TeleprompterViewServices services() { return {*model, &frames, main, main, fonts}; }
  // Starts playback, then moves virtual time past the start delay. For example, with a 3-second
  // delay, play(4) advances 7 seconds, so the text has scrolled for 4 seconds.
  void play(double seconds) {
    model->togglePlayPause();
    main.advance(secs(model->startDelaySeconds()() + seconds));
  }
};

bool save(QWidget& widget, const QString& folder, const QString& name) {
  bool ok = true;
  for (double ratio : {1.0, 2.0}) {
    QImage image(static_cast<int>(widget.width() * ratio), static_cast<int>(widget.height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // Areas the widget leaves unpainted stay transparent in the PNG.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground, so render does not fill the widget's background
    // over the transparent fill.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString file = QDir(folder).filePath(name + (ratio > 1 ? "@2x.png" : ".png"));
    if (!image.save(file)) {
      std::fprintf(stderr, "render_views: cannot write %s\n", qPrintable(file));
      ok = false;
    } else {
      std::printf("%s\n", qPrintable(file));
    }
  }
  return ok;
}

// A floating panel of the default 600 x 150 size: its content is 122 high.
bool panel(const QString& folder, const QString& name, const std::function<void(Scene&)>& setUp) {
  // A plain 1440 x 900 screen, with no housing, unlike the notch scenes.
  Scene scene(test::FakeScreenProvider::plain(1440, 900));
  scene.model->setNotchPanelWidth(600);
  scene.model->setNotchPanelHeight(150);
  TeleprompterPanelView view(scene.services());
  // The view is 28 pixels shorter than the 150-pixel panel height set above, as the comment on
  // this function states.
  view.resize(600, 122);
  // The order matters. setUp changes the model, runUntilIdle runs the work those changes
  // scheduled, and sync then pulls the settled state into the view before it is rendered.
  setUp(scene);
  scene.main.runUntilIdle();
  view.sync();
  return save(view, folder, name);
}

bool notch(const QString& folder, const QString& name, const std::function<void(Scene&)>& setUp) {
  // A screen with a housing, the case the notch view is drawn for. Here the view takes the panel's
  // full 150-pixel height.
  Scene scene(test::FakeScreenProvider::withHousing(1512, 982, 312, 32));
  scene.model->setNotchPanelWidth(600);
  scene.model->setNotchPanelHeight(150);
  NotchTeleprompterView view(scene.services(), NotchShape{19, 24});
  view.resize(600, 150);
  setUp(scene);
  scene.main.runUntilIdle();
  view.sync();
  return save(view, folder, name);
}

bool controls(const QString& folder, const QString& name, const std::function<void(Scene&)>& setUp) {
  Scene scene(test::FakeScreenProvider::plain(1440, 900));
  // The notification center exists only for this render and is destroyed along with the view.
  NotificationCenter center;
  ControlsPanelView view(*scene.model, FlaredPanelShape{12}, scene.main, center);
  // The controls bar has a fixed 248 x 36 size in every controls scene.
  view.resize(248, 36);
  setUp(scene);
  scene.main.runUntilIdle();
  view.sync();
  return save(view, folder, name);
}

// The recording panel at the height its state asks for, after `setUp`.
// Preferences as a launch finds them, read by a fresh enhancement model before the view exists.
using StoredPrefs = std::vector<std::pair<std::string, PrefValue>>;

bool recordingPanel(const QString& folder, const QString& name, const std::function<void(test::PanelRig&)>& setUp,
                    const std::function<void(RecordingPanelView&)>& touch = {}, const StoredPrefs& stored = {}) {
  test::PanelRig rig;
  // With stored preferences, they are written first and a new enhancement model is built that
  // reads them when it is constructed. The view below takes *rig.enhancement, so the replacement
  // must happen before the view exists, or the view would be bound to the old model.
  if (!stored.empty()) {
    for (const auto& [key, value] : stored) rig.prefs->set(key, value);
    rig.enhancement = std::make_unique<CameraEnhancementModel>(*rig.prefs);
  }
  RecordingPanelView view({*rig.recording, *rig.model, *rig.extensions, *rig.enhancement, rig.main, rig.center, {}},
                          FlaredPanelShape{12});
  setUp(rig);
  rig.settle();
  // The height comes from the settled state, so collapsed, recording and expanded scenes each get
  // their own height.
  view.resize(248, static_cast<int>(recordingPanelViewHeight(view.state())));
  view.sync();
  // `touch` runs after resize and sync, so events it sends reach widgets that are already laid
  // out.
  if (touch) touch(view);
  return save(view, folder, name);
}

// The expanded recording panel with its preset list open, the list drawn alone.
bool presetMenu(const QString& folder, const QString& name) {
  test::PanelRig rig;
  RecordingPanelView view({*rig.recording, *rig.model, *rig.extensions, *rig.enhancement, rig.main, rig.center, {}},
                          FlaredPanelShape{12});
  // The section is expanded with a chosen preset, so the menu opens with a current entry.
  rig.recording->setIsExpanded(true);
  rig.enhancement->setPreset(CameraPreset::studio);
  rig.settle();
  view.resize(248, static_cast<int>(recordingPanelViewHeight(view.state())));
  view.sync();
  // The view is shown so the combo box can open its popup.
  view.show();
  QComboBox& menu = view.enhancementSection().presetMenu();
  menu.showPopup();
  QApplication::processEvents();
  // Saves the popup's own top-level window, so the image holds the list alone and not the panel.
  const bool ok = save(*menu.view()->window(), folder, name);
  menu.hidePopup();
  return ok;
}

// The tray icon at the sizes trays use, over a light and a dark tray.
bool trayIcon(const QString& folder, const QString& name) {
  // Only a ratio-1 sheet is written here, not a @2x one. A failed write returns false without a
  // message.
  const QIcon icon = menuBarIcon();
  // The sheet is 300 x 80. Its width is 4 * 16 + 44 + 64 + 128, the sum of the three sides twice
  // plus margins. The lower half, from y 40, is painted dark below.
  QImage sheet(4 * 16 + 22 * 2 + 32 * 2 + 64 * 2, 64 + 16, QImage::Format_ARGB32);
  sheet.fill(QColor(0xf2, 0xf2, 0xf2));
  QPainter p(&sheet);
  p.fillRect(QRect(0, sheet.height() / 2, sheet.width(), sheet.height() / 2), QColor(0x2b, 0x2b, 0x2b));
  // Each side is drawn twice: at the top (y 8) and bottom-aligned 8 pixels above the bottom edge,
  // the second copy shifted right by side + 8. Tracing x: 22 draws at 8 and 38; 32 at 76 and 116;
  // 64 at 164 and 236, which ends exactly at the 300-pixel width.
  int x = 8;
  for (int side : {22, 32, 64}) {
    p.drawPixmap(x, 8, icon.pixmap(side, side));
    p.drawPixmap(x + side + 8, sheet.height() - 8 - side, icon.pixmap(side, side));
    x += 2 * side + 24;
  }
  p.end();
  const QString file = QDir(folder).filePath(name + ".png");
  if (!sheet.save(file)) return false;
  std::printf("%s\n", qPrintable(file));
  return true;
}

// The full-size preview at 440 x `height`, with the synthetic picture or without a frame.
bool fullPreview(const QString& folder, const QString& name, int height, bool withFrame) {
  test::PanelRig rig;
  if (withFrame) rig.recording->setCurrentFrame(syntheticFrame());
  // Takes a no-op callback. There is no settle or sync, so the render shows the view as it stands
  // right after construction and resize.
  FullPreviewPanelView view(*rig.recording, [] {}, 12);
  view.resize(440, height);
  return save(view, folder, name);
}

// The settings window's content at its opening size, 800 x 560, or at `size`.
bool settings(const QString& folder, const QString& name, const std::function<void(test::SettingsRig&, ContentView&)>& setUp,
              QSize size = {800, 560}) {
  test::SettingsRig rig;
  // Five script slots: the default script, then an empty slot, a two-line script, another empty
  // slot, and "Fifth".
  rig.model->setScriptSlots({kDefaultScript, "", "Second script\nwith two lines.", "", "Fifth"});
  ContentView view(rig.services());
  view.resize(size);
  // The window is shown before setUp, so the navigation clicks in the scenes act on a shown
  // window.
  view.show();
  setUp(rig, view);
  rig.settle();
  // Each layout pass posts the next one up the tree: let rows added late settle.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  return save(view, folder, name);
}

// The Shortcuts tab where no MIDI system answers (no sequencer): the pills say so.
bool shortcutsWithoutMidi(const QString& folder, const QString& name) {
  test::SettingsRig rig;
  // The probe's client status is set before the manager is created, so the manager fails at
  // creation.
  auto probe = std::make_shared<test::FakeMidiSource::Probe>();
  probe->clientStatus = -2;  // as ALSA answers without /dev/snd/seq
  // Replaces the rig's MIDI manager before the ContentView is built, so rig.services() hands the
  // view this manager.
  rig.midiManager = MIDIManager::create(rig.main, std::make_unique<test::FakeMidiSource>(probe));
  // Binds one action, so the tab shows a bound pill as well as unbound ones.
  rig.model->setMidiBinding(CueAction::record, 64);
  ContentView view(rig.services());
  view.resize(800, 560);
  view.show();
  view.navButton(NavItem::shortcuts).click();
  rig.settle();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  return save(view, folder, name);
}

// The font tab's menu open, over the machine's fonts, its list drawn alone.
bool fontMenu(const QString& folder, const QString& name) {
  test::SettingsRig rig;
  // Recent fonts are cleared, and the font is registered with the fake lookup before it is chosen,
  // so the menu opens on an installed font.
  rig.model->setRecentFontNames({});
  rig.fonts.installed.insert("DejaVuSans-Bold");
  rig.model->setFontName("DejaVuSans-Bold");
  ContentView view(rig.services());
  view.resize(800, 560);
  view.show();
  view.navButton(NavItem::text).click();
  rig.settle();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // If the current tab is not a TextTab, the scene counts as a failure.
  auto* tab = dynamic_cast<TextTab*>(view.currentTab());
  if (!tab) return false;
  QComboBox& menu = tab->fontRow().menu();
  menu.showPopup();
  QApplication::processEvents();
  QWidget* list = menu.view()->window();
  const bool ok = save(*list, folder, name);
  menu.hidePopup();
  return ok;
}

// A tab alone at the size of the window's detail area.
bool tab(QWidget& view, const QString& folder, const QString& name) {
  // 631 x 560 is the size of the settings window's detail area. One event pass lets the layout
  // apply before rendering.
  view.resize(631, 560);
  view.show();
  QApplication::processEvents();
  return save(view, folder, name);
}

// The remote tab over a server on 127.0.0.1 that the loop drives into `state`: "stopped",
// "ready" (with two phones), "error" (a self-test that finds nobody).
bool remote(const QString& folder, const QString& name, const std::string& state) {
  test::TestMainLoop main;
  struct LanInterface final : NetworkInterfaceProvider {
    std::vector<NetworkInterfaceAddress> ipv4Addresses() const override {
      return {NetworkInterfaceAddress{"eth0", "192.168.1.20", true, true, false, true}};
    }
  } interfaces;
  RemoteServerOptions options;
  options.bindAddress = "127.0.0.1";
  options.interfaces = &interfaces;
  // Only the error state sets a self-test port. The wait below then looks for the error status
  // instead of ready.
  if (state == "error") options.selfTestPort = 1;
  TeleprompterRemoteServer server(main, 0, options);
  test::FakeClipboard clipboard;
  RemoteTab view(server, clipboard);
  std::vector<std::unique_ptr<test::WebSocketTestClient>> phones;
  if (state != "stopped") {
    server.start();
    // Runs the loop until the server reaches the status this state asks for. It then runs until no
    // client is connected, so the count of two at the next wait comes from the phones alone.
    main.runUntil([&] { return server.status()().kind == (state == "error" ? ServerStatus::Kind::error : ServerStatus::Kind::ready); });
    main.runUntil([&] { return server.connectedCount()() == 0; });
  }
  if (state == "ready") {
    for (int i = 0; i < 2; ++i) {
      auto phone = std::make_unique<test::WebSocketTestClient>();
      // Only phones that both connect to the port the server reports and complete the upgrade,
      // which carries the access key, are kept alive.
      if (phone->connect(server.listeningPort()) && phone->upgrade("/ws?key=" + server.accessKey()))
        phones.push_back(std::move(phone));
    }
    main.runUntil([&] { return server.connectedCount()() == 2; });
  }
  const bool ok = tab(view, folder, name);
  // Stops the server, then gives the loop 20 ms to carry out the stop before the server, phones
  // and loop are destroyed.
  server.stop();
  main.runFor(std::chrono::milliseconds(20));
  return ok;
}

// The Updates and About tab after `setUp` with the checker's answers given by the test client.
bool updates(const QString& folder, const QString& name,
             const std::function<void(UpdateChecker&, test::FakeHttpsClient&, VirtualScheduler&, UpdatesTab&)>& setUp) {
  auto prefs = Preferences::inMemory();
  test::FakeHttpsClient https;
  VirtualScheduler main;
  test::FakeWallClock wall;
  test::FakeClipboard clipboard;
  test::FakeWorkspace workspace;
  // The checker is given a host and the version it treats as the installed one. Each scene drives
  // its answers through `https`.
  UpdateChecker checker(*prefs, https, main, wall, "updates.example.org", "1.4.2");
  UpdatesTab view(checker, clipboard, workspace, main);
  setUp(checker, https, main, view);
  // Runs whatever setUp left scheduled, so the tab shows the settled checker state.
  main.runUntilIdle();
  return tab(view, folder, name);
}

// The recording tab over the rig's recording model, after `setUp`.
bool recording(const QString& folder, const QString& name, const std::function<void(test::SettingsRig&)>& setUp) {
  // Folder actions that do nothing, so the tab's buttons have a target without touching the file
  // system.
  struct NoFolderActions final : RecordingFolderActions {
    void chooseSaveDirectory(bool) override {}
    void openSaveDirectory() override {}
    void resetSaveDirectory() override {}
    void revealLastRecording() override {}
  } actions;
  test::SettingsRig rig;
  // Devices are filled in before the tab is built, so its pickers have entries from the start.
  rig.devices.cameras = {{"usb-1", "Desk Cam"}, {"cw", "cuewright Camera"}};
  rig.devices.microphones = {{"alsa_input.usb", "USB Microphone"}};
  RecordingTab view(*rig.recordingModel, actions, rig.main);
  setUp(rig);
  rig.settle();
  const bool ok = tab(view, folder, name);
  // Settles again after the save, so work the render scheduled runs before the rig and view are
  // destroyed.
  rig.settle();
  return ok;
}

// Answers the rig's access requests, as a user would.
void answerAccess(test::SettingsRig& rig, bool granted) {
  // Each step is followed by a settle, so every answer meets a request the model has already made.
  // A grant answers true a second time after the first one settles.
  rig.recordingModel->requestPermissionAndRefresh();
  rig.settle();
  rig.access.answer(granted);
  rig.settle();
  if (granted) rig.access.answer(true);
  rig.settle();
}

// The virtual camera tab, shown, after `setUp`; with `video`, the installation video from the build
// tree's data folder, shown at its picture `frame`, else its placeholder.
bool virtualCam(const QString& folder, const QString& name, bool video, const std::function<void(test::SettingsRig&)>& setUp,
                int frame = 16) {
  test::SettingsRig rig;
  rig.devices.cameras = {{"usb-1", "Desk Cam"}, {"cw", "cuewright Camera"}};
  QtMainQueue main;
  // A path that does not exist gives the tab no video, so it draws its placeholder. Otherwise the
  // build tree's data folder is used.
  const DataFolderLocator data(video ? std::filesystem::path(CW_DATA_DIR) : std::filesystem::path("/nonexistent"));
  LoopingVideoPlayer* player = nullptr;
  VirtualCamTab view(*rig.extensionManager, *rig.recordingModel, rig.main, data,
                     [&](const std::filesystem::path& file) -> std::unique_ptr<VideoPlayer> {
                       auto p = LoopingVideoPlayer::open(file, main);
                       player = p.get();
                       return p;
                     });
  // Access is granted before the tab is shown, so every scene starts from a granted state.
  answerAccess(rig, true);
  view.resize(631, 560);
  view.show();
  rig.settle();
  // After the appearance's own check, as a user's presses and the system's answers come.
  setUp(rig);
  rig.settle();
  QElapsedTimer timer;
  timer.start();
  // Waits for the player to reach picture `frame`, for at most 5 seconds, processing events in 10
  // ms slices. With no player, as in the placeholder scenes, the loop is skipped.
  while (player && player->currentIndex() < frame && timer.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  // Pausing keeps the picture from moving on during the final event pass and the render.
  if (player) player->pause();
  QApplication::processEvents();
  return tab(view, folder, name);
}

// Every row of the kit in one tab stack, for a look at their spacing.
bool rowKit(const QString& folder, const QString& name) {
  // The held values are declared before the stack, so they are destroyed after it and outlive the
  // rows bound to them.
  test::HeldValue<double> opacity(0.75), speed(20), fade(0.4);
  test::HeldValue<bool> clickThrough(false), eyeline(true);
  test::HeldValue<std::string> display("0");
  test::HeldValue<RGBAColor> text(RGBAColor::white()), panel(RGBAColor{0.1, 0.1, 0.12, 0.9});
  SettingsTabStack stack;
  stack.addView(new TabHeader("Row kit", "Every row of the settings, with their descriptions."));
  auto* appearance = new SettingsSection(QString("Appearance"), false);
  // The slider holds 0 to 1 and displays the value times 100, so the held 0.75 reads "75%".
  appearance->addRow(new SliderRow("Opacity", QString("How much of the panel shows."), opacity.binding(), 0, 1,
                                   "%.0f%%", [](double v) { return v * 100; }));
  appearance->addRow(new SliderRow("Speed", std::nullopt, speed.binding(), 5, 200, "%.0f"));
  appearance->addRow(new PickerRow("Display", std::nullopt, display.binding(), {{"Automatic", "0"}, {"Second", "1"}}));
  appearance->addRow(new ColorRow("Text colour", std::nullopt, false, text.binding()));
  appearance->addRow(new ColorRow("Panel colour", QString("With its opacity."), true, panel.binding()));
  stack.addView(appearance);
  auto* compact = new SettingsSection(QString("Compact"), true);
  compact->addRow(new ToggleRow("Click-through", std::nullopt, std::nullopt, QColor(), clickThrough.binding()));
  compact->addRow(new ToggleRow("Eyeline", QString("The camera behind the text."), std::string("video.fill"),
                                QColor(52, 199, 89), eyeline.binding()));
  compact->addRow(new CompactSliderRow("Bottom fade", fade.binding(), 0, 1, "%.2f"));
  stack.addView(compact);
  // Width 460, with a height taken from the stack's size hint, so every row fits without clipping.
  stack.resize(460, stack.sizeHint().height());
  stack.show();
  QApplication::processEvents();
  return save(stack, folder, name);
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with status 2. A folder that cannot be made exits with 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_views OUTPUT_FOLDER\n");
    return 2;
  }
  // The platform is chosen when QApplication is constructed, so the variable must be set before
  // that line.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // mkpath also creates missing parent folders, and it succeeds when the folder already exists.
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "render_views: cannot make %s\n", argv[1]);
    return 1;
  }
  // `ok &=` lets every scene run even after a failure. The exit status is 1 if any scene failed.
  bool ok = true;
  ok &= panel(folder, "panel_idle", [](Scene&) {});
  ok &= panel(folder, "panel_playing", [](Scene& s) { s.play(4); });
  // Starts playback and advances only 0.7 s, without the start delay that play() adds, so the view
  // is caught shortly after the start.
  ok &= panel(folder, "panel_countdown", [](Scene& s) {
    s.model->togglePlayPause();
    s.main.advance(secs(0.7));
  });
  // Plays for 6 s, then scrubs backwards for 1 s of virtual time.
  ok &= panel(folder, "panel_scrubbing", [](Scene& s) {
    s.play(6);
    s.model->scrubReverse();
    s.main.advance(secs(1));
  });
  ok &= panel(folder, "panel_eyeline", [](Scene& s) {
    s.frames.frame = syntheticFrame();
    s.model->setEyelineEnabled(true);
    s.play(2);
  });
  ok &= panel(folder, "panel_eyeline_no_frame", [](Scene& s) { s.model->setEyelineEnabled(true); });
  // A faded picture over a light panel colour: the picture lies over the colour once.
  ok &= panel(folder, "panel_eyeline_faded_light", [](Scene& s) {
    s.frames.frame = syntheticFrame();
    s.model->setPanelColor(RGBAColor{0.92, 0.9, 0.84, 1});
    s.model->setTextColor(RGBAColor{0.1, 0.1, 0.12, 1});
    s.model->setEyelineCameraOpacity(0.5);
    s.model->setEyelineEnabled(true);
  });
  ok &= panel(folder, "panel_empty_script", [](Scene& s) { s.model->setScript(""); });
  ok &= panel(folder, "panel_slots", [](Scene& s) {
    // Keeps the current script in the first slot and fills the other four.
    s.model->setScriptSlots({s.model->script()(), "", "Second script", "", "Fifth"});
    s.model->setFontName("System");
    s.model->setFontSize(22);
  });
  // The "housing32" scenes all run over the screen with a 32-pixel-high housing built in notch().
  ok &= notch(folder, "notch_housing32_idle", [](Scene&) {});
  ok &= notch(folder, "notch_housing32_playing", [](Scene& s) { s.play(5); });
  ok &= notch(folder, "notch_housing32_countdown", [](Scene& s) {
    s.model->togglePlayPause();
    s.main.advance(secs(0.5));
  });
  ok &= notch(folder, "notch_housing32_eyeline", [](Scene& s) {
    s.frames.frame = syntheticFrame();
    s.model->setEyelineEnabled(true);
  });
  ok &= notch(folder, "notch_housing32_empty_script", [](Scene& s) { s.model->setScript(""); });
  ok &= controls(folder, "controls_idle", [](Scene&) {});
  // Only toggles play, with no time advanced, so the controls show the state right after the
  // press.
  ok &= controls(folder, "controls_counting_down", [](Scene& s) { s.model->togglePlayPause(); });
  ok &= controls(folder, "controls_scrub_reverse", [](Scene& s) { s.model->scrubReverse(); });
  ok &= controls(folder, "controls_voice", [](Scene& s) { s.model->setScrollMode(ScrollMode::voiceActivated); });
  ok &= controls(folder, "controls_voice_listening", [](Scene& s) {
    s.model->setScrollMode(ScrollMode::speechTracked);
    s.model->setVadIsListening(true);
  });
  ok &= recordingPanel(folder, "recording_panel_collapsed", [](test::PanelRig&) {});
  // The save folder is made unwritable and checked again, so the collapsed panel shows its
  // no-folder state.
  ok &= recordingPanel(folder, "recording_panel_collapsed_no_folder", [](test::PanelRig& rig) {
    rig.folder.writable = false;
    rig.recording->checkSaveDirectory();
  });
  // Installs the extension, grants access, turns eyeline and the virtual camera on, then records
  // for 75 virtual seconds, the time this scene's name shows.
  ok &= recordingPanel(folder, "recording_panel_recording_75s", [](test::PanelRig& rig) {
    rig.installExtension();
    rig.answerAccess(true);
    rig.model->setEyelineEnabled(true);
    rig.recording->setVirtualCameraEnabled(true);
    rig.recording->startRecording();
    rig.main.advance(secs(75));
  });
  ok &= recordingPanel(folder, "recording_panel_expanded_off", [](test::PanelRig& rig) {
    rig.installExtension();
    rig.recording->setIsExpanded(true);
  });
  ok &= recordingPanel(
      folder, "recording_panel_expanded_studio",
      [](test::PanelRig& rig) {
        rig.installExtension();
        rig.recording->setIsExpanded(true);
      },
      [](RecordingPanelView& v) {
        // The pointer over the contrast slider: its knob grows.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&v.enhancementSection().slider(1).trackAreaWidget(), &enter);
      },
      // Studio chosen earlier, then a saturation beyond the slider's range stored by hand: a
      // launch keeps both (moving the slider in the panel would make the preset custom).
      StoredPrefs{{kCamEnabledKey, PrefValue(true)},
                  {kCamPresetKey, PrefValue(std::string("Studio"))},
                  {kCamBrightnessKey, PrefValue(0.15)},
                  {kCamContrastKey, PrefValue(1.1)},
                  {kCamSaturationKey, PrefValue(2.4)},
                  {kCamTemperatureKey, PrefValue(0.1)},
                  {kCamSkinSmoothingKey, PrefValue(0.4)},
                  {kCamSharpeningKey, PrefValue(0.25)}});
  // Expanded with the full preview marked as showing.
  ok &= recordingPanel(folder, "recording_panel_expanded_preview_showing", [](test::PanelRig& rig) {
    rig.recording->setIsExpanded(true);
    rig.recording->setIsFullPreviewShowing(true);
  });
  ok &= presetMenu(folder, "recording_panel_preset_menu");
  ok &= trayIcon(folder, "tray_icon");
  // A 248-pixel height for the frame and no-frame cases, and a 440 x 440 square for the last.
  ok &= fullPreview(folder, "full_preview_frame", 248, true);
  ok &= fullPreview(folder, "full_preview_no_frame", 248, false);
  ok &= fullPreview(folder, "full_preview_frame_square", 440, true);
  ok &= settings(folder, "settings_panel", [](test::SettingsRig&, ContentView&) {});
  ok &= settings(folder, "settings_script", [](test::SettingsRig&, ContentView& v) { v.navButton(NavItem::script).click(); });
  ok &= settings(folder, "settings_script_empty_slot", [](test::SettingsRig&, ContentView& v) {
    v.navButton(NavItem::script).click();
    // Slot index 3 is zero-based, so it is the fourth slot, which settings() left empty.
    if (auto* tab = dynamic_cast<ScriptTab*>(v.currentTab())) tab->slotButton(3).click();
  });
  ok &= settings(folder, "settings_extension_installed", [](test::SettingsRig& rig, ContentView& v) {
    // The probe lists the extension before the status check, so the tab opens on the installed
    // state.
    rig.probe.listExtension("activated enabled");
    rig.extensionManager->checkStatus();
    v.navButton(NavItem::virtualCam).click();
  });
  ok &= settings(folder, "settings_panel_eyeline", [](test::SettingsRig& rig, ContentView&) {
    rig.model->setEyelineEnabled(true);
  });
  // Over the machine's fonts: a stored font that is not installed gets its note.
  ok &= settings(folder, "settings_font", [](test::SettingsRig& rig, ContentView& v) {
    rig.model->setFontName("Georgia");
    v.navButton(NavItem::text).click();
  });
  // A first start: the stored default, not installed here, and no recent fonts.
  ok &= settings(folder, "settings_font_default", [](test::SettingsRig& rig, ContentView& v) {
    rig.model->setRecentFontNames({});
    v.navButton(NavItem::text).click();
  });
  ok &= settings(folder, "settings_font_installed", [](test::SettingsRig& rig, ContentView& v) {
    // The font is marked installed in the fake lookup, so no not-installed note appears.
    rig.fonts.installed.insert("DejaVuSerif");
    rig.model->setFontName("DejaVuSerif");
    v.navButton(NavItem::text).click();
  });
  ok &= fontMenu(folder, "settings_font_menu");
  ok &= settings(folder, "settings_playback", [](test::SettingsRig&, ContentView& v) {
    v.navButton(NavItem::playback).click();
  });
  ok &= settings(folder, "settings_playback_voice", [](test::SettingsRig& rig, ContentView& v) {
    // The microphone list is set before the refresh, so the playback tab has a device to show.
    rig.devices.microphones = {{"mic-a", "Desk Microphone"}};
    rig.recordingModel->refreshDevices();
    rig.model->setScrollMode(ScrollMode::voiceActivated);
    rig.model->setVadIsListening(true);
    rig.model->setVadCurrentRMS(0.012f);
    v.navButton(NavItem::playback).click();
  });
  ok &= settings(folder, "settings_playback_speech_blank", [](test::SettingsRig& rig, ContentView& v) {
    rig.model->setScrollMode(ScrollMode::speechTracked);
    // A script made of spaces only, alongside a speech status text.
    rig.model->setScript("  ");
    rig.model->setSpeechTrackingStatus("Off-script \u2014 holding position");
    v.navButton(NavItem::playback).click();
  });
  ok &= settings(folder, "settings_shortcuts", [](test::SettingsRig& rig, ContentView& v) {
    rig.model->setMidiBinding(CueAction::restart, 0);
    rig.model->setMidiBinding(CueAction::record, 64);
    v.navButton(NavItem::shortcuts).click();
    // Clicks the pill of the forward action, so the render shows a pill after it has been pressed.
    if (auto* tab = dynamic_cast<ShortcutsTab*>(v.currentTab())) tab->row(CueAction::forward).pill()->click();
  });
  // At the window's smallest size these two fit without a scroll bar.
  ok &= settings(folder, "settings_shortcuts_smallest", [](test::SettingsRig&, ContentView& v) {
    v.navButton(NavItem::shortcuts).click();
  }, {800, 540});
  ok &= settings(folder, "settings_panel_smallest", [](test::SettingsRig&, ContentView&) {}, {800, 540});
  ok &= settings(folder, "settings_panel_eyeline_smallest", [](test::SettingsRig& rig, ContentView&) {
    rig.model->setEyelineEnabled(true);
  }, {800, 540});
  ok &= shortcutsWithoutMidi(folder, "settings_shortcuts_no_midi");
  ok &= rowKit(folder, "settings_row_kit");
  ok &= settings(folder, "settings_remote", [](test::SettingsRig&, ContentView& v) { v.navButton(NavItem::remote).click(); });
  ok &= remote(folder, "remote_tab_stopped", "stopped");
  ok &= remote(folder, "remote_tab_ready_two_phones", "ready");
  ok &= remote(folder, "remote_tab_self_test_failed", "error");
  ok &= settings(folder, "settings_recording", [](test::SettingsRig& rig, ContentView& v) {
    rig.devices.cameras = {{"usb-1", "Desk Cam"}};
    rig.devices.microphones = {{"alsa_input.usb", "USB Microphone"}};
    answerAccess(rig, true);
    v.navButton(NavItem::recording).click();
  });
  // No access answer is given, so the tab shows its not-yet-asked state.
  ok &= recording(folder, "recording_tab_unknown", [](test::SettingsRig&) {});
  ok &= recording(folder, "recording_tab_granted", [](test::SettingsRig& rig) { answerAccess(rig, true); });
  ok &= recording(folder, "recording_tab_denied", [](test::SettingsRig& rig) { answerAccess(rig, false); });
  ok &= recording(folder, "recording_tab_recording_error", [](test::SettingsRig& rig) {
    answerAccess(rig, true);
    rig.recordingModel->startRecording();
    rig.settle();
    // Reports a writer failure after a recording has started and settled.
    rig.recordingModel->writerFailed("The disk is full");
  });
  ok &= recording(folder, "recording_tab_last_recording", [](test::SettingsRig& rig) {
    // A finished take moved into a real folder: its name and the button that shows it.
    static test::ScratchFolder saved("cw-render-saved");
    answerAccess(rig, true);
    rig.folder.choice = saved.path();
    rig.recordingModel->chooseSaveDirectory(false);
    rig.recordingModel->startRecording();
    rig.settle();
    rig.recordingModel->stopRecording();
    // The last path the recorder armed. Its folder is created and a small file is written there,
    // so the finished take exists on disk when the ended callback reports it.
    const std::filesystem::path take = rig.recorder.armed.back();
    std::filesystem::create_directories(take.parent_path());
    std::ofstream(take) << "movie";
    rig.recorder.callbacks.ended({RecordingEnd::Kind::finished, take, std::nullopt});
  });
  ok &= virtualCam(folder, "virtualcam_tab_not_installed_video", true, [](test::SettingsRig&) {});
  ok &= virtualCam(folder, "virtualcam_tab_not_installed_placeholder", false, [](test::SettingsRig&) {});
  // The extension is activated, and the request then fails with the unsupported-location error.
  ok &= virtualCam(folder, "virtualcam_tab_move_note", false, [](test::SettingsRig& rig) {
    rig.extensionManager->activate();
    rig.requests.fail({kExtensionRequestErrorDomain, kExtensionErrorUnsupportedParentLocation, "location"});
  });
  ok &= virtualCam(folder, "virtualcam_tab_approval_steps", true, [](test::SettingsRig& rig) {
    rig.extensionManager->activate();
    rig.requests.needsApproval();
  }, 35);
  ok &= virtualCam(folder, "virtualcam_tab_installed", true, [](test::SettingsRig& rig) {
    rig.probe.listExtension("activated enabled");
    rig.extensionManager->checkStatus();
  });
  // First settles on the installed state, then deactivates and fails that request with a refused
  // service command.
  ok &= virtualCam(folder, "virtualcam_tab_uninstall_steps", true, [](test::SettingsRig& rig) {
    rig.probe.listExtension("activated enabled");
    rig.extensionManager->checkStatus();
    rig.settle();
    rig.extensionManager->deactivate();
    rig.requests.fail({"systemd", 1, "systemctl --user disable --now cuewright-camera.socket: refused"});
  });
  ok &= settings(folder, "settings_updates", [](test::SettingsRig&, ContentView& v) { v.navButton(NavItem::updates).click(); });
  // No answer is given to the request, so the tab stays in its checking state.
  ok &= updates(folder, "updates_tab_checking", [](UpdateChecker& c, test::FakeHttpsClient&, VirtualScheduler&, UpdatesTab&) {
    c.checkForUpdates();
  });
  ok &= updates(folder, "updates_tab_available_copied",
                [](UpdateChecker& c, test::FakeHttpsClient& https, VirtualScheduler& main, UpdatesTab& t) {
                  c.checkForUpdates();
                  // A newer version than the one the checker was built with. Copying the support
                  // address afterwards adds the copied state.
                  https.respondBody(R"({"version": "1.5.0", "url": "https://x/get", "notes": "Faster scrolling, and the remote shows a QR code you can scan from the settings."})");
                  main.runUntilIdle();
                  t.copySupportEmail();
                });
  ok &= updates(folder, "updates_tab_up_to_date", [](UpdateChecker& c, test::FakeHttpsClient& https, VirtualScheduler& main, UpdatesTab&) {
    c.checkForUpdates();
    // A body from the test fakes, which this scene's name shows as an up-to-date answer.
    https.respondBody(test::kValid);
    main.runUntilIdle();
  });
  ok &= updates(folder, "updates_tab_failed", [](UpdateChecker& c, test::FakeHttpsClient& https, VirtualScheduler& main, UpdatesTab&) {
    c.checkForUpdates();
    // A body that is not JSON, so the check ends in its failed state.
    https.respondBody("not json");
    main.runUntilIdle();
  });
  return ok ? 0 : 1;
}
