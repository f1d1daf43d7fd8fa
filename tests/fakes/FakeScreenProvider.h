// A screen provider whose screens a test sets.
#pragma once

#include "platform/foundation/ScreenProvider.h"

namespace cw::test {

class FakeScreenProvider final : public ScreenProvider {
 public:
  std::vector<ScreenInfo> screenList;
  std::optional<std::size_t> mainIndex = 0;  // index into screenList; none: no main screen

  [[nodiscard]] std::vector<ScreenInfo> screens() const override { return screenList; }
  [[nodiscard]] std::optional<ScreenInfo> mainScreen() const override {
    if (!mainIndex || *mainIndex >= screenList.size()) return std::nullopt;
    return screenList[*mainIndex];
  }
  [[nodiscard]] Publisher<Unit> screensChanged() const override { return changed_.publisher(); }
  void setScreens(std::vector<ScreenInfo> list) {
    screenList = std::move(list);
    changed_.send(Unit{});
  }

  // A plain display without a housing.
  static ScreenInfo plain(double width, double height, std::uint32_t id = 1) {
    ScreenInfo s;
    s.name = "Display " + std::to_string(id);
    s.frame = Rect{0, 0, width, height};
    s.displayID = id;
    return s;
  }
  // A display with a camera housing `housingWidth` wide and `inset` high, centred at the top.
  static ScreenInfo withHousing(double width, double height, double housingWidth, double inset,
                                std::uint32_t id = 1) {
    ScreenInfo s = plain(width, height, id);
    s.topInset = inset;
    double side = (width - housingWidth) / 2;
    s.auxiliaryTopLeftArea = Rect{0, 0, side, inset};
    s.auxiliaryTopRightArea = Rect{width - side, 0, side, inset};
    return s;
  }

 private:
  Subject<Unit> changed_;
};

}  // namespace cw::test
