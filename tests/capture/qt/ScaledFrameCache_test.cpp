#include "app/capture/qt/ScaledFrameCache.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/capture/qt/CameraPreviewView.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

// A frame whose every pixel differs from its neighbours, so that any change in where the
// frame is sampled shows.
std::shared_ptr<PixelBuffer> busyFrame(int w, int h, int seed = 0) {
  auto frame = PixelBuffer::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = frame->mutableRow(y) + x * 4;
      p[0] = static_cast<std::uint8_t>(x * 7 + y * 3 + seed);
      p[1] = static_cast<std::uint8_t>(x * 13 ^ y * 5);
      p[2] = static_cast<std::uint8_t>((x + seed) * (y + 1));
      p[3] = 255;
    }
  return frame;
}

struct Layer {
  QRectF inset;
  double opacity = 1;
  bool rounded = false;
  QPoint offset;  // where the painter starts, in device pixels
};
Layer layerAt(QRectF inset, double opacity = 1, bool rounded = false, QPoint offset = {}) {
  return {inset, opacity, rounded, offset};
}

// The eyeline layer as the teleprompter views paint it, over an opaque panel colour.
QImage paintLayer(const Layer& layer, double ratio, const CameraImageRef& frame, ScaledFrameCache* cache,
                  const QRectF& clip = {}) {
  QImage image(int(240 * ratio), int(160 * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(40, 90, 160));
  QPainter painter(&image);
  painter.translate(layer.offset / ratio);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!clip.isEmpty()) painter.setClipRect(clip);
  if (layer.rounded) {
    QPainterPath path;
    path.addRoundedRect(layer.inset, 8, 8);
    painter.setClipPath(path, Qt::IntersectClip);
  }
  painter.setOpacity(layer.opacity);
  if (cache)
    CameraPreviewView::paintFrame(painter, layer.inset, frame, cache);
  else
    CameraPreviewView::paintFrame(painter, layer.inset, frame.get());
  return image;
}

// The cache draws with the view's mapping moved by whole device pixels, and an edge's
// coverage passes through its pixels: sample positions may round one level apart from
// drawing the frame itself, and a pixel the clip covers in part one more, since the panel
// colour shows through it (seen at a rounded corner over fractional edges).
constexpr int kRounding = 2;

int largestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = a.constScanLine(y);
    const auto* q = b.constScanLine(y);
    for (int i = 0; i < a.width() * 4; ++i) most = std::max(most, std::abs(int(p[i]) - int(q[i])));
  }
  return most;
}

TEST(ScaledFrameCache, DrawsWhatTheFrameItselfDrawsFirstAndFromTheCacheAfter) {
  qtApp();
  const Layer layers[] = {
      layerAt({14, 14, 212, 132}),                          // 16:9 into a wider area: columns cut
      layerAt({14, 14, 212, 132}, 0.5, true),               // rounded, at half opacity
      layerAt({10.5, 20.25, 150.5, 101}, 1, true, {3, 1}),  // fractional edges, moved painter
      layerAt({0, 0, 240, 160}, 0.8),                       // the whole target
  };
  const CameraImageRef frames[] = {busyFrame(320, 180), busyFrame(200, 150, 9)};
  for (const CameraImageRef& frame : frames)
    for (const Layer& layer : layers)
      for (double ratio : kRatios) {
        const std::string what = std::to_string(frame->width()) + "x" + std::to_string(frame->height()) + " into " +
                                 std::to_string(layer.inset.width()) + " at " + std::to_string(ratio);
        const QImage direct = paintLayer(layer, ratio, frame, nullptr);
        ScaledFrameCache cache;
        EXPECT_LE(largestDifference(direct, paintLayer(layer, ratio, frame, &cache)), kRounding) << what << ", first";
        EXPECT_EQ(cache.frame(), frame) << what;
        EXPECT_LE(largestDifference(direct, paintLayer(layer, ratio, frame, &cache)), kRounding) << what << ", again";
      }
}

TEST(ScaledFrameCache, APaintOfTheSameFrameCopiesInsteadOfScalingAgain) {
  qtApp();
  const Layer layer = layerAt({14, 14, 212, 132}, 1, true);
  const std::shared_ptr<PixelBuffer> frame = busyFrame(320, 180);
  ScaledFrameCache cache;
  const QImage first = paintLayer(layer, 2, frame, &cache);
  // Frames are never written once shared; this one is, only to show it is not read again.
  std::fill(frame->mutableBytes().begin(), frame->mutableBytes().end(), 0);
  EXPECT_EQ(largestDifference(first, paintLayer(layer, 2, frame, &cache)), 0);
  // A smaller area within the cached one, as a scroll frame's region: still the cache.
  const QRectF region(0, 0, 240, 80);
  EXPECT_LE(largestDifference(paintLayer(layer, 2, busyFrame(320, 180), nullptr, region),
                              paintLayer(layer, 2, frame, &cache, region)),
            kRounding);
}

TEST(ScaledFrameCache, ANewFrameOrANewPlaceIsScaledAfresh) {
  qtApp();
  const Layer layer = layerAt({14, 14, 212, 132});
  ScaledFrameCache cache;
  paintLayer(layer, 2, busyFrame(320, 180), &cache);
  const CameraImageRef next = busyFrame(320, 180, 77);
  EXPECT_LE(largestDifference(paintLayer(layer, 2, next, nullptr), paintLayer(layer, 2, next, &cache)), kRounding);
  EXPECT_EQ(cache.frame(), next);
  for (const Layer& moved : {layerAt({20, 14, 200, 132}), layerAt({14, 14, 212, 132}, 1, false, {5, 0})})
    EXPECT_LE(largestDifference(paintLayer(moved, 2, next, nullptr), paintLayer(moved, 2, next, &cache)), kRounding);
  // A paint of more than was cached (the scroll region first, then the whole view).
  ScaledFrameCache partial;
  paintLayer(layer, 1, next, &partial, QRectF(0, 0, 240, 40));
  EXPECT_LE(largestDifference(paintLayer(layer, 1, next, nullptr), paintLayer(layer, 1, next, &partial)), kRounding);
}

TEST(ScaledFrameCache, NoFrameIsBlackAndLetsTheCachedFrameGo) {
  qtApp();
  const Layer layer = layerAt({14, 14, 212, 132});
  ScaledFrameCache cache;
  paintLayer(layer, 1, busyFrame(320, 180), &cache);
  const QImage none = paintLayer(layer, 1, nullptr, &cache);
  EXPECT_EQ(cache.frame(), nullptr);
  EXPECT_TRUE(near(probe(none, 120, 80), 0, 0, 0, 255, 0)) << describe(probe(none, 120, 80));
}

TEST(ScaledFrameCache, ARotatedPainterDrawsTheFrameItself) {
  qtApp();
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.rotate(10);
  const CameraImageRef frame = busyFrame(64, 36);
  const QImage wrapped(frame->bytes().data(), frame->width(), frame->height(),
                       static_cast<qsizetype>(frame->stride()), QImage::Format_RGB32);
  ScaledFrameCache cache;
  EXPECT_FALSE(cache.draw(painter, QRectF(0, 0, 50, 50), QRectF(0, 0, 89, 50), wrapped, frame));
  EXPECT_EQ(cache.frame(), nullptr);
}

}  // namespace
}  // namespace cw::test
