// Shared pieces of the Qt suite (app_qt_tests): a real model on virtual time over fake screens
// and fonts, a camera frame source the test fills, and the views' services over them.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>

#include "app/capture/qt/PreviewFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/TestValues.h"
#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {

class FakeFrameSource final : public PreviewFrameSource {
 public:
  CameraImageRef frame;
  [[nodiscard]] CameraImageRef currentFrame() const override { return frame; }
  [[nodiscard]] Publisher<Unit> changes() const override { return changed_.publisher(); }
  // What the view said it shows the picture at, each time.
  mutable std::vector<FrameSize> shown;
  void showsPictureAt(FrameSize size) const override { shown.push_back(size); }
  void set(CameraImageRef f) {
    changed_.send(Unit{});
    frame = std::move(f);
  }

 private:
  Subject<Unit> changed_;
};

// A frame of one colour, its left half in `left` and its right half in `right`.
[[nodiscard]] inline CameraImageRef twoToneFrame(int w, int h, QColor left, QColor right) {
  auto image = PixelBuffer::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QColor c = x < w / 2 ? left : right;
      std::uint8_t* p = image->mutableRow(y) + x * 4;
      p[0] = static_cast<std::uint8_t>(c.blue());
      p[1] = static_cast<std::uint8_t>(c.green());
      p[2] = static_cast<std::uint8_t>(c.red());
      p[3] = 255;
    }
  return image;
}

// The device-pixel ratios every view is probed at.
inline constexpr double kRatios[] = {1.0, 2.0};

// A left click at the centre of `w`.
inline void click(QWidget& w) {
  const QPointF p(w.width() / 2.0, w.height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, p, w.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, p, w.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &press);
  QCoreApplication::sendEvent(&w, &release);
}

struct ShellRig {
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  VirtualScheduler main;
  FakeFrameSource frames;
  std::unique_ptr<TeleprompterModel> model;

  explicit ShellRig(ScreenInfo screen = FakeScreenProvider::plain(1440, 900)) {
    qtApp();
    screens.screenList = {std::move(screen)};
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
  }
  [[nodiscard]] TeleprompterViewServices services() { return {*model, &frames, main, main, fonts}; }
  // The model's changes reach the views one turn later.
  void settle() { main.runUntilIdle(); }
};

[[nodiscard]] inline bool near(const QColor& c, int r, int g, int b, int a, int tolerance = 3) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance && std::abs(c.alpha() - a) <= tolerance;
}

[[nodiscard]] inline std::string describe(const QColor& c) {
  return "rgba(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + "," +
         std::to_string(c.alpha()) + ")";
}

}  // namespace cw::test
