#include "app/settings/qt/InsetTextEditor.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <optional>

#include "app/settings/qt/SettingsStyle.h"

namespace cw {
namespace {

// UTF-16 units of the UTF-8 sequence that begins with `lead`.
std::size_t unitsOf(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }
std::size_t bytesOf(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Raw document text as the binding receives it: each block's end (U+2029) as "\n"; line
// separators and no-break spaces kept, which toPlainText would change.
std::string bindingText(QString raw) {
  raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return raw.toStdString();
}

}  // namespace

InsetTextEditor::InsetTextEditor(Binding<std::string> text, QWidget* parent) : QPlainTextEdit(parent) {
  setFont(settingsFont(kEditorFontPoints));
  document()->setDocumentMargin(kEditorInset);
  setUndoRedoEnabled(true);
  setFrameShape(QFrame::NoFrame);
  setBackgroundVisible(false);
  QPalette p = palette();
  p.setColor(QPalette::Base, settingsColor(SettingsColor::textBackground, *this));
  setPalette(p);
  QObject::connect(document(), &QTextDocument::contentsChange, this,
                   [this](int position, int removed, int added) { contentsChanged(position, removed, added); });
  rebind(std::move(text));
  QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (writing_) return;
    writing_ = true;
    binding_.set(text_);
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

std::string InsetTextEditor::wholeText() const { return bindingText(document()->toRawText()); }

bool InsetTextEditor::showText(const std::string& text) {
  if (text_ == text) return false;
  const bool wasWriting = writing_;
  writing_ = true;
  replacing_ = true;
  setPlainText(QString::fromStdString(text));
  replacing_ = false;
  text_ = wholeText();
  anchorUnits_ = anchorBytes_ = 0;
  writing_ = wasWriting;
  return true;
}

std::optional<std::size_t> InsetTextEditor::byteOffset(std::size_t units) {
  // Edits come near one another: walk from the last one, forwards or backwards.
  std::size_t u = anchorUnits_, b = anchorBytes_;
  if (units < u / 2) u = b = 0;
  while (u > units && b > 0) {
    do --b;
    while (b > 0 && (static_cast<unsigned char>(text_[b]) & 0xC0) == 0x80);
    u -= unitsOf(static_cast<unsigned char>(text_[b]));
  }
  while (u < units && b < text_.size()) {
    const auto lead = static_cast<unsigned char>(text_[b]);
    u += unitsOf(lead);
    b = std::min(text_.size(), b + bytesOf(lead));
  }
  anchorUnits_ = u;
  anchorBytes_ = b;
  // Past the end, or inside a surrogate pair.
  if (u != units) return std::nullopt;
  return b;
}

void InsetTextEditor::contentsChanged(int position, int removed, int added) {
  if (replacing_ || position < 0) return;
  // Qt may count the document's closing block end, which the text does not hold.
  const auto length = static_cast<std::size_t>(std::max(0, document()->characterCount() - 1));
  const auto from = static_cast<std::size_t>(position);
  const std::optional<std::size_t> start = byteOffset(from);
  std::optional<std::size_t> end = byteOffset(from + static_cast<std::size_t>(std::max(0, removed)));
  if (!end && start && anchorBytes_ == text_.size()) end = text_.size();  // the closing block end
  const QChar before = from > 0 ? document()->characterAt(position - 1) : QChar();
  const QChar after = document()->characterAt(position + std::max(0, added));
  if (!start || !end || before.isHighSurrogate() || after.isLowSurrogate()) {
    // An edit that splits a surrogate pair or joins one: rare enough to convert the whole text.
    text_ = wholeText();
    anchorUnits_ = anchorBytes_ = 0;
    return;
  }
  std::string inserted;
  if (added > 0 && from < length) {
    QTextCursor cursor(document());
    cursor.setPosition(static_cast<int>(from));
    cursor.setPosition(static_cast<int>(std::min(length, from + static_cast<std::size_t>(added))),
                       QTextCursor::KeepAnchor);
    inserted = bindingText(cursor.selectedText());
  }
  text_.replace(*start, *end - *start, inserted);
  anchorUnits_ = from;
  anchorBytes_ = *start;
}

}  // namespace cw
