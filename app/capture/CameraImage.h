// CameraImage: one processed camera frame for the previews, immutable once made and shared by
// reference counting between the frame path and the views.
//
//   auto frame = std::make_shared<const CameraImage>(CameraImage{1280, 720, 1280 * 4, bytes});
//   model.setCurrentFrame(frame);   // main thread
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace cw {

struct CameraImage {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<std::uint8_t> bgra;  // 32-bit BGRA, rows of bytesPerRow
};

using CameraImageRef = std::shared_ptr<const CameraImage>;

}  // namespace cw
