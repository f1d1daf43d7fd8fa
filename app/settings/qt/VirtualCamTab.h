// VirtualCamTab: the settings tab of the virtual camera: the extension's status with its dot,
// then what its state calls for (VirtualCamTabLook decides): the install button (with the note
// about the installation folder), the steps that let it run, or, once installed, the source
// camera with "Reinstall Extension" and "Uninstall Extension" or the steps that switch it off.
// While the extension is not installed, the installation video loops below, muted, or its
// placeholder shows when the file is missing. Each appearance runs the tab's steps (the status
// checked, the devices refreshed, the video started); hiding pauses and rewinds the video, and
// so does the extension becoming installed while the tab is shown.
//
//   auto* tab = new VirtualCamTab(extensions, recordingModel, mainQueue, dataFolder, makePlayer);
//
// Main thread only.
#pragma once

#include <functional>

#include <QLabel>
#include <QPushButton>

#include "app/capture/RecordingModel.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/settings/InstallVideo.h"
#include "app/settings/VirtualCamTabLook.h"
#include "app/settings/qt/NoControlsVideoPlayer.h"
#include "app/settings/qt/PickerRow.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/StatusDot.h"
#include "app/settings/qt/TabScrollView.h"
#include "platform/foundation/CoalescedSync.h"
#include "platform/foundation/ResourceLocator.h"

namespace cw {

class VirtualCamTab final : public TabScrollView, private VirtualCamTabServices {
 public:
  VirtualCamTab(ExtensionManager& extensions, RecordingModel& recording, Scheduler& mainQueue,
                const ResourceLocator& resources, InstallVideo::MakePlayer makePlayer, QWidget* parent = nullptr,
                // Whether the v4l2loopback device exists; none: looked for in sysfs.
                std::function<bool()> loopbackCameraExists = nullptr);
  ~VirtualCamTab() override;

  // "Check again".
  void checkAgain() { steps_.checkAgain(); }

  [[nodiscard]] StatusDot& statusDot() const { return *dot_; }
  [[nodiscard]] QLabel& statusText() const { return *statusText_; }
  // What the main block shows now.
  [[nodiscard]] VirtualCamContent content() const { return content_; }
  // None where the current content leaves them out.
  [[nodiscard]] PickerRow* sourceCameraPicker() const { return sourceCamera_; }
  [[nodiscard]] QPushButton* installButton() const { return install_; }
  [[nodiscard]] QLabel* applicationsNote() const { return applicationsNote_; }
  [[nodiscard]] QLabel* loopbackReadersNote() const { return loopbackReadersNote_; }
  [[nodiscard]] QWidget* approvalSteps() const { return approvalSteps_; }
  [[nodiscard]] QPushButton* checkAgainButton() const { return checkAgain_; }
  [[nodiscard]] QPushButton* reinstallButton() const { return reinstall_; }
  [[nodiscard]] QPushButton* uninstallButton() const { return uninstall_; }
  [[nodiscard]] QWidget* uninstallSteps() const { return uninstallSteps_; }
  [[nodiscard]] QWidget* videoProgramsSteps() const { return videoProgramsSteps_; }
  [[nodiscard]] SettingsSection& videoSection() const { return *videoSection_; }
  [[nodiscard]] NoControlsVideoPlayer& videoView() const { return *videoView_; }
  [[nodiscard]] QWidget& videoPlaceholder() const { return *placeholder_; }
  [[nodiscard]] const InstallVideo& installVideo() const { return video_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // VirtualCamTabServices
  bool hasUserEngaged() const override { return extensions_.hasUserEngaged; }
  void setHasUserEngaged(bool engaged) override { extensions_.hasUserEngaged = engaged; }
  bool isInstalled() const override { return extensions_.isInstalled()(); }
  bool needsCameraExtensionEnabled() const override { return extensions_.needsCameraExtensionEnabled()(); }
  void checkStatus() override { extensions_.checkStatus(); }
  void requestPermissionAndRefresh() override { recording_.requestPermissionAndRefresh(); }
  void startInstallVideo() override;
  void stopInstallVideo() override;

  void rebuild();
  void syncVideo();
  [[nodiscard]] QWidget* makeContent();
  [[nodiscard]] QWidget* makePlaceholder();

  ExtensionManager& extensions_;
  RecordingModel& recording_;
  std::function<bool()> loopbackCameraExists_;
  InstallVideo video_;
  VirtualCamTabSteps steps_;
  CoalescedSync rebuild_;
  bool shown_ = false;
  VirtualCamContent content_ = VirtualCamContent::install;
  StatusDot* dot_ = nullptr;
  QLabel* statusText_ = nullptr;
  SettingsSection* mainSection_ = nullptr;
  QWidget* contentView_ = nullptr;
  PickerRow* sourceCamera_ = nullptr;
  QPushButton* install_ = nullptr;
  QLabel* applicationsNote_ = nullptr;
  QLabel* loopbackReadersNote_ = nullptr;
  QWidget* approvalSteps_ = nullptr;
  QPushButton* checkAgain_ = nullptr;
  QPushButton* reinstall_ = nullptr;
  QPushButton* uninstall_ = nullptr;
  QWidget* uninstallSteps_ = nullptr;
  QWidget* videoProgramsSteps_ = nullptr;
  bool loopbackDevice_ = false;  // as rebuild() last found it
  SettingsSection* videoSection_ = nullptr;
  NoControlsVideoPlayer* videoView_ = nullptr;
  QWidget* placeholder_ = nullptr;
  CancellableBag tokens_;
};

}  // namespace cw
