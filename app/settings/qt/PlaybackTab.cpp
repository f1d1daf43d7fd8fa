/*
 * Builds the playback settings tab: one card per scroll mode, each with a clickable header and its
 * own controls, and only the selected card shows its content. The constructor builds the cards and
 * runs each refresh once with the values cached in mode_, blank_, rms_ and listening_. It then
 * subscribes to both models, updating the cache before each refresh. refreshCards restyles every
 * card from playbackCard, refreshMicrophones rebuilds the microphone pickers in both voice cards,
 * and refreshStatus and refreshMeters drive the speech status line and the level meters.
 * Subscriptions live in tokens_, which the destructor clears first.
 */
#include "app/settings/qt/PlaybackTab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/settings/qt/RowDivider.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/SettingsTabStack.h"
#include "app/settings/qt/SymbolView.h"
#include "app/settings/qt/TabHeader.h"

namespace cw {
namespace {

// Maps a status colour to a settings colour. The trailing return covers a value outside the
// enumerators.
QColor statusColor(StatusColor c, const QWidget& w) {
  switch (c) {
    case StatusColor::green: return settingsColor(SettingsColor::success, w);
    case StatusColor::orange: return settingsColor(SettingsColor::warning, w);
    case StatusColor::red: return settingsColor(SettingsColor::destructive, w);
    case StatusColor::secondary: return settingsColor(SettingsColor::secondaryText, w);
  }
  return settingsColor(SettingsColor::secondaryText, w);
}

// Two sliders side by side with equal stretch, padded 6 points above and below.
QWidget* pair(CompactSliderRow* a, CompactSliderRow* b) {
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(16);
  layout->addWidget(a, 1);
  layout->addWidget(b, 1);
  return line;
}

// The colour comes from the header, whose palette is never changed, so repeated calls do
// not compound the strength.
void paintLabel(QLabel& label, const QColor& color) {
  // Sets the label's own palette entry, which overrides the colour its parent would pass down.
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, color);
  label.setPalette(palette);
}

// An index 0 for the voice card and 1 for the speech card.
std::size_t voiceIndex(ScrollMode mode) { return mode == ScrollMode::speechTracked ? 1 : 0; }

}  // namespace

CardDimmer::CardDimmer(QWidget* parent) : QWidget(parent) {
  // Starts hidden and lets clicks through, so the card beneath stays clickable even when dimmed.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void CardDimmer::setOpacity(double opacity) {
  opacity_ = opacity;
  // Shown only below full opacity; at 1, nothing is drawn over the card.
  setVisible(opacity < 1);
  update();
}

// The card drawn at `opacity`: the window's background laid over it at the rest.
void CardDimmer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // For opacity 0.6, the background is laid over at 0.4, so the card shows at about 60% strength.
  p.setBrush(withOpacity(settingsColor(SettingsColor::windowBackground, *this), 1 - opacity_));
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}

PlaybackCardHeader::PlaybackCardHeader(QWidget* parent) : QAbstractButton(parent) {
  // A button's children would take the button text colour; the card's texts are window text.
  setBackgroundRole(QPalette::Window);
  setForegroundRole(QPalette::WindowText);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(10);
  mark_ = new SymbolView("circle", 16, QColor(), this);
  icon_ = new SymbolView("play.fill", 13, QColor(), this);
  icon_->setFixedWidth(18);
  layout->addWidget(mark_);
  layout->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(6);
  title_ = plainLabel(QString(), settingsFont(13, QFont::DemiBold), SettingsColor::primaryText, this);
  titleLine->addWidget(title_);
  badge_ = plainLabel(kExperimentalBadge, settingsFont(8.5, QFont::Black), SettingsColor::warning, this);
  badge_->setContentsMargins(6, 2, 6, 2);
  // The style sheet uses one colour throughout, at alpha 38 of 255 for the fill and 102 for the
  // border.
  badge_->setStyleSheet(QString("QLabel { color: rgb(255,149,0); background: rgba(255,149,0,38); "
                                "border: 0.5px solid rgba(255,149,0,102); border-radius: 6px; }"));
  titleLine->addWidget(badge_);
  titleLine->addStretch(1);
  texts->addLayout(titleLine);
  subtitle_ = plainLabel(QString(), settingsFont(11), SettingsColor::tertiaryText, this);
  subtitle_->setWordWrap(true);
  texts->addWidget(subtitle_);
  layout->addLayout(texts, 1);
}

