// PNG files as BGRA pixel buffers, through libpng's simplified interface: the enhance_image
// harness and its test read and write pictures with these.
//
//   std::shared_ptr<PixelBuffer> card = readPng("card.png");   // null when unreadable
//   writePng("out.png", *card);
//
// The suite or program that includes this links libpng. Any thread; blocks on the file.
#pragma once

#include <png.h>

#include <memory>
#include <string>

#include "platform/media/PixelBuffer.h"

namespace cw::test {

// 8-bit sRGB values, straight alpha; null when the file is no PNG or too large a picture.
[[nodiscard]] inline std::shared_ptr<PixelBuffer> readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
  image.format = PNG_FORMAT_BGRA;
  std::shared_ptr<PixelBuffer> buffer;
  if (image.width <= PixelBuffer::kMaxSide && image.height <= PixelBuffer::kMaxSide)
    buffer = PixelBuffer::make(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!buffer || !png_image_finish_read(&image, nullptr, buffer->mutableBytes().data(),
                                        static_cast<png_int_32>(buffer->stride()), nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return buffer;
}

// False when the file cannot be written.
[[nodiscard]] inline bool writePng(const std::string& path, const PixelBuffer& buffer) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(buffer.width());
  image.height = static_cast<png_uint_32>(buffer.height());
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path.c_str(), 0, buffer.bytes().data(),
                                 static_cast<png_int_32>(buffer.stride()), nullptr) != 0;
}

}  // namespace cw::test
