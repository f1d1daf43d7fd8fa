// A model over in-memory preferences, fake screens and fonts, and a virtual main queue.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/model/TeleprompterModel.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/Recorder.h"

namespace cw::test {

// The caps-lock bit of a key event's modifier flags, which shortcuts ignore.
inline constexpr std::uint64_t kCapsLock = 0x10000;

class ModelFixture : public ::testing::Test {
 protected:
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  VirtualScheduler main;

  std::unique_ptr<TeleprompterModel> make() {
    return std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
  }
  // The display used by most geometry cases: 1512 x 982 with a 200-point housing, 32 high.
  void useNotchedLaptop() { screens.screenList = {FakeScreenProvider::withHousing(1512, 982, 312, 32, 7)}; }
  void usePlainDisplay(double w = 1000, double h = 1000) { screens.screenList = {FakeScreenProvider::plain(w, h, 3)}; }

  std::optional<double> storedDouble(const std::string& key) const { return prefs->doubleValue(key); }
};


}  // namespace cw::test
