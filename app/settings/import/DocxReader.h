// DocxReader: the plain text of a Word document in the Office Open XML package format
// (.docx), transitional or strict. The main part is found through "_rels/.rels".
//
// w:t text in document order; w:tab inside a run gives "\t"; w:br a U+2028 line break (a page
// or column break "\n"); each paragraph ends with "\n", except that a table cell's last
// paragraph ends with the cell's "\t", and a row ends with "\n"; list paragraphs begin with
// their marker and a tab ("•\t", "2.\t"). Deleted and moved-away text, field codes, drawings
// and other parts (headers, footers, notes, comments) are left out; field results stay.
//
//   ImportResult r = readDocx(bytes);
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/settings/import/ImportResult.h"

namespace cw {

struct DocxLimits {
  // Decompressed bytes of any one part; past it the document is refused.
  std::size_t maxPartBytes = std::size_t{256} << 20;
  // Bytes of text; past it the document is refused.
  std::size_t maxTextBytes = kMaxImportedTextBytes;
};

[[nodiscard]] ImportResult readDocx(std::string_view bytes, const DocxLimits& limits = {});

// True when the bytes begin like a ZIP archive ("PK\3\4").
[[nodiscard]] bool looksLikeZip(std::string_view bytes);

}  // namespace cw
