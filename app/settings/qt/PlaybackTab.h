// PlaybackTab: how the teleprompter scrolls: three mode cards (timed, voice-activated,
// speech-tracked), the chosen one expanded with its sliders, the speech status, the
// microphone menu (left out while there is no microphone) and the level meter. The
// speech-tracked card cannot be chosen while the script is blank.
//
//   auto* tab = new PlaybackTab(model, recordingModel);
//
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>
#include <array>

#include "app/capture/RecordingModel.h"
#include "app/model/TeleprompterModel.h"
#include "app/settings/PlaybackCards.h"
#include "app/settings/qt/PickerRow.h"
#include "app/settings/qt/SliderRow.h"
#include "app/settings/qt/VADLevelMeter.h"

namespace cw {

class SymbolView;

// A card's header: the selection mark, the mode's icon, the title with its badge, the subtitle.
class PlaybackCardHeader final : public QAbstractButton {
 public:
  explicit PlaybackCardHeader(QWidget* parent = nullptr);
  void setLook(const PlaybackCard& card, bool selected);
  [[nodiscard]] QLabel& title() const { return *title_; }
  [[nodiscard]] QLabel& subtitle() const { return *subtitle_; }
  [[nodiscard]] QLabel* badge() const { return badge_; }
  [[nodiscard]] SymbolView& mark() const { return *mark_; }
  [[nodiscard]] SymbolView& icon() const { return *icon_; }

 protected:
  void paintEvent(QPaintEvent*) override {}

 private:
  SymbolView* mark_;
  SymbolView* icon_;
  QLabel* title_;
  QLabel* badge_;
  QLabel* subtitle_;
};

// Lays the window's background over a card so that it reads as drawn at an opacity.
class CardDimmer final : public QWidget {
 public:
  explicit CardDimmer(QWidget* parent);
  void setOpacity(double opacity);
  [[nodiscard]] double opacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double opacity_ = 1;
};

class PlaybackModeCard final : public QWidget {
 public:
  PlaybackModeCard(ScrollMode mode, QWidget* content, QWidget* parent = nullptr);
  void setLook(const PlaybackCard& card, bool selected);
  [[nodiscard]] ScrollMode mode() const { return mode_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] bool isDisabled() const { return disabled_; }
  [[nodiscard]] double drawnOpacity() const { return cardOpacity(disabled_, selected_); }
  [[nodiscard]] PlaybackCardHeader& header() const { return *header_; }
  [[nodiscard]] QWidget& content() const { return *content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ScrollMode mode_;
  bool selected_ = false;
  bool disabled_ = false;
  PlaybackCardHeader* header_;
  QWidget* divider_;
  QWidget* content_;
  CardDimmer* dimmer_;
};

class PlaybackTab final : public QScrollArea {
 public:
  PlaybackTab(TeleprompterModel& model, RecordingModel& recordingModel, QWidget* parent = nullptr);
  ~PlaybackTab() override;

  [[nodiscard]] PlaybackModeCard& card(ScrollMode mode) const { return *cards_[static_cast<std::size_t>(mode)]; }
  [[nodiscard]] CompactSliderRow& slider(PlaybackSlider s) const { return *sliders_[static_cast<std::size_t>(s)]; }
  // The microphone menus of the voice and speech cards; none while there is no microphone.
  [[nodiscard]] PickerRow* microphoneRow(ScrollMode mode) const;
  [[nodiscard]] VADLevelMeter& meter(ScrollMode mode) const;
  [[nodiscard]] QLabel& statusText() const { return *statusText_; }
  [[nodiscard]] StatusDot& statusDot() const { return *statusDot_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refreshCards();
  void refreshMicrophones(const std::vector<CaptureDevice>& microphones);
  void refreshStatus(const std::string& status);
  void refreshMeters();

  TeleprompterModel& model_;
  RecordingModel& recordingModel_;
  // As last delivered (a value is published before it is stored).
  ScrollMode mode_;
  bool blank_;
  float rms_;
  bool listening_;
  std::array<PlaybackModeCard*, 3> cards_{};
  std::array<CompactSliderRow*, 6> sliders_{};
  std::array<QWidget*, 2> micSlots_{};
  std::array<PickerRow*, 2> micRows_{};
  std::array<VADLevelMeter*, 2> meters_{};
  QLabel* statusText_;
  StatusDot* statusDot_;
  CancellableBag tokens_;
};

}  // namespace cw
