// libFuzzer target for the virtual camera's wire codec: any bytes as one packet; a message
// that decodes must encode and decode to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/vcam/WireCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  const cw::vcam::DecodeResult first = cw::vcam::decodeMessage(packet);
  if (!first.message) {
    if (first.error.kind == cw::vcam::WireErrorKind::none) std::abort();
    return 0;
  }
  const cw::vcam::DecodeResult again = cw::vcam::decodeMessage(cw::vcam::encodeMessage(*first.message));
  if (!again.message || !(*again.message == *first.message)) std::abort();
  return 0;
}
