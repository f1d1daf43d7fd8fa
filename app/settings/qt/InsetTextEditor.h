// InsetTextEditor: a plain-text editor bound to a text. Every keystroke writes the whole
// text into the binding; a change of the bound text from elsewhere replaces the editor's
// content only when it differs, so the caret and the selection stay while the user types.
// System font at 14 points, 10 points of inset, undo on, pasted rich text inserted as plain
// text, quotes and dashes as typed. Line separators (U+2028) and no-break spaces survive the
// round trip.
//
// The text is kept as the binding receives it and mended by each change of the document, so
// that a keystroke in a long script converts only what it changed.
//
//   auto* editor = new InsetTextEditor(binding);
//   editor->rebind(otherSlotBinding);      // another slot: its text replaces the content
//
// Main thread only.
#pragma once

#include <QPlainTextEdit>
#include <cstddef>
#include <optional>
#include <string>

#include "app/settings/Binding.h"

namespace cw {

inline constexpr double kEditorFontPoints = 14;
inline constexpr int kEditorInset = 10;  // points

class InsetTextEditor final : public QPlainTextEdit {
 public:
  explicit InsetTextEditor(Binding<std::string> text, QWidget* parent = nullptr);

  // Points the editor at another binding, then shows its text if it differs.
  void rebind(Binding<std::string> text);
  // The content as the binding receives it.
  [[nodiscard]] const std::string& text() const { return text_; }
  // Replaces the content with `text` when it differs; returns whether it did.
  bool showText(const std::string& text);

 private:
  void contentsChanged(int position, int removed, int added);
  // The byte of `text_` at a position of the document; none past the end or inside a
  // surrogate pair.
  [[nodiscard]] std::optional<std::size_t> byteOffset(std::size_t units);
  [[nodiscard]] std::string wholeText() const;

  Binding<std::string> binding_;
  Cancellable changes_;
  bool writing_ = false;
  bool replacing_ = false;
  std::string text_;  // UTF-8, block ends as "\n"
  // A position known in both measures: UTF-16 units of the document and bytes of `text_`.
  std::size_t anchorUnits_ = 0;
  std::size_t anchorBytes_ = 0;
};

}  // namespace cw
