// libFuzzer target for the .docx reader: any bytes as a ZIP package, parts capped at 1 MiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings/import/DocxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const cw::ImportResult r = cw::readDocx(bytes, cw::DocxLimits{std::size_t{1} << 20});
  if (r.text.has_value() == !r.error.empty()) std::abort();
  return 0;
}
