/*
 * Picks a control button's symbol and square colours from its look and from whether the pointer
 * hovers over it.
 */
#include "app/widgets/CtrlButtonLook.h"

#include "app/widgets/ViewStyle.h"

namespace cw {

RGBAColor ctrlButtonSymbolColor(const CtrlButtonLook& button, bool isHovering) {
  // The orange flag wins over active and hover, so its symbol stays fully orange.
  if (button.experimentalOrangeMic) return kAccentOrange;
  if (button.isActive || isHovering) return kWhite;
  return withOpacity(kWhite, kCtrlButtonIdleOpacity);
}

RGBAColor ctrlButtonBackgroundColor(const CtrlButtonLook& button, bool isHovering) {
  bool lit = button.isActive || isHovering;
  if (button.experimentalOrangeMic)
    return withOpacity(kAccentOrange, lit ? kCtrlButtonOrangeLitOpacity : kCtrlButtonOrangeIdleOpacity);
  // An idle plain button gets zero alpha, so no square is drawn.
  return lit ? withOpacity(kWhite, kCtrlButtonLitOpacity) : kClear;
}

}  // namespace cw
