// The .docx reader on the fixtures of two producers, strict documents, and hostile packages.
#include "app/settings/import/DocxReader.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <map>
#include <string>

#include "app/settings/import/ListMarkers.h"
#include "app/settings/import/XmlStream.h"
#include "tests/settings/import/ImportFixtures.h"

namespace cw::test {
namespace {

// A package made in memory with libzip: part name to contents.
std::string package(const std::map<std::string, std::string>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Adding a reference keeps the buffer alive through zip_close, which frees the archive together
  // with its source. The buffer is then reopened below to read back the finished ZIP.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : parts) {
    // The final 0 tells libzip not to take ownership of the data. Each part's string must
    // therefore outlive zip_close, which holds because the caller's map lives until this function
    // returns.
    zip_source_t* s = zip_source_buffer(archive, data.data(), data.size(), 0);
    zip_file_add(archive, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  // The archive is written into the buffer only on close, so the buffer is empty before this call.
  zip_close(archive);
  zip_source_open(buffer);
  // The seek to the end gives the archive's size through tell; the seek back to the start lets one
  // read copy it whole.
  zip_source_seek(buffer, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::string out(static_cast<std::size_t>(size), '\0');
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

// These package relationships name /word/document.xml as the main part through the officeDocument
// type. Every hand-built package below starts from them, except the cases that test their absence.
const char* const kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/word/document.xml"/></Relationships>)";

// This wraps a body fragment in w:document and w:body with the WordprocessingML namespace, so
// cases only have to write paragraphs and tables.
std::string document(const std::string& body) {
  return R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
         body + "</w:body></w:document>";
}

TEST(DocxReader, TheFixturesOfBothProducersGiveTheirText) {
  for (const char* name : {"rich.docx", "lists.docx", "handmade.docx", "rich-strict.docx", "rich-python-docx.docx"}) {
    const ImportResult r = readDocx(readBytes(importFixture(name)));
    ASSERT_TRUE(r) << name << ": " << r.error;
    EXPECT_EQ(*r.text, readBytes(importFixture(std::string(name) + ".txt"))) << name;
  }
}

// w:br gives U+2028, while a page break ends the line as "\n". Tab stops declared in w:pPr produce
// no text; only a w:tab inside a run does.
TEST(DocxReader, RunsFieldsRevisionsAndTables) {
  struct Case {
    const char* name;
    // Under revisions, text in w:del and w:moveFrom is dropped and text in w:ins is kept, so that
    // case yields only "z\n".
    std::string body;
    // In a field, every run between begin and separate is code and is dropped, w:t included. Runs
    // from separate to end are kept, and fldSimple keeps its content.
    std::string text;
  };
  // In the nested case, the outer code holds a whole field (result x) and then c, all dropped. The
  // outer result y holds a field whose code c is dropped and whose z and tab are kept. The third
  // end closes the outer field, and ! follows, giving "yz\t!\n". In a table, a cell's paragraphs
  // join with "\n", each cell ends with a tab and each row with "\n": "a\nb" + "\t" + "\t" + "\n".
  const Case cases[] = {
      {"paragraphs", "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>b</w:t></w:r></w:p>", "a\n\nb\n"},
      {"a tab in a run, not in the tab stops",
       "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>a</w:t><w:tab/>"
       "<w:t>b</w:t></w:r></w:p>",
       "a\tb\n"},
      {"breaks", "<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"page\"/><w:t>c</w:t></w:r></w:p>",
       "a\u2028b\nc\n"},
      {"deleted and moved-away text", "<w:p><w:del><w:r><w:delText>x</w:delText></w:r></w:del><w:moveFrom><w:r>"
       "<w:t>y</w:t></w:r></w:moveFrom><w:ins><w:r><w:t>z</w:t></w:r></w:ins></w:p>", "z\n"},
      {"a field's code is dropped and its result kept",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
       "<w:r><w:t>code</w:t></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple w:instr=\"DATE\"><w:r><w:t>today</w:t></w:r>"
       "</w:fldSimple></w:p>",
       "7today\n"},
      {"fields nested in a code and in a result",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:fldChar w:fldCharType=\"begin\"/>"
       "<w:fldChar w:fldCharType=\"separate\"/><w:t>x</w:t><w:fldChar w:fldCharType=\"end\"/><w:t>c</w:t>"
       "<w:fldChar w:fldCharType=\"separate\"/><w:t>y</w:t><w:fldChar w:fldCharType=\"begin\"/><w:t>c</w:t>"
       "<w:fldChar w:fldCharType=\"separate\"/><w:t>z</w:t><w:tab/><w:fldChar w:fldCharType=\"end\"/>"
       "<w:fldChar w:fldCharType=\"end\"/><w:fldChar w:fldCharType=\"end\"/><w:t>!</w:t></w:r></w:p>",
       "yz\t!\n"},
      {"a cell's paragraphs", "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r>"
       "</w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>",
       "a\nb\t\t\nafter\n"},
      {"whitespace inside w:t is kept", "<w:p><w:r><w:t xml:space=\"preserve\">  two  </w:t></w:r></w:p>",
       "  two  \n"},
      {"entities", "<w:p><w:r><w:t>a &amp; b &lt;c&gt; &#x2014;</w:t></w:r></w:p>", "a & b <c> —\n"},
  };
  for (const Case& c : cases) {
    // Each case gets a minimal package: the package relationships and the main part, nothing else.
    const ImportResult r = readDocx(package({{"_rels/.rels", kRels}, {"word/document.xml", document(c.body)}}));
    ASSERT_TRUE(r) << c.name << ": " << r.error;
    EXPECT_EQ(*r.text, c.text) << c.name;
  }
}

TEST(DocxReader, NumberedListsGetTheirMarkers) {
  // The main part's own relationships point at the numbering part with a relative target. That
  // target is resolved against word/, the main part's folder.
  const std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/></Relationships>)";
  // Abstract definition 3 gives level 0 as decimal "%1." with the default tab after it. Level 1 is
  // lowerLetter "%1.%2)" followed by a space. Paragraphs refer only to num 5, which maps to
  // abstract 3.
  const std::string numbering =
      R"(<?xml version="1.0"?><w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      R"(<w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)"
      R"x(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%1.%2)"/><w:suff w:val="space"/></w:lvl></w:abstractNum>)x"
      R"(<w:num w:numId="5"><w:abstractNumId w:val="3"/></w:num></w:numbering>)";
  auto item = [](int level, const char* text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
           "\"/><w:numId w:val=\"5\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  const std::string body = item(0, "one") + item(1, "sub") + item(1, "sub") + item(0, "two") + item(1, "sub");
  const ImportResult r = readDocx(package({{"_rels/.rels", kRels},
                                           {"word/document.xml", document(body)},
                                           {"word/_rels/document.xml.rels", rels},
                                           {"word/numbering.xml", numbering}}));
  ASSERT_TRUE(r) << r.error;
  // Worked trace: level 0 counts 1, and level 1 counts a and b under it. The second level-0 item
  // counts 2 and restarts level 1, so its sub-item is "2.a)". "%1" inside the level-1 text takes
  // the current level-0 counter.
  EXPECT_EQ(*r.text, "1.\tone\n1.a) sub\n1.b) sub\n2.\ttwo\n2.a) sub\n");
}

TEST(DocxReader, CountersNearTheIntLimitKeepCountingInShortMarkers) {
  // Three paragraphs of a decimal list that starts at the 32-bit maximum.
  const ImportResult decimal = readDocx(readBytes(importFixture("hostile/decimal-counter.docx")));
  ASSERT_TRUE(decimal) << decimal.error;
  // The counter goes on past 2147483647 without wrapping or stopping.
  EXPECT_EQ(*decimal.text, "2147483647.\tItem 0\n2147483648.\tItem 1\n2147483649.\tItem 2\n");
  // Letters near the limit are written in decimal; a level text of 10,000 counters is cut.
  const ImportResult letters = readDocx(readBytes(importFixture("hostile/letter-counter.docx")));
  ASSERT_TRUE(letters) << letters.error;
  // 38 bytes are the first two paragraphs of 19 bytes each, and both counters are still written in
  // decimal.
  EXPECT_EQ(letters.text->substr(0, 38), "2147483600.\tItem 0\n2147483601.\tItem 1\n");
  const ImportResult longText = readDocx(readBytes(importFixture("hostile/long-level-text.docx")));
  ASSERT_TRUE(longText) << longText.error;
  // The marker is exactly kMaxListMarkerBytes bytes of '1' followed by the usual tab. The cut
  // happens inside the marker, never in the paragraph text.
  EXPECT_EQ(longText.text->substr(0, kMaxListMarkerBytes + 8),
            std::string(kMaxListMarkerBytes, '1') + "\tItem 0\n");
}

TEST(DocxReader, DeepNestingAndVastTextsAreRefused) {
  auto nested = [](int levels) {
    std::string body;
    // A body of `levels` opening w:p tags then as many closing ones nests `levels` deep below
    // w:body.
    for (int i = 0; i < levels; ++i) body += "<w:p>";
    for (int i = 0; i < levels; ++i) body += "</w:p>";
    return package({{"_rels/.rels", kRels}, {"word/document.xml", document(body)}});
  };
  // The document and its body take two levels.
  EXPECT_TRUE(readDocx(nested(kMaxXmlNesting - 2)));
  // One paragraph more goes one level past the limit; the message names that limit as 512.
  const ImportResult deep = readDocx(nested(kMaxXmlNesting - 1));
  EXPECT_FALSE(deep);
  EXPECT_NE(deep.error.find("nested deeper than 512 levels"), std::string::npos) << deep.error;

  DocxLimits limits;
  // 1 << 20 is 1 MiB, and the error text names the budget in MiB.
  limits.maxTextBytes = 1 << 20;
  const ImportResult vast = readDocx(readBytes(importFixture("bomb.docx")), limits);
  EXPECT_FALSE(vast);
  EXPECT_EQ(vast.error, "the document's text is longer than 1 MiB");
}

TEST(DocxReader, RefusesBrokenAndHostilePackages) {
  const std::string good = readBytes(importFixture("rich.docx"));
  struct Case {
    const char* name;
    std::string bytes;
    DocxLimits limits;
  };
  // The DOCTYPE declares an external entity pointing at a local file and uses it in a run; the
  // reader must refuse the document rather than read it.
  const std::string xxe =
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
      "<w:t>&x;</w:t></w:r></w:p></w:body></w:document>";
  // An internal DTD with ten entity declarations, a through j, and a document that references the
  // last one.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c)
    laughs += std::string("<!ENTITY ") + c + " \"" + std::string(10, '&') + "\">";
  laughs += "]><d>&j;</d>";
  // A {} limits argument keeps the defaults. Only the bomb case lowers the text budget, to 1 MiB.
  // The two cut ZIPs are a good package halved and the same package with its last 30 bytes
  // removed.
  const Case cases[] = {
      {"not a ZIP", "plain text", {}},
      {"a truncated ZIP", good.substr(0, good.size() / 2), {}},
      {"the end cut off", good.substr(0, good.size() - 30), {}},
      {"no package relationships", package({{"word/document.xml", document("<w:p/>")}}), {}},
      {"no main document named",
       package({{"_rels/.rels", "<Relationships xmlns=\"x\"/>"}, {"word/document.xml", document("<w:p/>")}}), {}},
      {"the main part missing", package({{"_rels/.rels", kRels}}), {}},
      {"malformed XML", package({{"_rels/.rels", kRels}, {"word/document.xml", "<w:document><w:body>"}}), {}},
      {"an external entity", package({{"_rels/.rels", kRels}, {"word/document.xml", xxe}}), {}},
      {"nested entities", package({{"_rels/.rels", kRels}, {"word/document.xml", laughs}}), {}},
      {"a ZIP bomb", readBytes(importFixture("bomb.docx")), DocxLimits{std::size_t{1} << 20}},
  };
  for (const Case& c : cases) {
    const ImportResult r = readDocx(c.bytes, c.limits);
    EXPECT_FALSE(r) << c.name;
    // Only a non-empty error is required here, not its wording.
    EXPECT_FALSE(r.error.empty()) << c.name;
  }
  // Under the default limit the same 16 MiB part is read.
  const ImportResult big = readDocx(readBytes(importFixture("bomb.docx")));
  ASSERT_TRUE(big) << big.error;
  // Under the default limits the bomb part yields 16 MiB plus one byte of text, so the default
  // budget is at least that large.
  EXPECT_EQ(big.text->size(), (std::size_t{16} << 20) + 1);
}

}  // namespace
}  // namespace cw::test
