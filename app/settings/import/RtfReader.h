// RtfReader: the plain text of an RTF document, read iteratively (no recursion).
//
// Paragraph ends (\par, a backslash before a line break, \page, \sect) give "\n"; \line gives
// U+2028; \tab "\t"; a table cell ends with "\t" and a row with "\n". \uN with its \ucN
// fallback and surrogate pairs, and \'hh in the document's or the font's code page, decode to
// UTF-8; a list marker in a symbol font (Symbol, Wingdings) gives the letter it shows.
// Fields keep their result; tracked deletions (\deleted), pictures, objects, shapes, headers,
// footers, footnotes, the copies of nested tables for older readers (\nonesttables) and the
// document's tables (fonts, colours, styles, lists, information) are dropped; \binN data is
// skipped and must lie inside the input.
//
//   ImportResult r = readRtf(bytes);        // failure: not RTF, too deep, \bin past the end
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/settings/import/ImportResult.h"

namespace cw {

struct RtfLimits {
  // Groups open at once; deeper input is refused (word processors stay far below).
  std::size_t maxGroupDepth = 512;
};

[[nodiscard]] ImportResult readRtf(std::string_view rtf, const RtfLimits& limits = {});

// True when the bytes begin like an RTF document ("{\rtf").
[[nodiscard]] bool looksLikeRtf(std::string_view bytes);

}  // namespace cw
