// Records every value a published property delivers from now on.
#pragma once

#include <vector>

#include "platform/foundation/Observable.h"

namespace cw::test {

template <class T>
struct Recorder {
  std::vector<T> values;
  Cancellable token;
  explicit Recorder(const Published<T>& p) {
    token = p.changes().sink([this](const T& v) { values.push_back(v); });
  }
};

}  // namespace cw::test
