// Uuid: a new random (version 4) UUID as its 36-character text, for the identifiers the
// provider, its device and its streams get anew on every start.
//
//   std::string id = newUuid();   // "3f2b8c1e-...-..."
//
// Any thread; reads the kernel's random source.
#pragma once

#include <string>

namespace cw::vcam {

[[nodiscard]] std::string newUuid();

}  // namespace cw::vcam
