// Records every delivery of an UpdateChecker's published fields, by name, in order, so a test
// can check which fields a check changed and in what order.
//
//   UpdateFieldLog log(checker);
//   checker.checkForUpdates();  ...
//   EXPECT_EQ(log.names, (std::vector<std::string>{"isChecking", ...}));
#pragma once

#include <string>
#include <vector>

#include "app/settings/UpdateChecker.h"
#include "platform/foundation/Observable.h"

namespace cw::test {

struct UpdateFieldLog {
  std::vector<std::string> names;
  CancellableBag bag;
  explicit UpdateFieldLog(const UpdateChecker& c) {
    auto add = [this](const auto& p, const char* name) {
      p.changes().sink([this, name](const auto&) { names.emplace_back(name); }).store(bag);
    };
    add(c.isChecking(), "isChecking");
    add(c.updateAvailable(), "updateAvailable");
    add(c.latestVersion(), "latestVersion");
    add(c.updateURL(), "updateURL");
    add(c.updateNotes(), "updateNotes");
    add(c.lastChecked(), "lastChecked");
    add(c.lastCheckFailed(), "lastCheckFailed");
    add(c.autoCheck(), "autoCheck");
  }
};

}  // namespace cw::test
