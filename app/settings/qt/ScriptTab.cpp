/*
 * Builds the script-slot tab: a header, a toolbar with slot buttons, load and save, and one editor
 * stacked under an outline and a placeholder. Buttons forward to the ScriptTabModel in state_.
 * refresh repaints the slot buttons, the placeholder and the save tooltip from the model's slot
 * texts and the selected index. Two subscriptions kept in tokens_ hold this in step: slot-text
 * changes re-run refresh, and a selection change also rebinds the editor to the chosen slot. The
 * destructor cancels them before the members go away.
 */
#include "app/settings/qt/ScriptTab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/SymbolView.h"
#include "app/settings/qt/TabHeader.h"

namespace cw {
namespace {

// The editor's rounded outline, drawn over it; clicks pass through to the editor.
class EditorOutline final : public QWidget {
 public:
  // Ignoring the mouse lets clicks and text selection reach the editor beneath the outline.
  explicit EditorOutline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(settingsColor(SettingsColor::secondaryText, *this), 0.15), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel antialiased pen on whole pixels, so the stroke is
    // not clipped at the widget's edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

// The editor with its outline and the centred placeholder stacked over it.
class EditorStack final : public QWidget {
 public:
  // The outline is created first, then both given widgets are reparented and the placeholder and
  // outline raised, giving the order editor, placeholder, outline from bottom to top.
  EditorStack(QWidget* editor, QLabel* placeholder, QWidget* parent)
      : QWidget(parent), editor_(editor), placeholder_(placeholder), outline_(new EditorOutline(this)) {
    editor_->setParent(this);
    placeholder_->setParent(this);
    // The placeholder also ignores the mouse, so a click on its text still reaches the editor.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->raise();
    outline_->raise();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  // No layout manages the three children; each takes the full rect on every resize, so they stay
  // exactly overlaid.
  void resizeEvent(QResizeEvent*) override {
    editor_->setGeometry(rect());
    outline_->setGeometry(rect());
    placeholder_->setGeometry(rect());
  }

 private:
  QWidget* editor_;
  QLabel* placeholder_;
  EditorOutline* outline_;
};

}  // namespace

// The buttons, placeholder_ and save_ must exist before the first refresh below, since refresh
// touches each of them.
ScriptTab::ScriptTab(TeleprompterModel& model, ScriptFilePicker& picker, QWidget* parent)
    : QWidget(parent), model_(model), state_(std::make_unique<ScriptTabModel>(model, picker)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(10);
  layout->addWidget(new TabHeader(QString::fromUtf8(kScriptTabTitle), QString::fromUtf8(kScriptTabSubtitle), this));

  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(0, 0, 0, 0);
  toolbar->setSpacing(12);
  auto* slotRow = new QWidget(this);
  slotRow->setMaximumWidth(kSlotRowMaxWidth);
  slotRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* slotLayout = new QHBoxLayout(slotRow);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  slotLayout->setSpacing(6);
  for (int i = 0; i < kScriptSlotCount; ++i) {
    auto* button = new SlotButton(i, slotRow);
    // Each button captures its own index, so a click asks the state to select that slot; the
    // buttons' look then follows through the selectedSlot subscription.
    QObject::connect(button, &QAbstractButton::clicked, this, [this, i] { state_->selectSlot(i); });
    slots_[static_cast<std::size_t>(i)] = button;
    slotLayout->addWidget(button);
  }
  // Stretch factor 1 gives the slot row the spare width, up to kSlotRowMaxWidth.
  toolbar->addWidget(slotRow, 1);
  toolbar->addStretch(0);

  load_ = new QToolButton(this);
  load_->setIcon(symbolIcon("folder", 13, settingsColor(SettingsColor::primaryText, *this)));
  load_->setToolTip(QString::fromUtf8(kLoadFromFileHelp));
  load_->setAutoRaise(false);
  QObject::connect(load_, &QToolButton::clicked, this, [this] { state_->chooseFile(); });
  toolbar->addWidget(load_);

  save_ = new QPushButton(QString::fromUtf8(kSaveSlotTitle), this);
  // Prominent: filled with the accent colour, its label and symbol white.
  save_->setIcon(symbolIcon("square.and.arrow.down", 12, Qt::white));
  QPalette prominent = save_->palette();
  prominent.setColor(QPalette::Button, settingsColor(SettingsColor::accent, *this));
  prominent.setColor(QPalette::ButtonText, Qt::white);
  save_->setPalette(prominent);
  save_->setDefault(true);
  QObject::connect(save_, &QPushButton::clicked, this, [this] { state_->saveSlot(); });
  toolbar->addWidget(save_);
  layout->addLayout(toolbar);

  // The editor starts on slotBinding(), which goes through state_; a selection change later swaps
  // in a binding to one fixed slot.
  editor_ = new InsetTextEditor(slotBinding());
  // Starts empty; refresh fills in the text for the selected slot.
  placeholder_ = plainLabel(QString(), settingsFont(12), SettingsColor::tertiaryText);
  layout->addWidget(new EditorStack(editor_, placeholder_, this), 1);

  // Applies the current slot texts and selection once; the subscriptions below handle later
  // changes.
  refresh(model_.scriptSlots()(), state_->selectedSlot()());
  model_.scriptSlots().changes().sink([this](const std::vector<std::string>& texts) {
    refresh(texts, state_->selectedSlot()());
  }).store(tokens_);
  // The new binding reads and writes model_ at the fixed index `selected` rather than through
  // state_, and reuses slotBinding's observe so outside edits still reach the editor.
  state_->selectedSlot().changes().sink([this](const int& selected) {
    refresh(model_.scriptSlots()(), selected);
    // The editor follows the newly chosen slot once the selection is stored.
    editor_->rebind(Binding<std::string>{[this, selected] { return model_.slotText(selected); },
                                         [this, selected](std::string t) { model_.setSlotText(std::move(t), selected); },
                                         slotBinding().observe});
  }).store(tokens_);
}

// Cancelling first means no sink can run against state_, editor_ or the buttons while the tab is
// being torn down.
ScriptTab::~ScriptTab() { tokens_.clear(); }

// Captures raw pointers instead of this; the model and state_ must outlive any binding made here.
Binding<std::string> ScriptTab::slotBinding() {
  ScriptTabModel* state = state_.get();
  TeleprompterModel* model = &model_;
  return Binding<std::string>{[state] { return state->slotText(); },
                              [state](std::string t) { state->setSlotText(std::move(t)); },
                              [model, state](Sink<std::string> sink) {
                                // Only the text of the slot selected when the change arrives is
                                // forwarded: with five texts and slot 2 selected, texts[2] goes to
                                // the sink, and an out-of-range index sends nothing.
                                return model->scriptSlots().changes().sink(
                                    [state, sink](const std::vector<std::string>& texts) {
                                      const int i = state->selectedSlot()();
                                      if (i >= 0 && static_cast<std::size_t>(i) < texts.size()) sink(texts[i]);
                                    });
                              }};
}

void ScriptTab::refresh(const std::vector<std::string>& slotTexts, int selected) {
  for (int i = 0; i < kScriptSlotCount; ++i) {
    // A slot missing from slotTexts counts as empty, so a vector shorter than kScriptSlotCount
    // still sets every button.
    const bool empty = static_cast<std::size_t>(i) >= slotTexts.size() || isSlotEmpty(slotTexts[i]);
    slots_[static_cast<std::size_t>(i)]->setState(i == selected, empty);
  }
  // The same rule covers the selection; a negative index casts to a huge size_t and so also counts
  // as empty.
  const bool selectedEmpty =
      static_cast<std::size_t>(selected) >= slotTexts.size() || isSlotEmpty(slotTexts[selected]);
  placeholder_->setText(QString::fromStdString(emptySlotPlaceholder(selected)));
  // The placeholder shows only while the selected slot is empty, so it hides once the model
  // publishes a first character.
  placeholder_->setVisible(selectedEmpty);
  // The tooltip depends on the selected index, so every refresh rebuilds it.
  save_->setToolTip(QString::fromStdString(saveSlotHelp(selected)));
}

}  // namespace cw
