// The RTF reader: the rich fixture, the styles other editors write, the control words it
// maps, and hostile input.
#include "app/settings/import/RtfReader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/settings/import/ImportFixtures.h"

namespace cw::test {
namespace {

// Each fixture is paired with a file of the same name plus ".txt" that holds its expected text, so
// "rich.rtf" is compared byte for byte against "rich.rtf.txt". The inner loop also requires that
// none of the header, footer or footnote strings appears anywhere in the result.
TEST(RtfReader, TheRichFixturesGiveTheirText) {
  for (const char* name : {"rich.rtf", "lists.rtf", "handmade.rtf"}) {
    const ImportResult r = readRtf(readBytes(importFixture(name)));
    // ASSERT rather than EXPECT, so that a failed read stops here and *r.text is never
    // dereferenced on a result that holds only an error.
    ASSERT_TRUE(r) << name << ": " << r.error;
    EXPECT_EQ(*r.text, readBytes(importFixture(std::string(name) + ".txt"))) << name;
    for (const char* other : {"Header text", "Footer text", "A footnote", "Footnote text"})
      EXPECT_EQ(r.text->find(other), std::string::npos) << name;
  }
}

TEST(RtfReader, ControlWordsAndStylesOfOtherEditors) {
  // One table row per input: name labels failures, rtf is the raw document and text is the exact
  // UTF-8 the reader must return.
  struct Case {
    const char* name;
    std::string rtf;
    // The text is compared exactly, so a trailing "\n" appears only where the input ends a
    // paragraph with \par. Raw CR and LF bytes in the input never reach the output, as the "raw
    // line breaks" case requires.
    std::string text;
  };
  const Case cases[] = {
      {"backslash-newline paragraphs",
       "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
       "\\pard\\f0\\fs24 \\cf0 First line\\\nSecond line\\\n\\\nAfter a blank}",
       "First line\nSecond line\n\nAfter a blank"},
      {"code page 1252", "{\\rtf1\\ansi\\ansicpg1252\\deff0 Caf\\'e9 \\'93quoted\\'94 \\'85\\par}",
       "Café “quoted” …\n"},
      {"code page 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}", "Привет\n"},
      {"a font's charset",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 MS Mincho;}}"
       "\\f0 a\\f1 \\'93\\'fa\\'96\\'7b\\f0 b\\par}",
       "a日本b\n"},
      {"unicode with fallbacks", "{\\rtf1\\uc1 \\u8212\\'97 x\\uc2 \\u8220\\'93\\'93y\\uc0\\u8221 z}", "— x“y”z"},
      {"plain letters as the fallback", "{\\rtf1\\uc2 \\u8220 abcd\\u8221 ef}", "“cd”"},
      {"raw double-byte text whose trail bytes are letters",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \x83\x65\x83\x58\x83\x67\\f0 !}",
       "テスト!"},
      {"negative units and a surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?!}", "😀!"},
      {"a lone surrogate", "{\\rtf1 \\u-10179?x}", "\uFFFDx"},
      {"line, tab, cell and row", "{\\rtf1 a\\line b\\tab c\\par\\trowd\\cellx100 A\\cell B\\cell\\row}",
       "a\u2028b\tc\nA\tB\t\n"},
      {"named characters",
       "{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\~\\_\\-x}",
       "—–‘’“”•\u00A0\u2011x"},
      {"escaped braces and backslash", "{\\rtf1 \\{a\\}\\\\b}", "{a}\\b"},
      {"fields keep their result",
       "{\\rtf1 see {\\field{\\*\\fldinst {HYPERLINK \"http://x\"}}{\\fldrslt {the site}}} now}",
       "see the site now"},
      {"a field code without a star", "{\\rtf1 {\\field{\\fldinst PAGE}{\\fldrslt 3}}}", "3"},
      {"dropped destinations",
       "{\\rtf1{\\info{\\title T}}{\\colortbl;\\red0;}{\\stylesheet{Normal;}}{\\header H\\par}{\\footer F\\par}"
       "body{\\footnote N}{\\*\\unknown U}{\\pict\\pngblip 8950}{\\object{\\*\\objdata 01}{\\result R}} end\\par}",
       "body end\n"},
      {"binary data is skipped", "{\\rtf1 a{\\pict\\bin5 }{\\}x}b}", "ab"},
      {"list text is kept", "{\\rtf1{\\listtext \\'95\\tab}Item\\par}", "•\tItem\n"},
      {"symbol font bullets", "{\\rtf1{\\fonttbl{\\f3\\fcharset2 Symbol;}}{\\listtext\\f3 \\'b7\\tab}Item\\par}",
       "•\tItem\n"},
      {"raw line breaks are not text", "{\\rtf1 one\r\ntwo\n}", "onetwo"},
      {"text after the document is not read", "{\\rtf1 in}out", "in"},
      {"an unclosed group ends with the input", "{\\rtf1 open {\\b bold", "open bold"},
      {"leading white space", "\n {\\rtf1 x}", "x"},
      {"Mac Roman", "{\\rtf1\\mac caf\\'8e}", "café"},
      {"an unknown code page reads as 1252", "{\\rtf1\\ansicpg99999 \\'e9}", "é"},
  };
  for (const Case& c : cases) {
    const ImportResult r = readRtf(c.rtf);
    // The case name streamed after each check identifies which row broke; the ASSERT keeps a
    // failed read from being dereferenced on the next line.
    ASSERT_TRUE(r) << c.name << ": " << r.error;
    EXPECT_EQ(*r.text, c.text) << c.name;
  }
}

