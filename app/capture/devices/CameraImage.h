// CameraImage: one processed camera frame for the previews, a BGRA pixel buffer shared by
// reference between the frame path and the views and never written once shared.
//
//   CameraImageRef frame = processed;      // a PixelBufferRef from the frame path
//   model.setCurrentFrame(frame);          // main thread
#pragma once

#include "platform/media/PixelBuffer.h"

namespace cw {

using CameraImage = PixelBuffer;
using CameraImageRef = PixelBufferRef;

}  // namespace cw
