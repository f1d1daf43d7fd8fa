// DocReader: the plain text of a Word 97-2003 document (.doc): the compound file's
// "WordDocument" stream, its file information block, and the piece table in the table
// stream, whose pieces hold Windows-1252 or UTF-16 text. Only the main document is read (the
// text is cut at its length): footnotes, headers, comments and text boxes are left out.
//
// A paragraph mark gives "\n", a line break U+2028, a tab "\t", a page, section or column
// break "\n"; a table cell ends with "\t" and a row with "\n"; field codes are dropped and
// their results kept; pictures and other anchors are dropped. An encrypted or obfuscated
// document, and a Word 95 or older one, is refused.
//
//   ImportResult r = readDoc(bytes);
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/settings/import/ImportResult.h"

namespace cw {

// A text longer than `maxTextBytes` refuses the document.
[[nodiscard]] ImportResult readDoc(std::string_view bytes, std::size_t maxTextBytes = kMaxImportedTextBytes);

// True when the bytes begin with the compound file signature.
[[nodiscard]] bool looksLikeCompoundFile(std::string_view bytes);

}  // namespace cw
