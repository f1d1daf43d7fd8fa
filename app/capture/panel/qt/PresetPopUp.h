// PresetPopUp: the recording panel's small pop-up menu of the enhancement presets, "None",
// "Natural", "Studio", "Custom" in that order. A real combo box (its list, keys and signals
// are Qt's) drawn in the panel's own style: a faint rounded field with the chosen preset's
// name and the up-and-down chevrons at its right end; its open list is dark like the panel.
// It never takes the keyboard focus.
//
//   auto* menu = new PresetPopUp(parent);
//   menu->showPreset(model.preset()());
//   connect(menu, &QComboBox::activated, ...);   // the index is the preset's place in the list
//
// Main thread only.
#pragma once

#include <QComboBox>

#include "app/capture/enhancement/CameraPreset.h"

namespace cw {

class PresetPopUp final : public QComboBox {
 public:
  explicit PresetPopUp(QWidget* parent = nullptr);

  // Shows `preset` without emitting any signal.
  void showPreset(CameraPreset preset);
  [[nodiscard]] CameraPreset shownPreset() const;

  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace cw