// What Word and LibreOffice write around sections, nested tables, symbol-font bullets and
// tracked changes: the text is the final document's, as the .doc and .docx readers give it.
TEST(RtfReader, SectionsNestedTablesSymbolBulletsAndRevisions) {
  // A shared prefix declaring font 10 with \fcharset2, a symbol charset. The font table is closed,
  // but the outer \rtf1 group is left open, so each case appends its body and the final closing
  // brace.
  const std::string wingdings =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
      "{\\f10\\fbidi \\fnil\\fcharset2\\fprq2{\\*\\panose 05000000000000000000}Wingdings;}}";
  struct Case {
    const char* name;
    std::string rtf;
    std::string text;
  };
  // A \sect directly after text ends that paragraph with one "\n"; after a \par it adds its own,
  // which gives the blank line in "a\n\nb\n". In the nested table, \nestcell yields a tab just as
  // \cell does, and the \nonesttables copy is expected to add nothing, giving "outer\t" +
  // "inner\t" + "\t" + "\n". In the symbol-font cases, a character in a \listtext group maps to a
  // bullet-like code point, while the same font outside a list leaves letters as they are.
  const Case cases[] = {
      {"a section break ends its paragraph",
       "{\\rtf1\\sectd\\sbknone\\pard\\plain First section last para\\sect\\sectd\\sbkpage\\pard\\plain "
       "Second section\\par}",
       "First section last para\nSecond section\n"},
      {"a section break after a paragraph mark", "{\\rtf1\\pard a\\par\\sect\\sectd\\pard b\\par}", "a\n\nb\n"},
      {"the copy of a nested table for older readers",
       "{\\rtf1\\pard\\intbl outer\\cell{\\pard\\intbl\\itap2 inner\\nestcell{\\*\\nesttableprops\\trowd"
       "\\cellx100\\nestrow}{\\nonesttables\\par }}\\cell\\row\\pard after\\par}",
       "outer\tinner\t\t\nafter\n"},
      {"Word's Wingdings bullets",
       wingdings + "{\\listtext\\pard\\plain\\f10\\fs22 \\'a7\\tab}Square\\par"
                   "{\\listtext\\pard\\plain\\f10\\fs22 \\'d8\\tab}Arrow\\par"
                   "{\\listtext\\pard\\plain\\f10\\fs22 \\'fc\\tab}Tick\\par"
                   "{\\listtext\\pard\\plain\\f10\\fs22 v\\tab}Diamond\\par}",
       "\u25AA\tSquare\n\u27A2\tArrow\n\u2713\tTick\n\u2756\tDiamond\n"},
      {"LibreOffice's bullet in a symbol font",
       "{\\rtf1\\ansi{\\fonttbl{\\f5\\fnil\\fprq0\\fcharset2 OpenSymbol;}}"
       "{\\listtext\\pard\\plain \\f5 \\u-3947\\'95\\tab}Item\\par}",
       "\u2022\tItem\n"},
      {"a symbol-font letter in Unicode in the text", wingdings + "\\f10 \\u-3929\\'a7 x}", "\u25AA x"},
      {"letters of a symbol font outside a list are not markers", wingdings + "\\f10 a\\f0 b}", "ab"},
      {"a tracked deletion",
       "{\\rtf1{\\*\\revtbl{Unknown;}{Ed;}}\\pard Kept {\\deleted\\revauthdel1\\revdttmdel1 cut \\u8212\\'97 }"
       "{\\revised\\revauth1 added} end.\\par}",
       "Kept added end.\n"},
      {"a deleted paragraph, its mark too",
       "{\\rtf1\\pard one\\par\\pard{\\deleted gone\\par}\\pard two\\par}", "one\ntwo\n"},
      {"a deleted table row, its cell and row marks too",
       "{\\rtf1\\trowd\\cellx100\\cellx200\\pard\\intbl A1\\cell B1\\cell\\row\\trowd\\cellx100\\cellx200"
       "\\pard\\intbl{\\deleted A2\\cell B2\\cell}{\\deleted\\row}\\pard after\\par}",
       "A1\tB1\t\nafter\n"},
      {"deletion ends with \\deleted0 and \\plain",
       "{\\rtf1 a\\deleted b\\deleted0 c\\deleted d\\plain e}", "ace"},
  };
  for (const Case& c : cases) {
    const ImportResult r = readRtf(c.rtf);
    // Each revision case expects text inside \deleted groups, including its \par, \cell and \row
    // marks, to be dropped. Text under \revised is kept, and \deleted0 or \plain ends a deletion.
    ASSERT_TRUE(r) << c.name << ": " << r.error;
    EXPECT_EQ(*r.text, c.text) << c.name;
  }
}

