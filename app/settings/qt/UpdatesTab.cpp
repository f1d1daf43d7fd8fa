/*
 * Lays out the updates tab and keeps it in step with an update checker. Every change notice from
 * the checker only requests a sync through sync_ on the main queue. sync then reads the checker's
 * current state and sets the check button, spinner, last-checked text, status lines and auto-check
 * box from it. The constructor also calls sync once directly, so the tab starts filled.
 * PointingHandButton pairs one cursor push on enter with a pop on leave, hide or destruction. The
 * support-email copy object reports a copied flag, which switches the copy button's icon and the
 * "Copied!" label.
 */
#include "app/settings/qt/UpdatesTab.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/settings/AboutInfo.h"
#include "app/settings/UpdateStatusLine.h"
#include "app/settings/qt/DividerLine.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/SymbolView.h"
#include "app/settings/qt/TabHeader.h"

namespace cw {
namespace {

// Shared green for the up-to-date check mark, the copy icon after copying and the "Copied!" text.
const QColor kUpdatesGreen(52, 199, 89);

// Two overloads, so both std::string results and C string constants convert to QString; the C
// string form reads its bytes as UTF-8.
QString updatesText(const std::string& text) { return QString::fromStdString(text); }
QString updatesText(const char* text) { return QString::fromUtf8(text); }

// A symbol and a text side by side, `spacing` points apart.
QWidget* updatesSymbolLine(const char* symbol, const QColor& tint, QLabel* text, int spacing) {
  // The returned widget has no parent until the caller adds it to a layout, which then owns it.
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  // The symbol is always 12 points; callers choose only the tint and the spacing.
  row->addWidget(new SymbolView(symbol, 12, tint));
  row->addWidget(text);
  row->addStretch(1);
  return line;
}

}  // namespace

PointingHandButton::PointingHandButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// Popping here keeps a pushed cursor from outliving the button, for instance when the button is
// deleted while the pointer is over it.
PointingHandButton::~PointingHandButton() { popCursor(); }

void PointingHandButton::enterEvent(QEnterEvent* event) {
  // At most one push per stay: if a token is already held, a second enter keeps it instead of
  // stacking another cursor.
  if (cursor_ == CursorStack::kNoToken) cursor_ = CursorStack::application().push(Qt::PointingHandCursor);
  QToolButton::enterEvent(event);
}

void PointingHandButton::leaveEvent(QEvent* event) {
  popCursor();
  QToolButton::leaveEvent(event);
}

// Hiding pops too, so the cursor does not stay pushed while the button is hidden.
void PointingHandButton::hideEvent(QHideEvent* event) {
  popCursor();
  QToolButton::hideEvent(event);
}

// Called from leave, hide and the destructor, so it can run with nothing pushed and then passes
// kNoToken to pop; the token is reset either way, so the next enter pushes again.
void PointingHandButton::popCursor() {
  CursorStack::application().pop(cursor_);
  cursor_ = CursorStack::kNoToken;
}

// The copy object writes through a lambda that holds a reference to clipboard, so the clipboard
// must outlive the tab.
UpdatesTab::UpdatesTab(UpdateChecker& checker, Clipboard& clipboard, Workspace& workspace, Scheduler& mainQueue,
                       QWidget* parent)
    : TabScrollView(new SettingsTabStack, parent),
      checker_(checker),
      workspace_(workspace),
      copy_(std::make_unique<SupportEmailCopy>([&clipboard](const std::string& t) { clipboard.setText(t); }, mainQueue,
                                               kSupportEmail)),
      sync_(mainQueue, [this] { sync(); }) {
  SettingsTabStack& tab = stack();
  tab.addView(new TabHeader(updatesText(kUpdatesTabTitle), updatesText(kUpdatesTabSubtitle)));

  // ---- Updates ----
  auto* updates = new SettingsSection(updatesText(kUpdatesSectionTitle), false);
  auto* updatesBody = new QWidget;
  auto* column = new QVBoxLayout(updatesBody);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(10);

  auto* checkRow = new QHBoxLayout;
  checkRow->setSpacing(10);
  check_ = new QPushButton(updatesText(kCheckForUpdatesTitle));
  check_->setFont(settingsFont(13));
  QObject::connect(check_, &QPushButton::clicked, this, [this] { checkForUpdatesAction(); });
  checkRow->addWidget(check_);
  spinner_ = new BusyIndicator;
  checkRow->addWidget(spinner_);
  checkRow->addStretch(1);
  // Left empty here; sync fills in the last-checked text.
  lastChecked_ = plainLabel(QString(), settingsFont(11), SettingsColor::tertiaryText);
  checkRow->addWidget(lastChecked_);
  column->addLayout(checkRow);

  // available_, upToDate_ and failed_ sit in the same column; sync compares each against one
  // status value, so at most one of them shows.
  available_ = new QWidget;
  auto* availableColumn = new QVBoxLayout(available_);
  availableColumn->setContentsMargins(0, 0, 0, 0);
  availableColumn->setSpacing(6);
  auto* availableRow = new QHBoxLayout;
  availableRow->setSpacing(8);
  availableRow->addWidget(new SymbolView("arrow.down.circle.fill", 12, settingsColor(SettingsColor::warning, *this)));
  availableText_ = plainLabel(QString(), settingsFont(12, QFont::Medium), SettingsColor::primaryText);
  availableRow->addWidget(availableText_);
  availableRow->addStretch(1);
  download_ = new ProminentButton(updatesText(kDownloadTitle), true);
  QObject::connect(download_, &QPushButton::clicked, this, [this] {
    // Does nothing when the checker has no download page URL; the result of opening it is
    // discarded.
    if (const std::optional<std::string> url = checker_.downloadPageURL()) (void)workspace_.openURL(*url);
  });
  availableRow->addWidget(download_);
  availableColumn->addLayout(availableRow);
  notes_ = plainLabel(QString(), settingsFont(11), SettingsColor::secondaryText);
  notes_->setWordWrap(true);
  availableColumn->addWidget(notes_);
  column->addWidget(available_);

  upToDateText_ = plainLabel(QString(), settingsFont(12), SettingsColor::secondaryText);
  upToDate_ = updatesSymbolLine("checkmark.circle.fill", kUpdatesGreen, upToDateText_, 6);
  column->addWidget(upToDate_);
  failed_ = updatesSymbolLine("exclamationmark.triangle", settingsColor(SettingsColor::warning, *this),
                       plainLabel(updatesText(kUpdateCheckFailedText), settingsFont(12), SettingsColor::secondaryText), 6);
  column->addWidget(failed_);

  column->addWidget(new DividerLine);
  autoCheck_ = new QCheckBox(updatesText(kAutoCheckTitle));
  autoCheck_->setFont(settingsFont(12));
  QObject::connect(autoCheck_, &QCheckBox::toggled, this, [this](bool on) {
    // The comparison skips setAutoCheck when the box only mirrors the checker, as when sync calls
    // setChecked and toggled fires.
    if (on != checker_.autoCheck()()) checker_.setAutoCheck(on);
  });
  column->addWidget(autoCheck_);
  updates->addRow(updatesBody);
  tab.addView(updates);

  // ---- About ----
  auto* about = new SettingsSection(updatesText(kAboutSectionTitle), false);
  auto* aboutBody = new QWidget;
  auto* aboutColumn = new QVBoxLayout(aboutBody);
  aboutColumn->setContentsMargins(0, 4, 0, 4);
  aboutColumn->setSpacing(10);
  // The version line is set once here; sync never changes it.
  version_ = plainLabel(updatesText(aboutVersionLine(UpdateChecker::currentAppVersion())), settingsFont(13, QFont::Medium),
                        SettingsColor::primaryText);
  aboutColumn->addWidget(version_);

  auto* supportRow = new QHBoxLayout;
  supportRow->setSpacing(8);
  support_ = plainLabel(updatesText(supportLine()), settingsFont(12), SettingsColor::primaryText);
  // Selectable, so the address can also be copied by hand.
  support_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  supportRow->addWidget(support_);
  copyButton_ = new PointingHandButton;
  // Icon only; showCopied sets and swaps the icon.
  copyButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  copyButton_->setToolTip(updatesText(kCopyEmailHelp));
  QObject::connect(copyButton_, &QToolButton::clicked, this, [this] { copySupportEmail(); });
  supportRow->addWidget(copyButton_);
  copied_ = plainLabel(updatesText(kCopiedText), settingsFont(11, QFont::DemiBold), SettingsColor::primaryText);
  QPalette green = copied_->palette();
  green.setColor(QPalette::WindowText, kUpdatesGreen);
  copied_->setPalette(green);
  supportRow->addWidget(copied_);
  supportRow->addStretch(1);
  aboutColumn->addLayout(supportRow);

  web_ = new PointingHandButton;
  web_->setText(updatesText(kProductPageURL));
  QFont link = settingsFont(12);
  link.setUnderline(true);
  web_->setFont(link);
  QPalette linkPalette = web_->palette();
  // The palette's Link colour goes into ButtonText, so the text-only tool button reads as an
  // underlined link.
  linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
  web_->setPalette(linkPalette);
  QObject::connect(web_, &QToolButton::clicked, this, [this] { (void)workspace_.openURL(kProductPageURL); });
  aboutColumn->addWidget(web_, 0, Qt::AlignLeft);
  about->addRow(aboutBody);
  tab.addView(about);
  // The stretch keeps both sections at the top when the tab is taller than its content.
  tab.stack().addStretch(1);

  // Starts with the copy icon and the "Copied!" label hidden, before the first emailCopied change
  // arrives.
  showCopied(false);
  sync();
  // The notice carries no data; sync reads every value itself when it runs.
  checker_.objectWillChange().sink([this](Unit) { sync_.request(); }).store(tokens_);
  copy_->emailCopied().changes().sink([this](const bool& copied) { showCopied(copied); }).store(tokens_);
}

// Clearing the subscriptions first keeps the sinks, which capture this, from calling sync or
// showCopied while the members are being destroyed.
UpdatesTab::~UpdatesTab() { tokens_.clear(); }

void UpdatesTab::checkForUpdatesAction() { checker_.checkForUpdates(); }

void UpdatesTab::copySupportEmail() { copy_->copy(); }

void UpdatesTab::showCopied(bool copied) {
  // Green with a check mark after a copy; otherwise the secondary text colour with the copy icon.
  const QColor tint = copied ? kUpdatesGreen : settingsColor(SettingsColor::secondaryText, *this);
  copyButton_->setIcon(symbolIcon(copied ? "checkmark" : "doc.on.doc", 12, tint));
  copied_->setVisible(copied);
}

void UpdatesTab::sync() {
  const bool checking = checker_.isChecking()();
  check_->setEnabled(!checking);
  spinner_->setVisible(checking);
  lastChecked_->setText(updatesText(lastCheckedLine(checker_.lastCheckedText())));
  const UpdateStatusLine line = updateStatusLine(checker_);
  available_->setVisible(line == UpdateStatusLine::updateAvailable);
  upToDate_->setVisible(line == UpdateStatusLine::upToDate);
  failed_->setVisible(line == UpdateStatusLine::checkFailed);
  // The available line's texts are refreshed only while it shows; a missing latest version gives
  // updateAvailableLine an empty string, and empty notes hide the notes label.
  if (line == UpdateStatusLine::updateAvailable) {
    availableText_->setText(updatesText(updateAvailableLine(checker_.latestVersion()().value_or(""))));
    const std::string notes = checker_.updateNotes()().value_or("");
    notes_->setText(updatesText(notes));
    notes_->setVisible(!notes.empty());
  }
  // Set on every sync, although it depends only on the current app version.
  upToDateText_->setText(updatesText(cw::upToDateLine(UpdateChecker::currentAppVersion())));
  // setChecked can emit toggled, and the handler's comparison then keeps it from writing the same
  // value back.
  autoCheck_->setChecked(checker_.autoCheck()());
}

}  // namespace cw
