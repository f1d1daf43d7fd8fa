// A font lookup over a fixed set of names.
#pragma once

#include <set>
#include <string>

#include "platform/foundation/FontLookup.h"

namespace cw::test {

class FakeFontLookup final : public FontLookup {
 public:
  std::set<std::string> installed{"Helvetica Neue", "Menlo", "Avenir Next", "Georgia"};
  [[nodiscard]] bool canCreateFont(const std::string& name) const override { return installed.count(name) > 0; }
};

}  // namespace cw::test