void PlaybackCardHeader::setLook(const PlaybackCard& card, bool selected) {
  const QColor accent = settingsColor(SettingsColor::accent, *this);
  // A selected card shows a filled check in the accent colour; any other card shows an empty
  // circle at half the secondary text strength.
  mark_->setName(selected ? "checkmark.circle.fill" : "circle");
  mark_->setTint(selected ? accent : withOpacity(settingsColor(SettingsColor::secondaryText, *this), 0.5));
  icon_->setName(card.icon);
  // The icon is tinted secondary text when the card is not selected, warning for a selected
  // experimental card, and accent otherwise.
  icon_->setTint(!selected                  ? settingsColor(SettingsColor::secondaryText, *this)
                 : card.experimentalBadge ? settingsColor(SettingsColor::warning, *this)
                                          : accent);
  title_->setText(QString::fromStdString(card.title));
  // For the title colour, the disabled state takes precedence over selection.
  paintLabel(*title_, settingsColor(card.disabled ? SettingsColor::tertiaryText
                                    : selected    ? SettingsColor::primaryText
                                                  : SettingsColor::secondaryText,
                                    *this));
  badge_->setVisible(card.experimentalBadge);
  subtitle_->setText(QString::fromStdString(card.subtitle));
  paintLabel(*subtitle_, settingsColor(SettingsColor::tertiaryText, *this));
}

PlaybackModeCard::PlaybackModeCard(ScrollMode mode, QWidget* content, QWidget* parent)
    : QWidget(parent), mode_(mode), content_(content) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_ = new PlaybackCardHeader(this);
  layout->addWidget(header_);
  divider_ = new RowDivider(12, this);
  layout->addWidget(divider_);
  // The card takes over content as its parent and insets it to line up with the header's 12-point
  // margins.
  content_->setParent(this);
  content_->setContentsMargins(12, 0, 12, 10);
  layout->addWidget(content_);
  // The dimmer is created last so it starts above the header and content; setLook raises it again
  // on every call.
  dimmer_ = new CardDimmer(this);
}

// Keeps the dimmer covering the whole card.
void PlaybackModeCard::resizeEvent(QResizeEvent*) { dimmer_->setGeometry(rect()); }

void PlaybackModeCard::setLook(const PlaybackCard& card, bool selected) {
  selected_ = selected;
  disabled_ = card.disabled;
  header_->setLook(card, selected);
  // The header stays clickable even for a disabled card. The click handler passes the disabled
  // flag on to selectMode.
  header_->setEnabled(true);
  divider_->setVisible(selected);
  content_->setVisible(selected);
  dimmer_->setOpacity(drawnOpacity());
  // Raised after the content's visibility changes, which keeps the dimmer on top of every child.
  dimmer_->raise();
  update();
}

void PlaybackModeCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = settingsColor(SettingsColor::accent, *this);
  const double line = selected_ ? 1.5 : 1;
  // The box is inset by half the pen width so the whole stroke falls inside the widget: 0.75 on
  // each side for a selected card's 1.5 line.
  const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
  p.setPen(QPen(selected_ ? withOpacity(accent, 0.35) : withOpacity(settingsColor(SettingsColor::secondaryText, *this), 0.15),
                line));
  p.setBrush(selected_ ? withOpacity(accent, 0.06) : settingsColor(SettingsColor::controlBackground, *this));
  p.drawRoundedRect(box, 8, 8);
}

