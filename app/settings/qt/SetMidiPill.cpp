/*
 * Shows and drives one action's MIDI-learn state as a capsule button. A click calls
 * toggleMidiLearning. Three subscriptions follow the manager's active learning slot, the model's
 * binding for this action, and whether MIDI input exists. Each passes its new value to refresh,
 * together with the other two values cached in learning_, note_ and hasInput_. refresh recomputes
 * look_, the text and the tooltip, and sizeHint, paintEvent and contextMenu all read look_.
 */
#include "app/settings/qt/SetMidiPill.h"

#include <QContextMenuEvent>
#include <QPainter>

#include "app/settings/MidiLearn.h"
#include "app/settings/qt/SettingsStyle.h"
#include "platform/ui/SymbolIcons.h"

namespace cw {
namespace {
// Point size of the pill's text; it also scales the piano-key symbol's box.
constexpr double kPillPoints = 10;
}  // namespace

SetMidiPill::SetMidiPill(std::string slotID, CueAction action, TeleprompterModel& model, MIDIManager& midi,
                         QWidget* parent)
    : QAbstractButton(parent), slotID_(std::move(slotID)), action_(action), model_(model), midi_(midi) {
  setCursor(Qt::PointingHandCursor);
  setFont(settingsFont(kPillPoints, QFont::DemiBold));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QObject::connect(this, &QAbstractButton::clicked, this,
                   [this] { toggleMidiLearning(midi_, slotID_, model_, action_); });
  // Seeds the cached values and look_ from current state, before any subscription fires.
  refresh(isLearning(midi_, slotID_), model_.midiBinding(action_)(), midi_.hasInput());
  // Delivered before they are stored: use the values given.
  midi_.activeLearningSlot.changes().sink([this](const std::optional<std::string>& slot) {
    // Learning means the active slot equals this pill's slotID_; an empty optional means nothing
    // is learning.
    refresh(slot && *slot == slotID_, note_, hasInput_);
  }).store(tokens_);
  model_.midiBinding(action_).changes().sink([this](const std::int64_t& note) { refresh(learning_, note, hasInput_); }).store(tokens_);
  // A sequencer that fails (or comes back) changes what the pill can do.
  midi_.hasInput.changes().sink([this](const bool& on) { refresh(learning_, note_, on); }).store(tokens_);
}

SetMidiPill::~SetMidiPill() { tokens_.clear(); }

void SetMidiPill::refresh(bool learning, std::int64_t note, bool hasInput) {
  learning_ = learning;
  note_ = note;
  hasInput_ = hasInput;
  look_ = midiPillLook(learning, note, hasInput);
  setText(QString::fromStdString(look_.text));
  setToolTip(QString::fromStdString(look_.tooltip));
  // The text's width may change, so the layout must ask for sizeHint again before the repaint.
  updateGeometry();
  update();
}

QSize SetMidiPill::sizeHint() const {
  const QFontMetrics metrics(font());
  // A symbol box plus a 5-point gap is reserved only when the key shows. The extra 20 and 10 match
  // the 10-point side and 5-point top and bottom padding in paintEvent.
  const int symbol = look_.showsKeySymbol ? static_cast<int>(kPillPoints * kSymbolBoxPerPoint) + 5 : 0;
  return {metrics.horizontalAdvance(text()) + symbol + 20, metrics.height() + 10};
}

std::unique_ptr<QMenu> SetMidiPill::contextMenu() {
  auto menu = std::make_unique<QMenu>();
  if (look_.offersClear) {
    // The action captures the model and the action by value rather than this, so it still works if
    // the pill is gone.
    TeleprompterModel* model = &model_;
    const CueAction action = action_;
    menu->addAction(QString::fromUtf8(kClearMidiItem), [model, action] { clearMidiNote(*model, action); });
  }
  return menu;
}

void SetMidiPill::contextMenuEvent(QContextMenuEvent* event) {
  auto menu = contextMenu();
  // An empty menu is never shown, so a right click on a pill without a note does nothing.
  if (!menu->isEmpty()) menu->exec(event->globalPos());
}

void SetMidiPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor orange = settingsColor(SettingsColor::warning, *this);
  const QColor secondary = settingsColor(SettingsColor::secondaryText, *this);
  const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // A radius of half the height rounds the ends fully into a capsule.
  const double radius = capsule.height() / 2;
  p.setPen(QPen(look_.learning ? withOpacity(orange, 0.55) : withOpacity(secondary, 0.28), 1));
  p.setBrush(look_.learning ? withOpacity(orange, 0.18) : withOpacity(secondary, 0.14));
  p.drawRoundedRect(capsule, radius, radius);
  const QColor ink = look_.learning ? orange : withOpacity(settingsColor(SettingsColor::primaryText, *this), 0.85);
  // The same 10-point side and 5-point vertical padding that sizeHint reserves.
  QRectF inner = QRectF(rect()).adjusted(10, 5, -10, -5);
  if (look_.showsKeySymbol) {
    const double side = kPillPoints * kSymbolBoxPerPoint;
    paintSymbol(p, "pianokey", QRectF(inner.left(), inner.center().y() - side / 2, side, side), ink);
    // The text starts after the symbol and its 5-point gap.
    inner.setLeft(inner.left() + side + 5);
  }
  p.setPen(ink);
  p.setFont(font());
  p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace cw
