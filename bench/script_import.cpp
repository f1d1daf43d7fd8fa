// Script import of large documents: a 5 MB .docx and a 5 MB RTF, made in memory at start
// from varied words. Target: under 100 ms each. The .docx holds text only, so its 5 MB
// package unpacks to about 40 MB of XML: inflating and parsing that (zlib and expat) is most
// of its time. BM_InflateDocxOnly inflates the same part and does nothing with it: the floor
// of the .docx import on this machine.
//
//   build/bench/script_import
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "app/settings/import/DocxReader.h"
#include "app/settings/import/RtfReader.h"
#include "app/settings/import/ZipArchive.h"

namespace {

// Size floor for both generated inputs: for the .docx it applies to the compressed package, for
// the RTF to its text.
constexpr std::size_t kTargetBytes = 5'000'000;

// Includes words with non-ASCII characters and typographic punctuation, so the generated text
// carries multibyte UTF-8.
const char* const kWords[] = {"the",     "camera", "script", "teleprompter", "reads", "slowly", "while", "speaking",
                              "naïve",   "café",   "über",   "lens",         "light", "voice",  "panel", "quickly",
                              "forward", "pause",  "scene",  "—",            "“yes”", "today",  "story", "audience"};

// Joins count words with single spaces. About one in seven words has a number under 1000 appended
// directly, as in "lens482".
std::string words(std::mt19937& rng, int count) {
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ' ';
    s += kWords[pick(rng)];
    if (rng() % 7 == 0) s += std::to_string(rng() % 1000);
  }
  return s;
}

// zip_source_keep holds the buffer source past zip_close, so the finished archive can be read
// back: open, seek to the end for its size, rewind and read it whole. The entry buffers point at
// rels and document, which must stay valid until zip_close.
std::string zipOf(const std::string& rels, const std::string& document) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_file_add(archive, "_rels/.rels", zip_source_buffer(archive, rels.data(), rels.size(), 0), 0);
  zip_file_add(archive, "word/document.xml", zip_source_buffer(archive, document.data(), document.size(), 0), 0);
  zip_close(archive);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  std::string out(static_cast<std::size_t>(zip_source_tell(buffer)), '\0');
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

// Set as a side effect of largeDocx to the body size of its final attempt, without the XML header
// and wrapper. It stays zero until largeDocx has run.
std::size_t docxXmlBytes = 0;

// The static is built once on first use and shared by both .docx benchmarks.
const std::string& largeDocx() {
  static const std::string docx = [] {
    const std::string rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
    std::mt19937 rng(7);
    std::string body;
    std::string out;
    // Grow the document until its package reaches the target size.
    for (std::size_t paragraphs = 4000;; paragraphs = paragraphs * 3 / 2) {
      while (body.size() < paragraphs * 400) {
        body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr><w:lang w:val=\"en-GB\"/></w:rPr><w:t>" +
                words(rng, 20) + "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> " +
                words(rng, 8) + "</w:t></w:r><w:r><w:tab/><w:t>" + words(rng, 6) + "</w:t></w:r></w:p>";
      }
      out = zipOf(rels, R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
                            body + "</w:body></w:document>");
      docxXmlBytes = body.size();
      if (out.size() >= kTargetBytes) return out;
    }
  }();
  return docx;
}

const std::string& largeRtf() {
  static const std::string rtf = [] {
    std::mt19937 rng(11);
    std::string s = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n";
    while (s.size() < kTargetBytes) {
      s += "\\pard\\plain\\s0\\f0\\fs24 {\\rtlch\\ltrch\\loch " + words(rng, 12) + "} {\\b " + words(rng, 5) +
           "} caf\\'e9 \\u8212\\'97 " + words(rng, 10) + "\\line " + words(rng, 4) + "\\par\n";
    }
    return s + "}";
  }();
  return rtf;
}

// chars keeps the last iteration's text size. The byte rate counts package bytes, not XML.
void BM_ImportDocx(benchmark::State& state) {
  const std::string& docx = largeDocx();
  std::size_t chars = 0;
  for (auto _ : state) {
    cw::ImportResult r = cw::readDocx(docx);
    if (!r) throw std::runtime_error(r.error);
    chars = r.text->size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["file_MB"] = static_cast<double>(docx.size()) / 1e6;
  state.counters["xml_MB"] = static_cast<double>(docxXmlBytes) / 1e6;
  state.counters["text_MB"] = static_cast<double>(chars) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * docx.size()));
}
BENCHMARK(BM_ImportDocx)->Unit(benchmark::kMillisecond);

void BM_InflateDocxOnly(benchmark::State& state) {
  const std::string& docx = largeDocx();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string error;
    auto zip = cw::ZipArchive::open(docx, error);
    if (!zip) throw std::runtime_error(error);
    bytes = 0;
    // Streams word/document.xml with a 1 GiB cap, counting each chunk and returning true to keep
    // going. xml_MB includes the header and wrapper, so it slightly exceeds docxXmlBytes.
    if (!zip->streamPart("word/document.xml", std::size_t{1} << 30, [&](std::string_view c) {
          bytes += c.size();
          return true;
        }, error))
      throw std::runtime_error(error);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["xml_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_InflateDocxOnly)->Unit(benchmark::kMillisecond);

// file_MB against text_MB shows how much of the RTF is markup.
void BM_ImportRtf(benchmark::State& state) {
  const std::string& rtf = largeRtf();
  std::size_t chars = 0;
  for (auto _ : state) {
    cw::ImportResult r = cw::readRtf(rtf);
    if (!r) throw std::runtime_error(r.error);
    chars = r.text->size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["file_MB"] = static_cast<double>(rtf.size()) / 1e6;
  state.counters["text_MB"] = static_cast<double>(chars) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ImportRtf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
