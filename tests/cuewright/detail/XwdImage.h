// XwdImage: a window's picture as `xwd -silent -id WINDOW` writes it (X Window Dump, 24- or
// 32-bit ZPixmap, the X server's byte order), read into RGB pixels; and written out as a PPM
// file for other readers.
//
//   std::optional<XwdImage> shot = XwdImage::capture("0x400007");
//   if (shot && shot->rgb(10, 20) == 0x34c759) ...
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/detail/X11Tools.h"

namespace cw::test {

struct XwdImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

  [[nodiscard]] std::uint32_t rgb(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }

  [[nodiscard]] static std::optional<XwdImage> parse(const std::string& bytes) {
    auto card32 = [&](std::size_t index) -> std::uint32_t {
      const std::size_t at = index * 4;
      return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    constexpr std::size_t kHeaderFields = 25;
    constexpr std::size_t kColorBytes = 12;
    if (bytes.size() < kHeaderFields * 4) return std::nullopt;
    const std::uint32_t headerSize = card32(0), version = card32(1), format = card32(2);
    const std::uint32_t w = card32(4), h = card32(5), byteOrder = card32(7), bitsPerPixel = card32(11);
    const std::uint32_t bytesPerLine = card32(12), redMask = card32(14), greenMask = card32(15), blueMask = card32(16);
    const std::uint32_t colors = card32(19);
    if (version != 7 || format != 2 || bitsPerPixel != 32 || w == 0 || h == 0 || w > 10000 || h > 10000)
      return std::nullopt;
    const std::size_t start = std::size_t{headerSize} + std::size_t{colors} * kColorBytes;
    if (bytes.size() < start + std::size_t{bytesPerLine} * h || bytesPerLine < w * 4) return std::nullopt;
    auto channel = [](std::uint32_t value, std::uint32_t mask) -> std::uint32_t {
      if (mask == 0) return 0;
      int shift = 0;
      while (((mask >> shift) & 1U) == 0) ++shift;
      return (value & mask) >> shift;
    };
    XwdImage image;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels.resize(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + std::size_t{y} * bytesPerLine + x * 4);
        const std::uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24)
                                               : (static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
        image.pixels[std::size_t{y} * w + x] =
            channel(v, redMask) << 16 | channel(v, greenMask) << 8 | channel(v, blueMask);
      }
    return image;
  }

  // The window's picture now; none when xwd fails.
  [[nodiscard]] static std::optional<XwdImage> capture(const std::string& windowId) {
    const ToolRun run = runTool("xwd", {"-silent", "-id", QString::fromStdString(windowId)});
    if (run.exitCode != 0) return std::nullopt;
    return parse(run.out);
  }

  // A binary PPM (P6) of the picture.
  bool savePPM(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (std::uint32_t v : pixels) {
      const char rgbBytes[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
      out.write(rgbBytes, 3);
    }
    return static_cast<bool>(out);
  }
};

}  // namespace cw::test
