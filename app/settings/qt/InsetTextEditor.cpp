#include "app/settings/qt/InsetTextEditor.h"

#include <QTextDocument>

#include "app/settings/qt/SettingsStyle.h"

namespace cw {

InsetTextEditor::InsetTextEditor(Binding<std::string> text, QWidget* parent) : QPlainTextEdit(parent) {
  setFont(settingsFont(kEditorFontPoints));
  document()->setDocumentMargin(kEditorInset);
  setUndoRedoEnabled(true);
  setFrameShape(QFrame::NoFrame);
  setBackgroundVisible(false);
  QPalette p = palette();
  p.setColor(QPalette::Base, settingsColor(SettingsColor::textBackground, *this));
  setPalette(p);
  rebind(std::move(text));
  QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (writing_) return;
    writing_ = true;
    binding_.set(this->text());
    writing_ = false;
  });
}

void InsetTextEditor::rebind(Binding<std::string> text) {
  changes_.cancel();
  binding_ = std::move(text);
  showText(binding_.get());
  changes_ = binding_.watch([this](const std::string& t) {
    if (!writing_) showText(t);
  });
}

std::string InsetTextEditor::text() const {
  // toPlainText would turn line separators into line feeds and no-break spaces into spaces;
  // the raw text keeps them and marks each block's end with U+2029.
  QString raw = document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return raw.toStdString();
}

bool InsetTextEditor::showText(const std::string& text) {
  if (this->text() == text) return false;
  const bool wasWriting = writing_;
  writing_ = true;
  setPlainText(QString::fromStdString(text));
  writing_ = wasWriting;
  return true;
}

}  // namespace cw
