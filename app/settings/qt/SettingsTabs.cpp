// The makers of the settings tabs.
#include <memory>

#include "app/capture/virtualcamera/ExtensionLocation.h"
#include "app/settings/FontCatalog.h"
#include "app/settings/RecordingModelFolderActions.h"
#include "app/settings/qt/PanelTab.h"
#include "app/settings/qt/PlaybackTab.h"
#include "app/settings/qt/RecordingTab.h"
#include "app/settings/qt/RemoteTab.h"
#include "app/settings/qt/ScriptTab.h"
#include "app/settings/qt/SettingsTabFactory.h"
#include "app/settings/qt/ShortcutsTab.h"
#include "app/settings/qt/TextTab.h"
#include "app/settings/qt/UpdatesTab.h"
#include "app/settings/qt/VirtualCamTab.h"
#include "platform/foundation/DataFolderLocator.h"
#include "platform/foundation/InstalledFonts.h"
#include "platform/foundation/Log.h"
#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/QtClipboard.h"
#include "platform/ui/QtMainQueue.h"
#include "platform/ui/QtWorkspace.h"

namespace cw {
namespace {

// The platform pieces the tabs share, made on first use (after the QApplication) and kept
// for the rest of the run.
struct TabPlatform {
  QtClipboard clipboard;
  QtWorkspace workspace;
  QtMainQueue main;
  // The locator is resolved once, from the directory of the running executable, when the platform
  // is first made.
  DataFolderLocator data{DataFolderLocator::besideExecutable(currentExecutable())};
};

TabPlatform& tabPlatform() {
  // The object is allocated on the first call and never deleted, so its members outlive every tab
  // made from this factory and are never destroyed during static teardown.
  static TabPlatform* platform = new TabPlatform;
  return *platform;
}

}  // namespace

// Each set() stores a maker lambda that builds a new tab from the context's services every time it
// is invoked, while the font listing below runs once, when this function runs.
SettingsTabFactory defaultSettingsTabs() {
  SettingsTabFactory tabs;
  tabs.set(NavItem::panel, [](const SettingsTabContext& c) {
    return new PanelTab(c.services.model, c.services.recordingModel);
  });
  tabs.set(NavItem::script, [](const SettingsTabContext& c) {
    return new ScriptTab(c.services.model, c.services.scriptFilePicker);
  });
  // The installed fonts are listed once per run: the factory lives as long as the window.
  // The menu and the lookup of its names share the one listing.
  InstalledFonts installed = makeFontconfigFonts();
  // The catalog and lookup sit behind shared pointers captured by value in the text maker. They
  // stay alive as long as that lambda does, and every TextTab built from it refers to the same two
  // objects.
  auto catalog = std::make_shared<FontCatalog>(std::move(installed.source));
  std::shared_ptr<const FontLookup> fonts = std::move(installed.lookup);
  tabs.set(NavItem::text, [catalog, fonts](const SettingsTabContext& c) {
    return new TextTab(c.services.model, *catalog, *fonts);
  });
  tabs.set(NavItem::playback, [](const SettingsTabContext& c) {
    return new PlaybackTab(c.services.model, c.services.recordingModel);
  });
  tabs.set(NavItem::recording, [](const SettingsTabContext& c) {
    // RecordingTab receives the actions by reference and does not own them. A new heap object is
    // made for each tab and deleted through the destroyed connection below.
    auto* actions = new RecordingModelFolderActions(c.services.recordingModel);
    auto* tab = new RecordingTab(c.services.recordingModel, *actions, tabPlatform().main);
    // The tab's destructor has run by then: nothing uses the actions any more.
    QObject::connect(tab, &QObject::destroyed, [actions] { delete actions; });
    return tab;
  });
  tabs.set(NavItem::shortcuts, [](const SettingsTabContext& c) {
    return new ShortcutsTab(c.services.model, c.services.midiManager, c.windowHidden);
  });
  tabs.set(NavItem::remote, [](const SettingsTabContext& c) {
    return new RemoteTab(c.services.remoteServer, tabPlatform().clipboard);
  });
  tabs.set(NavItem::virtualCam, [](const SettingsTabContext& c) {
    TabPlatform& p = tabPlatform();
    // The player factory captures this reference, which names a member of the never-deleted
    // TabPlatform, so every player the tab opens uses the shared main queue.
    Scheduler& main = p.main;
    return new VirtualCamTab(c.services.extensionManager, c.services.recordingModel, main, p.data,
                             [&main](const std::filesystem::path& file) -> std::unique_ptr<VideoPlayer> {
                               std::string why;
                               auto player = LoopingVideoPlayer::open(file, main, &why);
                               // A failed open returns a null player with the reason in why. The
                               // reason is logged, and the tab still receives the null player.
                               if (!player) {
                                 // The logger is built on the first failure and reused for every
                                 // later one.
                                 static const Logger log(kAppLogSubsystem, "VirtualCamTab");
                                 log.error("Cannot play the installation video: " + why);
                               }
                               return player;
                             });
  });
  tabs.set(NavItem::updates, [](const SettingsTabContext& c) {
    TabPlatform& p = tabPlatform();
    return new UpdatesTab(c.services.updateChecker, p.clipboard, p.workspace, p.main);
  });
  return tabs;
}

}  // namespace cw
