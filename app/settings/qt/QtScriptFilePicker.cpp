/*
 * Opens a non-blocking file dialog for picking one script. It answers each request's callback
 * exactly once, with the chosen path or with none. A `QPointer` tracks the open dialog; it lets a
 * second request be refused and lets the destructor remove a dialog that is still open.
 */
#include "app/settings/qt/QtScriptFilePicker.h"

#include <QFileDialog>
#include <memory>

namespace cw {

QtScriptFilePicker::QtScriptFilePicker(std::function<QWidget*()> parent) : parent_(std::move(parent)) {}

QtScriptFilePicker::~QtScriptFilePicker() {
  // The `QPointer` is nulled once the dialog deletes itself on close, so only a dialog that still
  // exists is deleted here.
  if (dialog_) delete dialog_.data();
}

void QtScriptFilePicker::chooseScriptFile(Done done) {
  if (dialog_) {
    done(std::nullopt);
    return;
  }
  // The parent is asked for at each request, so the dialog opens over whichever window is current
  // at that moment.
  auto* dialog = new QFileDialog(parent_ ? parent_() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilters({QStringLiteral("Scripts (*.txt *.text *.md *.rtf *.doc *.docx)"),
                          QStringLiteral("All files (*)")});
  // Answered once, whichever way the dialog closes.
  auto answer = std::make_shared<Done>(std::move(done));
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer](const QString& file) {
    if (auto d = std::exchange(*answer, nullptr)) d(std::filesystem::path(file.toStdString()));
  });
  // On accept, `fileSelected` runs first and empties the shared callback, so this handler sends
  // none only after a cancel.
  QObject::connect(dialog, &QDialog::finished, dialog, [answer](int) {
    if (auto d = std::exchange(*answer, nullptr)) d(std::nullopt);
  });
  dialog_ = dialog;
  dialog->open();
}

}  // namespace cw
