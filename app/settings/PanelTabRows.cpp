/*
 * Derives which Panel tab rows are visible from a few flags, and builds the display picker's
 * choices.
 */
#include "app/settings/PanelTabRows.h"

#include <algorithm>

namespace cw {

PanelRows panelRows(const PanelRowInputs& in) {
  PanelRows rows;
  rows.enableNotch = in.housing;
  rows.eyelineSliders = in.eyeline;
  rows.cameraDenied = in.eyeline && in.permission == RecordingModel::PermissionStatus::denied;
  // Click-through is hidden only when notch mode is on and the selected screen has a housing.
  rows.clickThrough = !(in.notchMode && in.housing);
  return rows;
}

std::vector<DisplayChoice> displayChoices(const std::vector<ScreenInfo>& screens) {
  std::vector<const ScreenInfo*> ordered;
  for (const ScreenInfo& s : screens) ordered.push_back(&s);
  // Pointers are sorted so the screens are not copied; screens tied in both x and y keep their
  // input order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const ScreenInfo* a, const ScreenInfo* b) {
    if (a->frame.x != b->frame.x) return a->frame.x < b->frame.x;
    return a->frame.y < b->frame.y;
  });
  std::vector<DisplayChoice> choices{{kAutoDisplayLabel, 0}};
  for (const ScreenInfo* s : ordered)
    choices.push_back(DisplayChoice{s->localizedName.empty() ? s->name : s->localizedName, s->displayID.value_or(0)});
  return choices;
}

}  // namespace cw
