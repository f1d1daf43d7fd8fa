// ScriptImport: the text of a script file the user chose, read the way the script tab reads
// it. By the file name's extension, in any case: "rtf" is read as RTF; "doc" and "docx" as
// whatever the contents are (a compound file as Word 97-2003, a ZIP package as Office Open
// XML, RTF as RTF, anything else as text); every other file as text, UTF-8 (a byte-order mark
// dropped) or else ISO Latin 1. The text is returned exactly as read: not trimmed, not
// normalised.
//
// A file over 64 MiB, or one whose text would pass 64 MiB, is refused rather than read, so
// that a wrong choice cannot freeze the window or exhaust memory; so is a document that needs
// more memory than there is.
//
//   ImportResult r = importScriptFile("/home/me/talk.docx");
//   if (r) model.setSlotText(*r.text, slot);
//
// Pure; any thread; blocks while it reads the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "app/settings/import/DocxReader.h"
#include "app/settings/import/ImportResult.h"
#include "app/settings/import/RtfReader.h"

namespace cw {

inline constexpr std::size_t kMaxScriptFileBytes = std::size_t{64} << 20;

struct ScriptImportLimits {
  std::size_t maxFileBytes = kMaxScriptFileBytes;
  // Bytes of text any reader may give, plain text included; it overrides the readers' own.
  std::size_t maxTextBytes = kMaxImportedTextBytes;
  RtfLimits rtf;
  DocxLimits docx;
};

[[nodiscard]] ImportResult importScriptFile(const std::filesystem::path& file, const ScriptImportLimits& limits = {});

// The same decision over bytes already read; `extension` without its dot, in any case.
[[nodiscard]] ImportResult importScriptBytes(std::string_view bytes, std::string_view extension,
                                             const ScriptImportLimits& limits = {});

// UTF-8 (without a leading byte-order mark) when the bytes are valid UTF-8, else ISO Latin 1.
[[nodiscard]] std::string decodePlainText(std::string_view bytes);

}  // namespace cw