// blank_ caches whether the script is blank, and playbackCard uses it to build each card's look.
PlaybackTab::PlaybackTab(TeleprompterModel& model, RecordingModel& recordingModel, QWidget* parent)
    : QScrollArea(parent),
      model_(model),
      recordingModel_(recordingModel),
      mode_(model.scrollMode()()),
      blank_(scriptIsBlank(model.script()())),
      rms_(model.vadCurrentRMS()()),
      listening_(model.vadIsListening()()) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* stack = new SettingsTabStack;
  stack->addView(new TabHeader("Playback", "Choose how the teleprompter scrolls."));
  TeleprompterModel* m = &model_;

  // Each call creates a new row and records it in sliders_ under its kind, overwriting any earlier
  // one. Speed and start delay are made twice, so sliders_ keeps the voice card's rows.
  auto makeSlider = [this, m](PlaybackSlider which) {
    const PlaybackSliderSpec& spec = playbackSlider(which);
    Binding<double> binding;
    switch (which) {
      case PlaybackSlider::speed: binding = bindPublished(m->speed(), [m](double v) { m->setSpeed(v); }); break;
      case PlaybackSlider::startDelay:
        binding = bindPublished(m->startDelaySeconds(), [m](double v) { m->setStartDelaySeconds(v); });
        break;
      case PlaybackSlider::pauseDelay:
        binding = bindPublished(m->vadHoldDuration(), [m](double v) { m->setVadHoldDuration(v); });
        break;
      case PlaybackSlider::sensitivity:
        binding = bindPublished(m->vadSensitivity(), [m](double v) { m->setVadSensitivity(v); });
        break;
      case PlaybackSlider::responsiveness:
        binding = bindPublished(m->speechLookAhead(), [m](double v) { m->setSpeechLookAhead(v); });
        break;
      case PlaybackSlider::smoothing:
        binding = bindPublished(m->speechSmoothing(), [m](double v) { m->setSpeechSmoothing(v); });
        break;
    }
    auto* row = new CompactSliderRow(spec.title, std::move(binding), spec.lower, spec.upper, spec.format);
    sliders_[static_cast<std::size_t>(which)] = row;
    return row;
  };
  // Each card has its own sliders: a timing row sits in two cards.
  auto timingRow = [&] {
    auto* a = makeSlider(PlaybackSlider::speed);
    auto* b = makeSlider(PlaybackSlider::startDelay);
    return pair(a, b);
  };
  auto content = [] {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return std::make_pair(w, layout);
  };
  // Adds the microphone slot and the level meter to a voice card, stored at voiceIndex(mode) so
  // refreshMicrophones and refreshMeters can find them.
  auto addVoiceRows = [&](QVBoxLayout* layout, ScrollMode mode) {
    layout->addWidget(new RowDivider(2));
    auto* mic = new QWidget;
    auto* micLayout = new QVBoxLayout(mic);
    micLayout->setContentsMargins(0, 0, 0, 0);
    // The slot starts as an empty container; refreshMicrophones puts the picker inside it and
    // later replaces it.
    micSlots_[voiceIndex(mode)] = mic;
    layout->addWidget(mic);
    layout->addWidget(new RowDivider(2));
    auto* meter = new VADLevelMeter;
    meter->setContentsMargins(0, 4, 0, 4);
    meters_[voiceIndex(mode)] = meter;
    layout->addWidget(meter);
  };

  auto [manualContent, manualLayout] = content();
  manualLayout->addWidget(timingRow());

  auto [voiceContent, voiceLayout] = content();
  voiceLayout->addWidget(timingRow());
  voiceLayout->addWidget(new RowDivider(2));
  voiceLayout->addWidget(pair(makeSlider(PlaybackSlider::pauseDelay), makeSlider(PlaybackSlider::sensitivity)));
  addVoiceRows(voiceLayout, ScrollMode::voiceActivated);

  auto [speechContent, speechLayout] = content();
  speechLayout->addWidget(pair(makeSlider(PlaybackSlider::responsiveness), makeSlider(PlaybackSlider::smoothing)));
  speechLayout->addWidget(new RowDivider(2));
  auto* status = new QWidget;
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(0, 4, 0, 4);
  statusLayout->setSpacing(6);
  statusDot_ = new StatusDot(QColor(), 7);
  statusLayout->addWidget(statusDot_);
  statusText_ = plainLabel(QString(), settingsFont(11, QFont::Medium), SettingsColor::secondaryText);
  statusLayout->addWidget(statusText_, 1);
  speechLayout->addWidget(status);
  addVoiceRows(speechLayout, ScrollMode::speechTracked);

  // The array is indexed by the mode's numeric value, so this order must match ScrollMode's
  // values.
  QWidget* contents[] = {manualContent, voiceContent, speechContent};
  for (ScrollMode mode : kAllScrollModes) {
    auto* card = new PlaybackModeCard(mode, contents[static_cast<std::size_t>(mode)]);
    cards_[static_cast<std::size_t>(mode)] = card;
    QObject::connect(&card->header(), &QAbstractButton::clicked, this, [this, mode] {
      // blank_ is read at click time, so the disabled flag reflects the current script.
      selectMode(model_, mode, playbackCard(mode, blank_).disabled);
    });
    stack->addView(card);
  }
  stack->stack().addStretch(1);
  setWidget(stack);

  // The initial refreshes use the values cached by the initializer list, before any subscription
  // exists.
  refreshCards();
  refreshMicrophones(recordingModel_.microphones()());
  refreshStatus(model_.speechTrackingStatus()());
  refreshMeters();

  model_.scrollMode().changes().sink([this](const ScrollMode& mode) {
    // The value is cached first, then refreshed, since refreshCards reads mode_ and blank_ rather
    // than the event.
    mode_ = mode;
    refreshCards();
  }).store(tokens_);
  model_.script().changes().sink([this](const std::string& script) {
    blank_ = scriptIsBlank(script);
    refreshCards();
  }).store(tokens_);
  model_.speechTrackingStatus().changes().sink([this](const std::string& s) { refreshStatus(s); }).store(tokens_);
  model_.vadCurrentRMS().changes().sink([this](const float& rms) {
    rms_ = rms;
    refreshMeters();
  }).store(tokens_);
  model_.vadIsListening().changes().sink([this](const bool& on) {
    listening_ = on;
    refreshMeters();
  }).store(tokens_);
  recordingModel_.microphones().changes().sink([this](const std::vector<CaptureDevice>& mics) {
    refreshMicrophones(mics);
  }).store(tokens_);
}

