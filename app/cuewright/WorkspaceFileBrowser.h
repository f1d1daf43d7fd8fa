// WorkspaceFileBrowser: the save folder's file manager over the shell's workspace: a folder is
// opened as its file address, a file revealed through the workspace (the file manager's D-Bus
// call, else its folder).
//
//   QtWorkspace workspace;
//   WorkspaceFileBrowser browser(workspace);
//
// Main thread only. The workspace must outlive it.
#pragma once

#include <QString>
#include <QUrl>

#include "app/capture/recording/FileBrowser.h"
#include "platform/ui/Workspace.h"

namespace cw {

class WorkspaceFileBrowser final : public FileBrowser {
 public:
  explicit WorkspaceFileBrowser(Workspace& workspace) : workspace_(workspace) {}
  // Never blocks.
  void openFolder(const std::filesystem::path& folder) override {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    workspace_.openURL(url.toString(QUrl::FullyEncoded).toStdString());
  }
  void revealFile(const std::filesystem::path& file) override { workspace_.revealFile(file.string()); }

 private:
  Workspace& workspace_;
};

}  // namespace cw
