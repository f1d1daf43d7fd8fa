// CursorShape: the pointer shapes the teleprompter views ask for, named by role; the widget
// layer maps them to the toolkit's cursors.
//
//   if (auto shape = drag.mouseEntered()) setCursor(toToolkitCursor(*shape));
#pragma once

namespace cw {

enum class CursorShape {
  arrow,
  pointingHand,       // pushed over a clickable button
  resizeBottomLeft,   // diagonal resize, the bottom-left corner's handle
  resizeBottomRight,  // diagonal resize, the bottom-right corner's handle
};

}  // namespace cw
