// EnhancementSection: the lower part of the expanded recording panel: the "Enhancements"
// header with the master switch, the seven mini-sliders, and the preset menu with "Reset".
// While enhancement is off the sliders, the menu and "Reset" are drawn at 30 % opacity (the
// row composed first, then faded) and let the pointer through; the switch stays usable.
// Every control writes through the model's storing setters; the section shows the model
// again at each sync.
//
//   auto* section = new EnhancementSection(enhancement, panelView);
//   section->setGeometry(EnhancementSection::kLeft, EnhancementSection::kTop, 248, 170);
//   section->sync();   // after the model changed
//
// Main thread only. The model must outlive the section.
#pragma once

#include <QWidget>
#include <array>

#include "app/capture/panel/RecordingPanelLook.h"

class QGraphicsOpacityEffect;

namespace cw {

class CameraEnhancementModel;
class CompactSlider;
class PaintedButton;
class PresetPopUp;
class SwitchToggle;

class EnhancementSection : public QWidget {
 public:
  // Where the section's widget starts in the panel: the panel's full width below the toolbar;
  // its rows take the 220 x 170 frame centred in it.
  static constexpr int kLeft = 0;
  static constexpr int kTop = static_cast<int>(kRecordingToolbarHeight);

  explicit EnhancementSection(CameraEnhancementModel& model, QWidget* parent = nullptr);

  void sync();

  [[nodiscard]] SwitchToggle& enabledSwitch() const { return *switch_; }
  [[nodiscard]] CompactSlider& slider(std::size_t index) const { return *sliders_.at(index); }
  [[nodiscard]] PresetPopUp& presetMenu() const { return *presetMenu_; }
  [[nodiscard]] PaintedButton& resetButton() const { return *reset_; }
  // The opacity the sliders, the menu and "Reset" are drawn at.
  [[nodiscard]] double controlsOpacity() const;
  // Where each part goes, in the panel's coordinates.
  [[nodiscard]] const EnhancementSectionLayout& layout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();
  void setDimmed(bool dimmed);

  CameraEnhancementModel& model_;
  EnhancementSectionLayout layout_;
  SwitchToggle* switch_;
  QWidget* sliderRow_;
  QWidget* presetRow_;
  QGraphicsOpacityEffect* sliderFade_;
  QGraphicsOpacityEffect* presetFade_;
  std::array<CompactSlider*, 7> sliders_{};
  PresetPopUp* presetMenu_;
  PaintedButton* reset_;
};

}  // namespace cw
