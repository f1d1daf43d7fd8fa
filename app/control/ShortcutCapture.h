// isCapturingShortcut: true while a shortcut field of the settings records a key. The field
// sets and clears it; the key-down handler lets every key through while it is set, so a
// combination already bound can be captured without running its action.
//
//   isCapturingShortcut = true;    // the field gained the focus
//   ...                            // key presses reach the field, no action runs
//   isCapturingShortcut = false;   // captured, or the field lost the focus
//
// Main thread only; no lock needed.
#pragma once

namespace cw {

// Process-wide, false at start. Header-only, so the settings can set it without linking the
// control library.
inline bool isCapturingShortcut = false;

}  // namespace cw
