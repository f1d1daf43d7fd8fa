// render_views: renders the teleprompter views in typical states to PNG files, at device-pixel
// ratios 1 and 2, for a person to look at.
//
//   render_views OUTPUT_FOLDER
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. Fonts are whatever
// fontconfig offers on this machine.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/capture/qt/PreviewFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/qt/ControlsPanelView.h"
#include "app/settings/qt/ColorRow.h"
#include "app/settings/qt/ContentView.h"
#include "app/settings/qt/PickerRow.h"
#include "app/settings/qt/ScriptTab.h"
#include "app/settings/qt/ShortcutsTab.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/SettingsTabStack.h"
#include "app/settings/qt/SliderRow.h"
#include "app/settings/qt/TabHeader.h"
#include "app/settings/qt/ToggleRow.h"
#include "app/teleprompter/qt/NotchTeleprompterView.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/HeldValue.h"
#include "tests/fakes/qt/SettingsRig.h"

namespace {

using namespace cw;

Duration secs(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

class StillFrame final : public PreviewFrameSource {
 public:
  CameraImageRef frame;
  [[nodiscard]] CameraImageRef currentFrame() const override { return frame; }
  [[nodiscard]] Publisher<Unit> changes() const override { return changed_.publisher(); }

 private:
  Subject<Unit> changed_;
};

// A stand-in camera picture: a lit backdrop and a head-and-shoulders shape.
CameraImageRef syntheticFrame() {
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
  p.drawEllipse(QPointF(320, 400), 190, 150);
  p.setBrush(skin);
  p.drawEllipse(QPointF(320, 160), 62, 80);
  p.end();
  auto frame = PixelBuffer::make(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) std::memcpy(frame->mutableRow(y), image.constScanLine(y), image.width() * 4);
  return frame;
}

struct Scene {
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  test::FakeScreenProvider screens;
  test::FakeFontLookup fonts;
  VirtualScheduler main;
  StillFrame frames;
  std::unique_ptr<TeleprompterModel> model;

  explicit Scene(ScreenInfo screen) {
    screens.screenList = {std::move(screen)};
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
  }
  TeleprompterViewServices services() { return {*model, &frames, main, main, fonts}; }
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
    image.fill(Qt::transparent);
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
  Scene scene(test::FakeScreenProvider::plain(1440, 900));
  scene.model->setNotchPanelWidth(600);
  scene.model->setNotchPanelHeight(150);
  TeleprompterPanelView view(scene.services());
  view.resize(600, 122);
  setUp(scene);
  scene.main.runUntilIdle();
  view.sync();
  return save(view, folder, name);
}

bool notch(const QString& folder, const QString& name, const std::function<void(Scene&)>& setUp) {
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
  NotificationCenter center;
  ControlsPanelView view(*scene.model, FlaredPanelShape{12}, scene.main, center);
  view.resize(248, 36);
  setUp(scene);
  scene.main.runUntilIdle();
  view.sync();
  return save(view, folder, name);
}

// The settings window's content at its opening size, 800 x 560.
bool settings(const QString& folder, const QString& name, const std::function<void(test::SettingsRig&, ContentView&)>& setUp) {
  test::SettingsRig rig;
  rig.model->setScriptSlots({kDefaultScript, "", "Second script\nwith two lines.", "", "Fifth"});
  ContentView view(rig.services());
  view.resize(800, 560);
  view.show();
  setUp(rig, view);
  rig.settle();
  // Each layout pass posts the next one up the tree: let rows added late settle.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  return save(view, folder, name);
}

// Every row of the kit in one tab stack, for a look at their spacing.
bool rowKit(const QString& folder, const QString& name) {
  test::HeldValue<double> opacity(0.75), speed(20), fade(0.4);
  test::HeldValue<bool> clickThrough(false), eyeline(true);
  test::HeldValue<std::string> display("0");
  test::HeldValue<RGBAColor> text(RGBAColor::white()), panel(RGBAColor{0.1, 0.1, 0.12, 0.9});
  SettingsTabStack stack;
  stack.addView(new TabHeader("Row kit", "Every row of the settings, with their descriptions."));
  auto* appearance = new SettingsSection(QString("Appearance"), false);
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
  stack.resize(460, stack.sizeHint().height());
  stack.show();
  QApplication::processEvents();
  return save(stack, folder, name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_views OUTPUT_FOLDER\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "render_views: cannot make %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  ok &= panel(folder, "panel_idle", [](Scene&) {});
  ok &= panel(folder, "panel_playing", [](Scene& s) { s.play(4); });
  ok &= panel(folder, "panel_countdown", [](Scene& s) {
    s.model->togglePlayPause();
    s.main.advance(secs(0.7));
  });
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
  ok &= panel(folder, "panel_empty_script", [](Scene& s) { s.model->setScript(""); });
  ok &= panel(folder, "panel_slots", [](Scene& s) {
    s.model->setScriptSlots({s.model->script()(), "", "Second script", "", "Fifth"});
    s.model->setFontName("System");
    s.model->setFontSize(22);
  });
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
  ok &= controls(folder, "controls_counting_down", [](Scene& s) { s.model->togglePlayPause(); });
  ok &= controls(folder, "controls_scrub_reverse", [](Scene& s) { s.model->scrubReverse(); });
  ok &= controls(folder, "controls_voice", [](Scene& s) { s.model->setScrollMode(ScrollMode::voiceActivated); });
  ok &= controls(folder, "controls_voice_listening", [](Scene& s) {
    s.model->setScrollMode(ScrollMode::speechTracked);
    s.model->setVadIsListening(true);
  });
  ok &= settings(folder, "settings_panel", [](test::SettingsRig&, ContentView&) {});
  ok &= settings(folder, "settings_script", [](test::SettingsRig&, ContentView& v) { v.navButton(NavItem::script).click(); });
  ok &= settings(folder, "settings_script_empty_slot", [](test::SettingsRig&, ContentView& v) {
    v.navButton(NavItem::script).click();
    if (auto* tab = dynamic_cast<ScriptTab*>(v.currentTab())) tab->slotButton(3).click();
  });
  ok &= settings(folder, "settings_extension_installed", [](test::SettingsRig& rig, ContentView& v) {
    rig.probe.listExtension("activated enabled");
    rig.extensionManager->checkStatus();
    v.navButton(NavItem::virtualCam).click();
  });
  ok &= settings(folder, "settings_panel_eyeline", [](test::SettingsRig& rig, ContentView&) {
    rig.model->setEyelineEnabled(true);
  });
  ok &= settings(folder, "settings_font", [](test::SettingsRig& rig, ContentView& v) {
    rig.model->setFontName("Georgia");
    v.navButton(NavItem::text).click();
  });
  ok &= settings(folder, "settings_playback", [](test::SettingsRig&, ContentView& v) {
    v.navButton(NavItem::playback).click();
  });
  ok &= settings(folder, "settings_playback_voice", [](test::SettingsRig& rig, ContentView& v) {
    rig.devices.microphones = {{"mic-a", "Desk Microphone"}};
    rig.recordingModel->refreshDevices();
    rig.model->setScrollMode(ScrollMode::voiceActivated);
    rig.model->setVadIsListening(true);
    rig.model->setVadCurrentRMS(0.012f);
    v.navButton(NavItem::playback).click();
  });
  ok &= settings(folder, "settings_playback_speech_blank", [](test::SettingsRig& rig, ContentView& v) {
    rig.model->setScrollMode(ScrollMode::speechTracked);
    rig.model->setScript("  ");
    rig.model->setSpeechTrackingStatus("Off-script \u2014 holding position");
    v.navButton(NavItem::playback).click();
  });
  ok &= settings(folder, "settings_shortcuts", [](test::SettingsRig& rig, ContentView& v) {
    rig.model->setMidiBinding(CueAction::restart, 0);
    rig.model->setMidiBinding(CueAction::record, 64);
    v.navButton(NavItem::shortcuts).click();
    if (auto* tab = dynamic_cast<ShortcutsTab*>(v.currentTab())) tab->row(CueAction::forward).pill()->click();
  });
  ok &= rowKit(folder, "settings_row_kit");
  return ok ? 0 : 1;
}
