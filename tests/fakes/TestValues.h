// Values many suites use: seconds as a Duration, the non-finite doubles, a script of n words.
//
//   main.advance(secs(2.5));
//   model.setSpeed(kNaN);
//   model.setScript(words(150));
#pragma once

#include <chrono>
#include <limits>
#include <string>

#include "platform/foundation/Clock.h"

namespace cw::test {

[[nodiscard]] inline Duration secs(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// "w w w ...": n one-letter words.
[[nodiscard]] inline std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " w" : "w");
  return s;
}

}  // namespace cw::test
