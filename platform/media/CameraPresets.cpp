/*
 * Picks, for a session preset, the index of the camera format that serves it, and lists the
 * presets that have one. Fixed-size presets keep only formats of exactly that width and height and
 * rank them with faster(). High first checks whether any format reaches the high rate, then keeps
 * the largest area among the formats that qualify, with faster() breaking ties. offeredPresets
 * asks formatIndexForPreset about each preset in turn.
 */
#include "platform/media/CameraPresets.h"

namespace cw {

namespace {

// Lower is cheaper to turn into BGRA; the final 4 only serves values outside the enum.
int conversionCost(CameraPixelFormat f) {
  switch (f) {
    case CameraPixelFormat::bgra: return 0;
    case CameraPixelFormat::nv12: return 1;
    case CameraPixelFormat::yuyv: return 2;
    case CameraPixelFormat::mjpeg: return 3;
  }
  return 4;
}

bool reachesHighRate(const CameraFormat& f) {
  // The tolerance lets 29.97 count: 29.97 + 0.1 = 30.07, which is at least 30.
  return f.maxFrameRate() + kHighPresetRateTolerance >= kHighPresetMinimumRate;
}

// True when `a` serves better than `b` at the same size rule.
bool faster(const CameraFormat& a, const CameraFormat& b) {
  if (a.maxFrameRate() != b.maxFrameRate()) return a.maxFrameRate() > b.maxFrameRate();
  return conversionCost(a.pixelFormat) < conversionCost(b.pixelFormat);
}

long long area(const CameraFormat& f) { return static_cast<long long>(f.width) * f.height; }

}  // namespace

std::optional<std::size_t> formatIndexForPreset(const std::vector<CameraFormat>& formats, CaptureSessionPreset preset) {
  std::optional<std::size_t> best;
  if (auto size = presetSize(preset)) {
    for (std::size_t i = 0; i < formats.size(); ++i) {
      const CameraFormat& f = formats[i];
      if (f.width != size->first || f.height != size->second) continue;
      // Only a strictly better candidate replaces the best, so among exact ties the earliest index
      // wins.
      if (!best || faster(f, formats[*best])) best = i;
    }
    return best;
  }
  bool anyHigh = false;
  for (const CameraFormat& f : formats) anyHigh = anyHigh || reachesHighRate(f);
  for (std::size_t i = 0; i < formats.size(); ++i) {
    const CameraFormat& f = formats[i];
    // When no format reaches the rate, anyHigh stays false and every format competes on area.
    if (anyHigh && !reachesHighRate(f)) continue;
    if (!best || area(f) > area(formats[*best]) || (area(f) == area(formats[*best]) && faster(f, formats[*best])))
      best = i;
  }
  return best;
}

std::vector<CaptureSessionPreset> offeredPresets(const std::vector<CameraFormat>& formats) {
  std::vector<CaptureSessionPreset> out;
  for (CaptureSessionPreset p : kAllCaptureSessionPresets)
    if (formatIndexForPreset(formats, p)) out.push_back(p);
  return out;
}

}  // namespace cw
