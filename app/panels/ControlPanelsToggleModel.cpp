/*
 * Builds the status-bar toggle's symbol, help text and colours from visibility and hover, and
 * flips the model's control-panel visibility.
 */
#include "app/panels/ControlPanelsToggleModel.h"

#include "app/model/TeleprompterModel.h"
#include "app/widgets/ViewStyle.h"

namespace cw {

ControlPanelsToggleModel controlPanelsToggleModel(bool visible, bool isHovering) {
  return {visible ? "lightswitch.on" : "lightswitch.off",
          visible ? "Hide control panels" : "Show control panels",
          isHovering ? kWhite : withOpacity(kWhite, 0.6),
          isHovering ? withOpacity(kWhite, 0.15) : kClear};
}

// Going through the setter instead of assigning directly means the flipped value is both published
// and written back.
void toggleControlPanels(TeleprompterModel& model) { model.setControlPanelsVisible(!model.controlPanelsVisible()()); }

}  // namespace cw
