// QRCode: the modules of a text's QR code on libqrencode: byte mode (the text's bytes as they
// are, UTF-8 for our addresses), error correction level M, the smallest version that holds it,
// without the quiet zone around it.
//
//   if (std::optional<QRCode> code = QRCode::encode(url)) paint(code->size(), code->isDark(x, y));
//
// Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cw {

class QRCode {
 public:
  // None when the text does not fit in a QR code (over 2,331 bytes at level M) or is empty.
  [[nodiscard]] static std::optional<QRCode> encode(std::string_view text);

  // Modules per side (21 for version 1, 4 more per version).
  [[nodiscard]] int size() const { return size_; }
  // Row `y`, column `x`, both in 0..size()-1.
  [[nodiscard]] bool isDark(int x, int y) const {
    return dark_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) + static_cast<std::size_t>(x)] != 0;
  }

 private:
  QRCode(int size, std::vector<std::uint8_t> dark) : size_(size), dark_(std::move(dark)) {}

  int size_;
  std::vector<std::uint8_t> dark_;  // size_ * size_, row by row
};

}  // namespace cw
