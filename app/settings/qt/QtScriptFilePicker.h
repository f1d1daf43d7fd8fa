// QtScriptFilePicker: the script file dialog: one existing file, offering text, RTF and Word
// files first and every file second (plain text has no fixed extension). Opens without
// blocking, over the window that `parent` gives at the time.
//
//   QtScriptFilePicker picker([&] { return settingsWindow.window(); });
//
// Main thread only, after the QApplication exists.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <functional>

#include "app/settings/ScriptFilePicker.h"

class QWidget;

namespace cw {

class QtScriptFilePicker final : public ScriptFilePicker {
 public:
  explicit QtScriptFilePicker(std::function<QWidget*()> parent = {});
  ~QtScriptFilePicker() override;

  // A second request while the dialog is open answers "none" at once.
  void chooseScriptFile(Done done) override;
  // The open dialog, if any.
  [[nodiscard]] QFileDialog* dialog() const { return dialog_; }

 private:
  std::function<QWidget*()> parent_;
  QPointer<QFileDialog> dialog_;
};

}  // namespace cw
