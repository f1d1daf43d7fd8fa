#include "platform/media/QRCode.h"

#include <qrencode.h>

#include <climits>
#include <memory>

namespace cw {

std::optional<QRCode> QRCode::encode(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  // Version 0: the smallest that holds the data. QRcode_encodeData takes the bytes as one
  // 8-bit segment, so nothing is re-read as numbers or kanji.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                        QR_ECLEVEL_M),
      &QRcode_free);
  if (!code || code->width <= 0) return std::nullopt;
  const auto side = static_cast<std::size_t>(code->width);
  std::vector<std::uint8_t> dark(side * side);
  // Bit 0 of each byte is the module's colour; the other bits say what the module is part of.
  for (std::size_t i = 0; i < dark.size(); ++i) dark[i] = code->data[i] & 1U;
  return QRCode(code->width, std::move(dark));
}

}  // namespace cw
