// A font source over families a test sets; counts how often it was asked.
#pragma once

#include <vector>

#include "platform/foundation/FontSource.h"

namespace cw::test {

class FakeFontSource final : public FontSource {
 public:
  explicit FakeFontSource(std::vector<FontFamily> list, int* calls = nullptr) : list_(std::move(list)), calls_(calls) {}
  [[nodiscard]] std::vector<FontFamily> families() const override {
    if (calls_) ++*calls_;
    return list_;
  }

 private:
  std::vector<FontFamily> list_;
  int* calls_;
};

}  // namespace cw::test