TEST(RtfReader, RefusesWhatIsNoRtfOrBreaksItsLimits) {
  // Builds 100,000 nested groups around a single letter, inside the document group; the reader
  // must refuse it rather than recurse or read it.
  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < 100000; ++i) deep += '{';
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += '}';
  deep += '}';
  struct Case {
    const char* name;
    std::string rtf;
  };
  // "{\\rt1" misses the rtf keyword; \bin1000 announces 1000 bytes when only "abc}}" follows;
  // \bin-5 gives a negative length. Each must fail.
  const Case cases[] = {
      {"plain text", "Hello"},
      {"empty", ""},
      {"a near miss", "{\\rt1 x}"},
      {"100,000 nested groups", deep},
      {"binary data past the end", "{\\rtf1 {\\pict\\bin1000 abc}}"},
      {"negative binary length", "{\\rtf1 \\bin-5 abc}"},
  };
  for (const Case& c : cases) {
    const ImportResult r = readRtf(c.rtf);
    EXPECT_FALSE(r) << c.name;
    // A refusal must carry a message as well as a false result.
    EXPECT_FALSE(r.error.empty()) << c.name;
  }
  // Nesting up to the limit is fine.
  std::string ok = "{\\rtf1 ";
  // 500 nested groups, inside the document group, are within the default limits and must read as
  // "deep".
  for (int i = 0; i < 500; ++i) ok += '{';
  ok += "deep";
  for (int i = 0; i < 500; ++i) ok += '}';
  ok += '}';
  const ImportResult r = readRtf(ok);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(*r.text, "deep");
  // The same input fails with RtfLimits{100}, so the first field of RtfLimits bounds how deep
  // groups may nest.
  EXPECT_FALSE(readRtf(ok, RtfLimits{100}));
}

}  // namespace
}  // namespace cw::test
