// The .doc reader: the compound file, the piece table and what it refuses.
#include "app/settings/import/DocReader.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings/import/CompoundFile.h"
#include "tests/settings/import/ImportFixtures.h"

namespace cw::test {
namespace {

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
  EXPECT_FALSE(cfb->hasStream("0Table"));
  auto table = cfb->readStream("1Table", error);
  ASSERT_TRUE(table) << error;
  EXPECT_LT(table->size(), 4096u) << "read from the mini stream";
  auto word = cfb->readStream("WordDocument", error);
  ASSERT_TRUE(word) << error;
  EXPECT_EQ(word->size(), 4096u);
  EXPECT_EQ(static_cast<unsigned char>((*word)[0]), 0xEC);
}

TEST(DocReader, RefusesWhatItCannotReadSafely) {
  const std::string good = readBytes(importFixture("rich.doc"));
  std::string notWord = good;
  // The FIB's magic number, at the start of the WordDocument stream (a sector's start).
  std::size_t fib = 0;
  while ((fib = notWord.find("\xEC\xA5", fib + 1, 2)) != std::string::npos && fib % 512 != 0) {
  }
  ASSERT_NE(fib, std::string::npos);
  notWord[fib] = 'x';
  std::string word95 = good;
  word95[fib + 2] = 0x65;
  word95[fib + 3] = 0;
  std::string badSectorSize = good;
  badSectorSize[0x1E] = 7;
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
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

}  // namespace
}  // namespace cw::test
