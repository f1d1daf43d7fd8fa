// The .doc reader: the compound file, the piece table and what it refuses.
#include "app/settings/import/DocReader.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings/import/CompoundFile.h"
#include "tests/settings/import/ImportFixtures.h"

namespace cw::test {
namespace {

// Each fixture has a ".txt" beside it that holds the exact expected text. The inner loop then
// checks that no header, footer or footnote string appears in the result, which it would if the
// whole text stream were read.
TEST(DocReader, TheRichFixturesGiveTheirMainDocumentOnly) {
  for (const char* name : {"rich.doc", "lists.doc", "handmade.doc"}) {
    const ImportResult r = readDoc(readBytes(importFixture(name)));
    ASSERT_TRUE(r) << name << ": " << r.error;
    EXPECT_EQ(*r.text, readBytes(importFixture(std::string(name) + ".txt"))) << name;
    for (const char* other : {"Header text", "Footer text", "A footnote", "Footnote text"})
      EXPECT_EQ(r.text->find(other), std::string::npos) << name << ": the text is cut at the main document's length";
  }
}

TEST(DocReader, TheCompoundFileListsTheRootsStreams) {
  const std::string bytes = readBytes(importFixture("handmade.doc"));
  std::string error;
  auto cfb = CompoundFile::open(bytes, error);
  ASSERT_TRUE(cfb) << error;
  EXPECT_TRUE(cfb->hasStream("WordDocument"));
  EXPECT_TRUE(cfb->hasStream("1table")) << "names compare without case";
  // Only "1Table" is stored here, so "0Table" must be absent even though names compare without
  // case.
  EXPECT_FALSE(cfb->hasStream("0Table"));
  auto table = cfb->readStream("1Table", error);
  ASSERT_TRUE(table) << error;
  EXPECT_LT(table->size(), 4096u) << "read from the mini stream";
  auto word = cfb->readStream("WordDocument", error);
  ASSERT_TRUE(word) << error;
  // The WordDocument stream fills exactly 4096 bytes and begins with 0xEC. That is the first of
  // the two magic bytes searched for in the next test.
  EXPECT_EQ(word->size(), 4096u);
  EXPECT_EQ(static_cast<unsigned char>((*word)[0]), 0xEC);
}

TEST(DocReader, RefusesWhatItCannotReadSafely) {
  const std::string good = readBytes(importFixture("rich.doc"));
  std::string notWord = good;
  // The FIB's magic number, at the start of the WordDocument stream (a sector's start).
  std::size_t fib = 0;
  // The empty body is deliberate: the condition keeps searching until a hit lands on a 512-byte
  // boundary. Each search starts one past the last hit, and the first starts at offset 1, so
  // offset 0 is never taken. If no aligned hit exists, fib ends as npos and the assert below stops
  // the test.
  while ((fib = notWord.find("\xEC\xA5", fib + 1, 2)) != std::string::npos && fib % 512 != 0) {
  }
  ASSERT_NE(fib, std::string::npos);
  // Breaking the first magic byte must give "not a Word document".
  notWord[fib] = 'x';
  std::string word95 = good;
  // The magic stays, but the two bytes after it become 0x65 and 0, which the reader must report as
  // Word 95.
  word95[fib + 2] = 0x65;
  word95[fib + 3] = 0;
  std::string badSectorSize = good;
  // Writing 7 into header byte 0x1E must be refused with an error that mentions the header.
  badSectorSize[0x1E] = 7;
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // An empty expected error matches any text, since find("") returns 0. So the two truncated
  // inputs only have to fail, whatever they say.
  const Case cases[] = {
      {"an encrypted document", readBytes(importFixture("encrypted.doc")), "encrypted"},
      {"an encrypted package", readBytes(importFixture("encrypted-package.docx")), "encrypted"},
      {"a cyclic chain", readBytes(importFixture("cyclic-chain.doc")), "circular"},
      {"a truncated file", good.substr(0, 1500), ""},
      {"only the header", good.substr(0, 512), ""},
      {"no compound file", "plain text", "not a compound file"},
      {"no Word document", notWord, "not a Word document"},
      {"a Word 95 document", word95, "Word 95"},
      {"a damaged header", badSectorSize, "header"},
  };
  for (const Case& c : cases) {
    const ImportResult r = readDoc(c.bytes);
    EXPECT_FALSE(r) << c.name;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(DocReader, NothingIsSizedFromALengthTheFileCannotHold) {
  // About 1.3 MB whose allocation table chains 327,000 sectors: as the root's 1 GiB mini
  // stream, and as the directory.
  struct Case {
    const char* file;
    const char* error;
  };
  const Case cases[] = {
      {"hostile/claimed-stream.doc", "a stream of the compound file is longer than the file"},
      {"hostile/claimed-directory.doc", "a chain of the compound file leaves the file"},
  };
  for (const Case& c : cases) {
    const ImportResult r = readDoc(readBytes(importFixture(c.file)));
    EXPECT_FALSE(r) << c.file;
    // These compare the whole error text, not a part of it, so the wording of both messages is
    // fixed.
    EXPECT_EQ(r.error, c.error) << c.file;
  }
}

TEST(DocReader, ALetterCounterNearTheIntLimitGivesShortMarkers) {
  // 40 paragraphs of a lowerLetter list starting at 2147483600: letters would take 82 MB each.
  const ImportResult r = readDoc(readBytes(importFixture("hostile/letter-counter.doc")));
  ASSERT_TRUE(r) << r.error;
  // Each paragraph is "2147483600.\tItem\n", 17 bytes, so 34 bytes are exactly the first two
  // paragraphs. The last 17 bytes are the fortieth paragraph: 2147483600 + 39 = 2147483639,
  // written in decimal rather than letters.
  EXPECT_EQ(r.text->substr(0, 34), "2147483600.\tItem\n2147483601.\tItem\n");
  EXPECT_EQ(r.text->substr(r.text->size() - 17), "2147483639.\tItem\n");
}

TEST(DocReader, FieldsAndPiecesAreReadInLinearTimeWithinTheTextBudget) {
  // 500,000 fields left open with their results begun, then the results' 500,000 letters.
  const ImportResult fields = readDoc(readBytes(importFixture("hostile/field-marks.doc")));
  ASSERT_TRUE(fields) << fields.error;
  // The field marks add nothing to the text; only the 500,000 result letters remain.
  EXPECT_EQ(*fields.text, std::string(500'000, 'a'));
  // 1000 pieces over the same 1 MiB.
  const std::string repeated = readBytes(importFixture("hostile/reused-text.doc"));
  const ImportResult vast = readDoc(repeated);
  EXPECT_FALSE(vast);
  EXPECT_EQ(vast.error, "the document's text is longer than 64 MiB");
  // The second argument replaces the default text budget: 3 << 20 is 3 MiB, and the message names
  // whichever budget applies.
  const ImportResult small = readDoc(repeated, std::size_t{3} << 20);
  EXPECT_EQ(small.error, "the document's text is longer than 3 MiB");
}

}  // namespace
}  // namespace cw::test
