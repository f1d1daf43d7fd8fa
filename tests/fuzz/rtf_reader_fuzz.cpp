// libFuzzer target for the RTF reader: any bytes, with a low nesting cap so deep input is
// reached quickly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings/import/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t depth : {std::size_t{16}, std::size_t{512}}) {
    const cw::ImportResult r = cw::readRtf(bytes, cw::RtfLimits{depth});
    if (r.text.has_value() == !r.error.empty()) std::abort();  // exactly one of text and error
  }
  return 0;
}
