// libFuzzer target for the .doc reader and its compound file: any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings/import/DocReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const cw::ImportResult r = cw::readDoc(bytes);
  if (r.text.has_value() == !r.error.empty()) std::abort();
  return 0;
}
