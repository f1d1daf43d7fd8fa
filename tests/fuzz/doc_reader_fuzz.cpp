// libFuzzer target for the .doc reader and its compound file: any bytes, the text capped at
// 1 MiB (pieces may repeat the same bytes: under the fuzzer, the full 64 MiB of text would take
// seconds an input).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings/import/DocReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const cw::ImportResult r = cw::readDoc(bytes, std::size_t{1} << 20);
  if (r.text.has_value() == !r.error.empty()) std::abort();
  return 0;
}
