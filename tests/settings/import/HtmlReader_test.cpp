// The web-page reader: what a browser shows of the constructs word processors and web
// exporters write, and hostile pages.
#include "app/settings/import/HtmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace cw::test {
namespace {

TEST(HtmlReader, TheTextABrowserShows) {
  struct Case {
    const char* name;
    std::string html;
    std::string text;
  };
  // Runs of white space collapse to one space and are trimmed at block edges. <br> gives U+2028,
  // and the newline after it in the source collapses away. &nbsp; stays U+00A0. A nested ol with
  // type i counts i, ii without disturbing the outer list, which goes on from 3 to 4.
  const Case cases[] = {
      {"white space collapses", "<html><body><p>  one\n two\t\tthree  </p>\n\n<p>four</p></body></html>",
       "one two three\nfour\n"},
      {"spaces between inline elements stay", "<html><body><p><b>bold</b> <i>italic</i></p></body></html>",
       "bold italic\n"},
      {"a line break", "<html><body><p>a<br>\n  b<br></p><p>c</p></body></html>", "a\u2028b\u2028\nc\n"},
      {"preformatted text keeps its lines", "<html><body><pre>a  b\n  c</pre>d</body></html>", "a  b\n  c\nd\n"},
      {"the head, scripts, styles and comments are hidden",
       "<html><head><title>T</title><style>p{}</style><script>var x='<p>no</p>';</script></head><body>"
       "<!-- note --><p>shown</p><noscript>js off</noscript><script>alert(1)</script></body></html>",
       "shown\n"},
      {"entities", "<html><body><p>caf&eacute; &amp; &lt;tag&gt; &#8212;&nbsp;x</p></body></html>",
       "café & <tag> —\u00A0x\n"},
      {"lists with their markers",
       "<html><body><ul><li>dot</li></ul><ol start=\"3\"><li>three<ol type=\"i\"><li>roman</li><li>again</li></ol>"
       "</li><li>four</li></ol></body></html>",
       "\u2022\tdot\n3.\tthree\ni.\troman\nii.\tagain\n4.\tfour\n"},
      {"paragraphs in list items, as LibreOffice exports them",
       "<html><body><ol><li><p>one</p></li><li><p>two</p><p>more</p></li></ol><ul><li>\n<p>dot</p></li></ul>"
       "</body></html>",
       "1.\tone\n2.\ttwo\nmore\n\u2022\tdot\n"},
      {"a table's cells and rows, paragraphs in cells",
       "<html><body><table><tr><td><p>A1</p></td><td>B1</td></tr><tr><td>A2</td><td></td></tr></table>"
       "<p>after</p></body></html>",
       "A1\tB1\t\nA2\t\t\nafter\n"},
      {"Word's conditional comments and its list markers",
       "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><body>"
       "<!--[if gte mso 9]><xml><o:DocumentProperties><o:Author>Ed</o:Author></o:DocumentProperties></xml>"
       "<![endif]--><p style='mso-list:l0 level1 lfo1'><![if !supportLists]><span style='font-family:Wingdings'>"
       "<span style='mso-list:Ignore'>\xC2\xA7<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp; </span>"
       "</span></span><![endif]>Square<o:p></o:p></p>"
       "<p style='mso-list:l1 level1 lfo2'><![if !supportLists]><span style='mso-list:Ignore'>2.<span>&nbsp; "
       "</span></span><![endif]>Numbered</p></body></html>",
       "\u25AA\tSquare\n2.\tNumbered\n"},
      {"Windows-1252 as declared, its unassigned bytes too",
       "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\"></head>"
       "<body><p>\x93quoted\x94 caf\xE9 \x81</p><p>the rest</p></body></html>",
       "\u201Cquoted\u201D café \u0081\nthe rest\n"},
      {"another declared charset", "<html><head><meta charset=\"koi8-r\"></head><body>\xF0\xD2\xC9\xD7\xC5\xD4</body></html>",
       "Привет\n"},
      {"undeclared bytes that are not UTF-8 read as Windows-1252, its unassigned ones too",
       "<html><body><p>\x93quoted\x94 caf\xE9 \x9D\x81 end</p></body></html>",
       "\u201Cquoted\u201D café \u009D\u0081 end\n"},
      {"unclosed elements", "<html><body><p>one<p>two<ul><li>a<li>b</ul>", "one\ntwo\n\u2022\ta\n\u2022\tb\n"},
      {"a page without a body", "<html>bare text", "bare text\n"},
  };
  // Every page here must read. The error is printed only when one fails.
  for (const Case& c : cases) {
    const ImportResult r = readHtml(c.html);
    ASSERT_TRUE(r) << c.name << ": " << r.error;
    EXPECT_EQ(*r.text, c.text) << c.name;
  }
}

// The deep page opens 400,000 elements, a div and a span per step, and never closes any.
TEST(HtmlReader, HostilePagesEndWithinBounds) {
  std::string deep = "<html><body>";
  for (int i = 0; i < 200000; ++i) deep += "<div><span>";
  deep += "x";
  std::string garbage(1 << 20, '\0');
  // A fixed formula fills the megabyte, so the noise is the same on every run. It includes NUL and
  // high bytes.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::string entities = "<html><body><p>";
  // Each of the 100,000 repeats holds an out-of-range reference, a zero reference and an unknown
  // name.
  for (int i = 0; i < 100000; ++i) entities += "&#xFFFFFFFF;&#0;&bogus;";
  struct Case {
    const char* name;
    std::string html;
  };
  const Case cases[] = {
      {"a megabyte of noise", "<html>" + garbage},
      {"broken character references", entities},
      {"an external entity is not fetched",
       "<!DOCTYPE html [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><html><body>&x;</body></html>"},
  };
  for (const Case& c : cases) {
    const ImportResult r = readHtml(c.html);
    ASSERT_TRUE(r) << c.name << ": " << r.error;
    // The output may be at most twice the input's size, for any of these pages.
    EXPECT_LE(r.text->size(), c.html.size() * 2) << c.name;
    // "root:" appearing in the text would show that the external file was read.
    EXPECT_EQ(r.text->find("root:"), std::string::npos) << c.name;
  }
  const ImportResult tooDeep = readHtml(deep);
  EXPECT_FALSE(tooDeep) << "200,000 nested elements";
  EXPECT_NE(tooDeep.error.find("nested too deeply"), std::string::npos) << tooDeep.error;
  // Deep, but as deep as sloppy pages get: read, the deepest as plain text.
  std::string sloppy = "<html><body><p>";
  // 5000 unclosed font elements: deep, but far below the 400,000 refused above.
  for (int i = 0; i < 5000; ++i) sloppy += "<font size=2>";
  const ImportResult r = readHtml(sloppy + "deep <b>text</b>");
  ASSERT_TRUE(r) << r.error;
  // The b element at the deepest point still gives its text; only its markup is lost.
  EXPECT_EQ(*r.text, "deep text\n");
}

TEST(HtmlReader, RecognisesPagesOnly) {
  struct Case {
    const char* bytes;
    bool html;
  };
  // A leading BOM, white space and comment are skipped, and tag names compare without case.
  // Fragments starting with body, meta, p or div count as pages, but <pre> does not. Other
  // rejections: an unfinished "<p", an XML document whose root is not html, and "<html>" anywhere
  // but the start. Empty input is not a page.
  const Case cases[] = {
      {"<!DOCTYPE html><p>x", true},
      {"\xEF\xBB\xBF  <!-- saved -->\n<HTML lang=en>", true},
      {"<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">", true},
      {"<html>", true},
      {"<htmlish>", false},
      {"<meta charset=\"utf-8\"><body><p>x", true},
      {"<body>", true},
      {"<p class=MsoNormal>Hello</p>", true},
      {"<div/>", true},
      {"<pre>", false},
      {"<p", false},
      {"<3 the show", false},
      {"<?xml version=\"1.0\"?><w:wordDocument>", false},
      {"Dear <html> fans", false},
      {"", false},
  };
  // EXPECT rather than ASSERT, so every case is checked, and a failure prints its bytes.
  for (const Case& c : cases) EXPECT_EQ(looksLikeHtml(c.bytes), c.html) << c.bytes;
}

}  // namespace
}  // namespace cw::test
