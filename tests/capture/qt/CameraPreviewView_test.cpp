/*
 * Tests how CameraPreviewView paints frames from a FakeFrameSource by rendering the widget at
 * device pixel ratios 1 and 2 and probing pixel colours. The fixture makes sure the Qt application
 * exists before each view is built. The cases cover three situations: a black fill with no frame
 * or no source, an aspect-keeping fill that crops the frame, and a frame whose row stride is wider
 * than its pixels.
 */
#include "app/capture/qt/CameraPreviewView.h"

#include <gtest/gtest.h>

#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

class CameraPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  FakeFrameSource source;
};

TEST_F(CameraPreviewTest, WithoutAFrameItIsPlainBlack) {
  CameraPreviewView view(&source);
  view.resize(80, 60);
  for (double ratio : {1.0, 2.0}) {
    QImage image = renderWidget(view, ratio);
    for (auto [x, y] : {std::pair{0.2, 0.2}, {40.0, 30.0}, {79.8, 59.8}})
      EXPECT_TRUE(near(probe(image, x, y), 0, 0, 0, 255)) << x << "," << y;
  }
  // A null source is accepted and paints the same opaque black.
  CameraPreviewView none(nullptr);
  none.resize(10, 10);
  EXPECT_TRUE(near(probe(renderWidget(none, 1), 5, 5), 0, 0, 0, 255));
}

TEST_F(CameraPreviewTest, AFrameFillsTheSpaceKeepingItsAspectAndIsCutOff) {
  CameraPreviewView view(&source);
  source.set(twoToneFrame(200, 100, Qt::red, Qt::blue));  // 2:1
  struct Case {
    int w, h;
    QPointF red, blue;
  };
  const Case cases[] = {
      {100, 100, {45, 50}, {55, 50}},  // scaled to 200 x 100: the middle half is shown, red left of 50
      {200, 50, {99, 25}, {101, 25}},  // scaled to 200 x 100: rows cut above and below
      {50, 50, {24, 2}, {26, 48}},
  };
  for (const Case& c : cases) {
    view.resize(c.w, c.h);
    for (double ratio : {1.0, 2.0}) {
      QImage image = renderWidget(view, ratio);
      EXPECT_TRUE(near(probe(image, c.red.x(), c.red.y()), 255, 0, 0, 255, 12)) << c.w << "x" << c.h << " at " << ratio;
      EXPECT_TRUE(near(probe(image, c.blue.x(), c.blue.y()), 0, 0, 255, 255, 12)) << c.w << "x" << c.h << " at " << ratio;
    }
  }
}

TEST_F(CameraPreviewTest, AFrameWithAWideStrideIsReadRowByRow) {
  // 4 x 2, each row followed by padding that must never show.
  auto frame = PixelBuffer::make(4, 2, 64);
  ASSERT_TRUE(frame);
  std::fill(frame->mutableBytes().begin(), frame->mutableBytes().end(), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = frame->mutableRow(y) + x * 4;
      p[1] = 255;  // green
      p[3] = 255;
    }
  CameraPreviewView view(&source);
  view.resize(20, 10);
  source.set(frame);
  const QImage image = renderWidget(view, 1);
  // Any sample taken from the zeroed padding would come out black instead of green.
  for (int x : {1, 10, 18}) EXPECT_TRUE(near(probe(image, x, 5), 0, 255, 0, 255)) << x;
}

}  // namespace
}  // namespace cw::test