// Cancels the subscriptions before members and child widgets are destroyed.
PlaybackTab::~PlaybackTab() { tokens_.clear(); }

// Only non-spontaneous shows, such as the tab being switched to, ask for permission. A show caused
// by the window system, such as restoring a minimised window, does not.
void PlaybackTab::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  // Fills the microphone list once access is granted.
  if (!event->spontaneous()) recordingModel_.requestPermissionAndRefresh();
}

// Returns null whenever the last microphone list was empty.
PickerRow* PlaybackTab::microphoneRow(ScrollMode mode) const { return micRows_[voiceIndex(mode)]; }
VADLevelMeter& PlaybackTab::meter(ScrollMode mode) const { return *meters_[voiceIndex(mode)]; }

void PlaybackTab::refreshCards() {
  // Only the card for mode_ is styled as selected.
  for (ScrollMode mode : kAllScrollModes) card(mode).setLook(playbackCard(mode, blank_), mode == mode_);
}

void PlaybackTab::refreshMicrophones(const std::vector<CaptureDevice>& microphones) {
  for (std::size_t i = 0; i < micSlots_.size(); ++i) {
    // The old row is hidden at once so it leaves the layout now, and it is deleted by the event
    // loop rather than in this call.
    if (micRows_[i]) {
      micRows_[i]->hide();
      micRows_[i]->deleteLater();
      micRows_[i] = nullptr;
    }
    // Without microphones the row is left out; the dividers around it stay.
    if (microphones.empty()) continue;
    std::vector<PickerItem> items;
    // Each item shows the device's localized name and selects its uniqueID.
    for (const CaptureDevice& d : microphones) items.push_back({QString::fromStdString(d.localizedName), d.uniqueID});
    RecordingModel* r = &recordingModel_;
    // Each card gets a separate picker bound to the same selectedMicID, so a choice in one shows
    // in the other.
    micRows_[i] = new PickerRow("Microphone", std::nullopt,
                                bindPublished(r->selectedMicID(), [r](std::string id) { r->setSelectedMicID(std::move(id)); }),
                                std::move(items));
    // The picker is added to the slot's layout, so it lands between the dividers placed around the
    // slot.
    micSlots_[i]->layout()->addWidget(micRows_[i]);
  }
}

void PlaybackTab::refreshStatus(const std::string& status) {
  statusText_->setText(QString::fromStdString(status));
  // The dot's colour is derived from the status text through speechStatusColor.
  statusDot_->setColor(statusColor(speechStatusColor(status), *this));
}

void PlaybackTab::refreshMeters() {
  // Both meters get the same level and listening flag.
  for (VADLevelMeter* meter : meters_) meter->setLevel(rms_, listening_);
}

}  // namespace cw
