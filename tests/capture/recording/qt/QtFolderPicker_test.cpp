// The save folder's chooser as the user meets it: the Qt dialog the save folder opens, with
// its message, its button and where it starts.
#include "app/capture/recording/qt/QtFolderPicker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include "app/capture/recording/FileSystemSaveFolder.h"
#include "platform/foundation/Preferences.h"
#include "tests/fakes/FakeFileBrowser.h"
#include "tests/fakes/ScratchFolder.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;

// What the poll read from the dialog before rejecting it, so the test can check it after the modal
// call returns.
struct SeenDialog {
  QString title;
  QString directory;
  QStringList buttons;
};

// Reads the modal dialog once it is up, then cancels it.
SeenDialog readAndCancelTheDialog(const std::function<void()>& open) {
  SeenDialog seen;
  QTimer poll;
  // open() blocks in the dialog's modal loop, so this timer fires inside that loop. It waits until
  // the active modal widget is a QFileDialog, reads it once and stops polling.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    seen.title = dialog->windowTitle();
    seen.directory = dialog->directory().absolutePath();
    // Only visible buttons are kept, so hidden buttons cannot satisfy the check for the accept
    // button's text.
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->isVisible()) seen.buttons << b->text();
    // Rejecting the dialog ends the modal loop, so chooseSaveDirectory returns as if the user
    // cancelled.
    dialog->reject();
  });
  poll.start(20);
  QTimer guard;
  guard.setSingleShot(true);
  // If no file dialog is recognised, this closes whatever modal widget is up after ten seconds, so
  // the test fails instead of hanging.
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (auto* w = QApplication::activeModalWidget()) w->close();
  });
  guard.start(10000);
  // Both timers live in this frame and must keep running until this call returns.
  open();
  return seen;
}

TEST(QtFolderPicker, TheChooserAsksForAFolderInVideosAndStartsThere) {
  ScratchFolder home("cw-picker");
  const fs::path videos = home.path() / "Videos";
  fs::create_directories(videos);
  auto prefs = Preferences::inMemory();
  QtFolderPicker picker;
  FakeFileBrowser browser;
  // The suggested folder is videos/cuewright, which is never created. The expected title names its
  // last part and its parent, and the dialog is expected to open in Videos, which does exist.
  FileSystemSaveFolder folder({*prefs, picker, browser, home.path(), videos / "cuewright"});
  // Starts at a sentinel value, so the expected nullopt proves the call really assigned its
  // result.
  std::optional<fs::path> chosen = fs::path("/unset");
  const SeenDialog seen = readAndCancelTheDialog([&] { chosen = folder.chooseSaveDirectory(true); });
  EXPECT_EQ(seen.title.toStdString(),
            "Create a folder named \"cuewright\" in Videos (or choose another folder), then select it.");
  EXPECT_EQ(seen.directory.toStdString(), videos.string());
  EXPECT_TRUE(seen.buttons.contains("Choose")) << seen.buttons.join(", ").toStdString();
  EXPECT_EQ(chosen, std::nullopt) << "cancelled: nothing chosen";
}

}  // namespace
}  // namespace cw::test
