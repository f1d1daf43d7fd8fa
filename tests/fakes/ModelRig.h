// Shared pieces of the teleprompter and panel tests: seconds as a Duration, and a real model on
// virtual time over one plain 1440 x 900 display (panel width 219-936, height 80-855).
#pragma once

#include <chrono>
#include <memory>

#include "app/model/TeleprompterModel.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/TestValues.h"

namespace cw::test {

struct ModelRig {
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  VirtualScheduler main;
  std::unique_ptr<TeleprompterModel> model;

  ModelRig() {
    screens.screenList = {FakeScreenProvider::plain(1440, 900)};
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
  }
};

}  // namespace cw::test
