// The plain-text editor: typing writes the binding without moving the caret, outside
// replacement, pasted rich text, undo, and characters kept as they are.
#include "app/settings/qt/InsetTextEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <functional>

#include "tests/fakes/HeldValue.h"
#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

TEST(InsetTextEditor, EachKeystrokeWritesTheBindingAndTheCaretStays) {
  qtApp();
  HeldValue<std::string> text("Hello world");
  InsetTextEditor editor(text.binding());
  editor.show();
  editor.setFocus();
  // The caret sits at 5, just after "Hello". Typing ",x" writes the binding once per key and
  // leaves the caret at 7, after the inserted text, instead of resetting it.
  QTextCursor cursor = editor.textCursor();
  cursor.setPosition(5);
  editor.setTextCursor(cursor);
  QTest::keyClicks(&editor, ",x");
  EXPECT_EQ(text.value, "Hello,x world");
  EXPECT_EQ(text.writes, 2) << "once per keystroke";
  EXPECT_EQ(editor.textCursor().position(), 7);
  EXPECT_EQ(editor.font().pixelSize(), 14);
  EXPECT_EQ(editor.document()->documentMargin(), 10);
  editor.hide();
}

TEST(InsetTextEditor, AnOutsideReplacementReplacesTheWholeContent) {
  qtApp();
  HeldValue<std::string> text("slot one");
  InsetTextEditor editor(text.binding());
  // A replacement from the binding's side changes the shown text without writing back. After
  // rebind, keystrokes write only to the new binding, and the old one's write count stays at 0.
  text.setFromOutside("slot two\nsecond line");
  EXPECT_EQ(editor.toPlainText(), "slot two\nsecond line");
  EXPECT_EQ(text.writes, 0) << "showing writes nothing back";
  HeldValue<std::string> other("another slot");
  editor.rebind(other.binding());
  EXPECT_EQ(editor.text(), "another slot");
  QTest::keyClicks(&editor, "!");
  EXPECT_EQ(other.writes, 1);
  EXPECT_EQ(text.writes, 0) << "the earlier binding is left alone";
}

TEST(InsetTextEditor, LineSeparatorsNoBreakSpacesQuotesAndDashesSurvive) {
  qtApp();
  const std::string kept = "\"straight\" -- 'quotes'\u2028soft\u00A0break\n\ttab\nend\n";
  HeldValue<std::string> text(kept);
  InsetTextEditor editor(text.binding());
  EXPECT_EQ(editor.text(), kept);
  // The caret starts at 0, so typing "--\"" simply prefixes the text. Quotes, double hyphens,
  // U+2028, the no-break space, the tab and the final newline must all come back unchanged, with
  // no substitution.
  QTest::keyClicks(&editor, "--\"");
  EXPECT_EQ(text.value, "--\"" + kept);
}

TEST(InsetTextEditor, PastedRichTextBecomesPlainAndUndoWorks) {
  qtApp();
  HeldValue<std::string> text("");
  InsetTextEditor editor(text.binding());
  editor.show();
  editor.setFocus();
  auto* mime = new QMimeData;
  mime->setHtml("<b>Bold</b> <i>words</i>");
  mime->setText("Bold words");
  // The clipboard takes ownership of mime. Both HTML and plain text are offered, and the paste
  // must keep only the plain text, with no bold or italic in the document.
  QGuiApplication::clipboard()->setMimeData(mime);
  editor.paste();
  EXPECT_EQ(text.value, "Bold words");
  EXPECT_FALSE(editor.document()->toHtml().contains("font-weight:700")) << "no bold came along";
  EXPECT_FALSE(editor.document()->toHtml().contains("font-style:italic"));
  // undo and redo go through the same path as typing, so each one rewrites the bound value.
  editor.undo();
  EXPECT_EQ(text.value, "") << "undo writes the binding too";
  editor.redo();
  EXPECT_EQ(text.value, "Bold words");
  editor.clear();
  QTest::keyClicks(&editor, "typed");
  EXPECT_EQ(text.value, "typed");
  editor.undo();
  EXPECT_EQ(text.value, "");
  editor.hide();
}

// The text is mended by each change rather than converted whole: after every kind of edit it
// must equal the whole document's conversion.
TEST(InsetTextEditor, EveryKindOfEditKeepsTheBoundTextExact) {
  qtApp();
  HeldValue<std::string> text("first line\ncaf\u00e9 \U0001F600 emoji\u2028soft\u00A0space\nlast");
  InsetTextEditor editor(text.binding());
  editor.show();
  editor.setFocus();
  // toRawText keeps U+2028 for soft breaks and puts QChar::ParagraphSeparator between blocks.
  // Replacing only the latter with '\n' gives the text the binding must hold.
  auto whole = [&] {
    QString raw = editor.document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw.toStdString();
  };
  // Without an anchor this places a plain caret. With one, it sets the anchor first and then moves
  // to position with KeepAnchor, which selects the span between them.
  auto caret = [&](int position, int anchor = -1) {
    QTextCursor c = editor.textCursor();
    c.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0) c.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
  };
  const struct Step {
    const char* name;
    std::function<void()> edit;
  } steps[] = {
      {"type after the emoji", [&] { caret(19), QTest::keyClicks(&editor, "xy"); }},
      {"backspace over the emoji", [&] {
         caret(19);
         QTest::keyClick(&editor, Qt::Key_Backspace);
         QTest::keyClick(&editor, Qt::Key_Backspace);
       }},
      {"a new paragraph", [&] { caret(3), QTest::keyClick(&editor, Qt::Key_Return); }},
      {"a line separator", [&] { caret(8), QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier); }},
      {"delete at the very end", [&] {
         // characterCount() includes the final block's implicit separator, so characterCount() - 2
         // sits just before the last character, and Delete removes that character.
         caret(editor.document()->characterCount() - 2);
         QTest::keyClick(&editor, Qt::Key_Delete);
       }},
      {"type at the very end", [&] { editor.moveCursor(QTextCursor::End), QTest::keyClicks(&editor, "!"); }},
      {"insert at the start", [&] {
         editor.moveCursor(QTextCursor::Start);
         editor.insertPlainText(QString::fromUtf8("\u00e9\U0001F600"));
       }},
      {"a selection across paragraphs replaced", [&] { caret(20, 2), QTest::keyClicks(&editor, "Z"); }},
      {"paste of several lines", [&] {
         QGuiApplication::clipboard()->setText(QString::fromUtf8("one\ntwo \u2014 three\n"));
         caret(5), editor.paste();
       }},
      {"undo", [&] { editor.undo(); }},
      {"undo again", [&] { editor.undo(); }},
      {"redo", [&] { editor.redo(); }},
      {"select all and type", [&] { editor.selectAll(), QTest::keyClicks(&editor, "new"); }},
      {"delete everything", [&] { editor.selectAll(), QTest::keyClick(&editor, Qt::Key_Delete); }},
      {"type into the empty editor", [&] { QTest::keyClicks(&editor, "a\tb"); }},
      {"replaced from outside, then typed", [&] {
         text.setFromOutside("outside \U0001F600\nsecond");
         editor.moveCursor(QTextCursor::End);
         QTest::keyClicks(&editor, "s");
       }},
  };
  // After every step, both the editor's text and the bound value must equal the whole document's
  // conversion, so any drift from patching the text change by change shows up at the step that
  // caused it.
  for (const Step& step : steps) {
    step.edit();
    EXPECT_EQ(editor.text(), whole()) << step.name;
    EXPECT_EQ(text.value, whole()) << step.name;
  }
  editor.hide();
}

}  // namespace
}  // namespace cw::test
