// The family of the monospaced font the panels and settings draw readouts in: the first face
// fontconfig offers for "monospace" whose glyphs all have one advance (its spacing is mono or
// charcell). The first offer is not always one: Noto Sans Mono, which most desktops install,
// carries double-width glyphs, so fontconfig and Qt count it proportional.
//
//   const std::string family = fontconfigMonospacedFamily();   // "DejaVu Sans Mono"
//
// Main thread; the first call may block while fontconfig loads its configuration.
#pragma once

#include <string>

namespace cw {

// Empty when no installed face qualifies.
[[nodiscard]] std::string fontconfigMonospacedFamily();

}  // namespace cw
