// The import as the script tab runs it: the extension decides, contents decide for Word
// names, plain text falls back to Latin 1, and the size limit; the import_script harness.
#include "app/settings/import/ScriptImport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "tests/foundation/detail/TempDir.h"
#include "tests/settings/import/ImportFixtures.h"

namespace cw::test {
namespace {

// Writes bytes in binary mode to a file of that name inside the temp dir and returns its path. The
// ofstream is a temporary, so it closes and flushes at the end of the statement, before any caller
// opens the path.
std::filesystem::path write(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const auto path = dir.path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(ScriptImport, TheExtensionAndTheContentsDecide) {
  TempDir dir;
  const std::string docx = readBytes(importFixture("rich.docx"));
  const std::string doc = readBytes(importFixture("rich.doc"));
  const std::string rtf = "{\\rtf1 rich\\par}";
  struct Case {
    const char* name;
    std::string bytes;
    // nullopt marks a file that must be refused. EXPECT_EQ on optionals checks presence and value
    // in one comparison.
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"a.docx", docx, readBytes(importFixture("rich.docx.txt"))},
      {"docx-named.doc", docx, readBytes(importFixture("rich.docx.txt"))},
      {"doc-named.docx", doc, readBytes(importFixture("rich.doc.txt"))},
      {"rtf-named.doc", rtf, "rich\n"},
      {"text-named.doc", "just text", "just text"},
      {"shouting.RTF", rtf, "rich\n"},
      {"MIXED.Docx", docx, readBytes(importFixture("rich.docx.txt"))},
      {"rtf-named.txt", rtf, rtf},
      {"notes.md", "# Title\n", "# Title\n"},
      {"no-extension", "bare", "bare"},
      {"not-rtf.rtf", "plain", std::nullopt},
      {"docx-named.rtf", docx, std::nullopt},
  };
  for (const Case& c : cases) {
    const ImportResult r = importScriptFile(write(dir, c.name, c.bytes));
    // The error is streamed only to explain a mismatch; for the refused rows it is not checked
    // here.
    EXPECT_EQ(r.text, c.text) << c.name << ": " << r.error;
  }
}

// One document with tracked changes, as Word writes it in each format: every reader gives the
// final document's text.
TEST(ScriptImport, TrackedDeletionsAreLeftOutInEveryFormat) {
  for (const char* name : {"revisions.rtf", "revisions.doc", "revisions.docx"}) {
    const ImportResult r = importScriptFile(importFixture(name));
    ASSERT_TRUE(r) << name << ": " << r.error;
    EXPECT_EQ(*r.text, readBytes(importFixture(std::string(name) + ".txt"))) << name;
    // Besides the whole-text comparison, the two phrases are checked absent directly, so a failure
    // names the deletion that leaked through.
    EXPECT_EQ(r.text->find("cut words"), std::string::npos) << name;
    EXPECT_EQ(r.text->find("deleted paragraph"), std::string::npos) << name;
  }
}

// A web page saved under a Word name reads as the text a browser shows, never as its markup;
// markup this import does not read is refused.
TEST(ScriptImport, WebPagesUnderAWordNameGiveTheirTextNotTheirMarkup) {
  for (const char* name : {"word-web-page.doc", "lists-web-page.doc"}) {
    const ImportResult r = importScriptFile(importFixture(name));
    ASSERT_TRUE(r) << name << ": " << r.error;
    EXPECT_EQ(*r.text, readBytes(importFixture(std::string(name) + ".txt"))) << name;
  }
  TempDir dir;
  const std::string page = "<!DOCTYPE html><html><body><p>Hello <b>stage</b></p></body></html>";
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> text;
  };
  // An HTML page under .docx reads as its visible text. The XHTML case puts a byte-order mark, an
  // XML declaration and a comment before <html> and must still be recognized. Under .html the page
  // stays verbatim as markup. The MIME archive and the XML word-processing document under .doc
  // must be refused. "<3 the show" starts with '<' but is not markup, so it reads as plain text.
  const Case cases[] = {
      {"page.docx", page, "Hello stage\n"},
      {"xhtml.doc",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- exported -->\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
       "<head><title>T</title></head><body>x</body></html>",
       "x\n"},
      {"page.html", page, page},
      {"archive.doc",
       "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"----=_NextPart\"\r\n\r\n------=_NextPart\r\n"
       "Content-Type: text/html; charset=\"us-ascii\"\r\n\r\n<html><body>x</body></html>\r\n",
       std::nullopt},
      {"word-2003.doc",
       "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Word.Document\"?>\n<w:wordDocument "
       "xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"><w:body><w:p><w:r><w:t>x</w:t></w:r></w:p>"
       "</w:body></w:wordDocument>",
       std::nullopt},
      {"angle-text.doc", "<3 the show", "<3 the show"},
  };
  for (const Case& c : cases) {
    const ImportResult r = importScriptFile(write(dir, c.name, c.bytes));
    EXPECT_EQ(r.text, c.text) << c.name << ": " << r.error;
    // Every refused file must also explain itself through a non-empty error.
    if (!c.text) {
      EXPECT_FALSE(r.error.empty()) << c.name;
    }
  }
}

TEST(ScriptImport, PlainTextIsUtf8ElseLatin1ExactlyAsRead) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // Valid UTF-8 is kept exactly, with CR LF and trailing spaces intact, and only a leading
  // byte-order mark is removed. Bytes that are not valid UTF-8 are read as Latin 1 one byte each,
  // so 0x80 and 0x9F become U+0080 and U+009F rather than any code page's characters.
  const Case cases[] = {
      {"UTF-8", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\r\n  ", "café — 😀\r\n  "},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFHello", "Hello"},
      {"Latin 1", "caf\xE9 \xA9 1999", "café © 1999"},
      {"Latin 1 control range", "\x80\x9F", "\u0080\u009F"},
      {"empty", "", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const ImportResult r = importScriptFile(write(dir, "script.txt", c.bytes));
    ASSERT_TRUE(r) << c.name << ": " << r.error;
    EXPECT_EQ(*r.text, c.text) << c.name;
  }
}

TEST(ScriptImport, AFileOver64MiBIsRefusedUnread) {
  TempDir dir;
  const auto path = dir.path() / "huge.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << "x";
  }
  // resize_file extends the one-byte file to kMaxScriptFileBytes + 1 without writing data, so the
  // refusal must come from the size alone, and its message must mention "64 MiB".
  std::filesystem::resize_file(path, kMaxScriptFileBytes + 1);  // sparse: nothing is written
  const ImportResult r = importScriptFile(path);
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("64 MiB"), std::string::npos) << r.error;
  // Shrunk to 1000 bytes, the file passes the default limit. A limit of maxFileBytes = 999 then
  // refuses it, and a missing path or a directory fails as well.
  std::filesystem::resize_file(path, 1000);
  EXPECT_TRUE(importScriptFile(path));
  ScriptImportLimits small;
  small.maxFileBytes = 999;
  EXPECT_FALSE(importScriptFile(path, small));
  EXPECT_FALSE(importScriptFile(dir.path() / "missing.txt"));
  EXPECT_FALSE(importScriptFile(dir.path()));
}

// Runs the import_script binary through the shell, with the path in single quotes, and collects
// all of its standard output. It returns the exit code, or -1 when the process did not exit
// normally.
std::pair<int, std::string> runHarness(const std::filesystem::path& file) {
  const std::string command = std::string(CW_IMPORT_SCRIPT_PATH) + " '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  // release() hands the stream to this pclose call, so the unique_ptr's deleter does not close it
  // a second time and the exit status is kept.
  const int status = pclose(pipe.release());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// On success, the harness exits 0 and prints the text as a single JSON string, which parses back
// to the fixture's expected text. On failure, it exits 1 and prints the plain message with a
// newline.
TEST(ImportScriptHarness, PrintsTheTextAsOneJsonStringOrTheFailure) {
  auto [code, out] = runHarness(importFixture("rich.docx"));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), readBytes(importFixture("rich.docx.txt")));
  std::tie(code, out) = runHarness(importFixture("encrypted.doc"));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "the document is encrypted\n");
}

}  // namespace
}  // namespace cw::test
