// The plain-text editor: typing writes the binding without moving the caret, outside
// replacement, pasted rich text, undo, and characters kept as they are.
#include "app/settings/qt/InsetTextEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>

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
  QGuiApplication::clipboard()->setMimeData(mime);
  editor.paste();
  EXPECT_EQ(text.value, "Bold words");
  EXPECT_FALSE(editor.document()->toHtml().contains("font-weight:700")) << "no bold came along";
  EXPECT_FALSE(editor.document()->toHtml().contains("font-style:italic"));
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

}  // namespace
}  // namespace cw::test
