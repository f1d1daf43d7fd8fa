/*
 * Builds the shortcut editor: a scroll area holding a header, one section per shortcut section
 * spec with dividers between its rows, and a footer with a reset button and a note. Each row pairs
 * a key capture field, bound to the model's shortcut for its action, with a MIDI pill when a MIDI
 * manager is given. The tab fills two vectors in step, rows and their actions, and row() searches
 * them by index. A subscription to window hiding ends every field's capture, and the destructor
 * cancels it.
 */
#include "app/settings/qt/ShortcutsTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/settings/ShortcutRows.h"
#include "app/settings/qt/RowDivider.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/TabHeader.h"

namespace cw {
namespace {

constexpr int kShortcutRowPadding = 3;  // points above and below a row's controls

}  // namespace

ShortcutEditRow::ShortcutEditRow(const QString& label, CueAction action, TeleprompterModel& model, MIDIManager* midi,
                                 QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  // Eleven rows fit the window's smallest size with the header and footer.
  layout->setContentsMargins(0, kShortcutRowPadding, 0, kShortcutRowPadding);
  layout->setSpacing(10);
  auto* title = plainLabel(label, settingsFont(13), SettingsColor::primaryText, this);
  title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  layout->addWidget(title, 1);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  TeleprompterModel* m = &model;
  // The setter captures a model pointer and the action by value, so edits go through setShortcut
  // for this row's action after the constructor returns.
  field_ = new KeyCaptureField(bindPublished(model.shortcut(action), [m, action](CueWrightShortcut s) {
    m->setShortcut(action, s);
  }), this);
  controls->addWidget(field_);
  // Without a MIDI manager, no pill is built and pill_ stays null.
  if (midi) {
    pill_ = new SetMidiPill(label.toStdString(), action, model, *midi, this);
    controls->addWidget(pill_);
  }
  layout->addLayout(controls);
}

ShortcutsTab::ShortcutsTab(TeleprompterModel& model, MIDIManager& midi, Publisher<Unit> windowHidden, QWidget* parent)
    : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(12, 12, 12, 12);
  stack->setSpacing(8);
  stack->addWidget(new TabHeader(kShortcutsTabTitle, QString::fromUtf8(kShortcutsTabSubtitle)));
  for (const ShortcutSectionSpec& spec : shortcutSections()) {
    auto* section = new SettingsSection(QString(spec.title), true);
    bool first = true;
    for (const ShortcutRowSpec& r : spec.rows) {
      // Dividers go only between rows, never before the first row of a section.
      if (!first) section->addRow(new RowDivider(2));
      first = false;
      auto* row = new ShortcutEditRow(QString::fromUtf8(r.label), r.action, model, &midi);
      // rows_ and actions_ are appended together, so index i in one matches index i in the other.
      rows_.push_back(row);
      actions_.push_back(r.action);
      section->addRow(row);
    }
    stack->addWidget(section);
  }
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(0, 2, 0, 0);
  reset_ = new QPushButton(QString::fromUtf8(kShortcutsResetButton));
  reset_->setFlat(true);
  reset_->setFont(settingsFont(12));
  QPalette palette = reset_->palette();
  palette.setColor(QPalette::ButtonText, settingsColor(SettingsColor::secondaryText, *reset_));
  reset_->setPalette(palette);
  TeleprompterModel* m = &model;
  // With this tab as the context object, Qt drops the connection when the tab is destroyed.
  QObject::connect(reset_, &QPushButton::clicked, this, [m] { m->resetShortcuts(); });
  footer->addWidget(reset_);
  footer->addStretch(1);
  footer->addWidget(plainLabel(QString::fromUtf8(kShortcutsFooter), settingsFont(11), SettingsColor::tertiaryText));
  stack->addLayout(footer);
  stack->addStretch(1);
  setWidget(content);
  // The handle is kept so that the destructor can end the subscription. The lambda uses this and
  // rows_.
  hidden_ = windowHidden.sink([this](const Unit&) {
    for (ShortcutEditRow* row : rows_) row->field().endCapture();
  });
}

// Cancelling first stops window-hidden events from reaching a lambda that touches this tab's rows
// while the tab is torn down.
ShortcutsTab::~ShortcutsTab() { hidden_.cancel(); }

ShortcutEditRow& ShortcutsTab::row(CueAction action) const {
  for (std::size_t i = 0; i < actions_.size(); ++i)
    if (actions_[i] == action) return *rows_[i];
  // An action that no row was built for returns the first row rather than failing.
  return *rows_.front();
}

}  // namespace cw
