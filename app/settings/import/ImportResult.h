// ImportResult: the text a reader got out of a document, or why it got none. A reader that
// fails returns no text at all, never a part of it.
//
//   ImportResult r = readRtf(bytes);
//   if (r) use(*r.text); else log(r.error);
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace cw {

// Every reader stops once its text passes this many bytes: a small document can claim a
// vast text (a piece table repeating one megabyte a thousand times), and no script that
// long could be read on stage anyway.
inline constexpr std::size_t kMaxImportedTextBytes = std::size_t{64} << 20;

struct ImportResult {
  std::optional<std::string> text;  // UTF-8; set exactly when the read succeeded
  std::string error;                // what went wrong, for logs and harnesses; empty on success

  [[nodiscard]] static ImportResult success(std::string text) { return {std::move(text), {}}; }
  [[nodiscard]] static ImportResult failure(std::string why) { return {std::nullopt, std::move(why)}; }
  [[nodiscard]] explicit operator bool() const { return text.has_value(); }

  // The failure of a reader whose text passed `limit` bytes.
  [[nodiscard]] static ImportResult textTooLong(std::size_t limit) {
    return failure("the document's text is longer than " + std::to_string(limit >> 20) + " MiB");
  }
};

}  // namespace cw
