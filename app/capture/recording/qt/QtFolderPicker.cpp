/*
 * Shows a modal Qt folder dialog built from the request. It returns the first selected folder, or
 * nothing when the dialog is cancelled or the selection is empty.
 */
#include "app/capture/recording/qt/QtFolderPicker.h"

#include <QFileDialog>
#include <QStringList>

namespace cw {

std::optional<std::filesystem::path> QtFolderPicker::chooseFolder(const FolderPickerRequest& request) {
  QFileDialog dialog;
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // Folders can be created in the dialog only when the request allows it. The prompt labels the
  // accept button, and the message becomes the window title.
  dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
  dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
  dialog.setWindowTitle(QString::fromStdString(request.message));
  if (request.startFolder) dialog.setDirectory(QString::fromStdString(request.startFolder->string()));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.first().toStdString());
}

}  // namespace cw
