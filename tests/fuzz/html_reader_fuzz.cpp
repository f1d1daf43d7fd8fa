// libFuzzer target for the web-page reader: any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings/import/HtmlReader.h"

// Runs the HTML check and the reader on the same bytes. A result must carry exactly one of text
// and error, or the target aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)cw::looksLikeHtml(bytes);
  const cw::ImportResult r = cw::readHtml(bytes);
  if (r.text.has_value() == !r.error.empty()) std::abort();
  return 0;
}
