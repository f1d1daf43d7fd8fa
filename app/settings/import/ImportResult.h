// ImportResult: the text a reader got out of a document, or why it got none. A reader that
// fails returns no text at all, never a part of it.
//
//   ImportResult r = readRtf(bytes);
//   if (r) use(*r.text); else log(r.error);
//
// Pure; any thread.
#pragma once

#include <optional>
#include <string>

namespace cw {

struct ImportResult {
  std::optional<std::string> text;  // UTF-8; set exactly when the read succeeded
  std::string error;                // what went wrong, for logs and harnesses; empty on success

  [[nodiscard]] static ImportResult success(std::string text) { return {std::move(text), {}}; }
  [[nodiscard]] static ImportResult failure(std::string why) { return {std::nullopt, std::move(why)}; }
  [[nodiscard]] explicit operator bool() const { return text.has_value(); }
};

}  // namespace cw
