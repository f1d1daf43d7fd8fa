/*
 * Builds the remote-control settings tab once, with every row present, then shows, hides and fills
 * those rows as the server's status, address and connected count change. `refresh` takes all three
 * values at once and drives the status line, the toggle button, the device row, the firewall help
 * and the pairing section through the RemoteTabLook helpers. The toggle button starts or stops the
 * server depending on its status. The copy button puts the address on the clipboard.
 */
#include "app/settings/qt/RemoteTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/settings/RemoteTabLook.h"
#include "app/settings/qt/DividerLine.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/SymbolView.h"
#include "app/settings/qt/TabHeader.h"

namespace cw {
namespace {

// Grey and green are fixed RGB values; orange and red come from the palette's warning and
// destructive roles.
QColor dotColor(StatusDotColor dot, const QWidget& w) {
  switch (dot) {
    case StatusDotColor::grey: return QColor(142, 142, 147);
    case StatusDotColor::orange: return settingsColor(SettingsColor::warning, w);
    case StatusDotColor::green: return QColor(52, 199, 89);
    case StatusDotColor::red: return settingsColor(SettingsColor::destructive, w);
  }
  // Reached only when `dot` holds a value outside the four cases; it falls back to grey.
  return QColor(142, 142, 147);
}

QString remoteText(const char* text) { return QString::fromUtf8(text); }

}  // namespace

RemoteTab::RemoteTab(TeleprompterRemoteServer& server, Clipboard& clipboard, QWidget* parent)
    : TabScrollView(new SettingsTabStack, parent), server_(server), clipboard_(clipboard) {
  SettingsTabStack& tab = stack();
  tab.addView(new TabHeader(remoteText(kRemoteTabTitle), remoteText(kRemoteTabSubtitle)));

  auto* serverSection = new SettingsSection(remoteText(kRemoteServerSectionTitle), false);
  // The status row.
  auto* statusRow = new QWidget;
  auto* row = new QHBoxLayout(statusRow);
  row->setContentsMargins(0, 4, 0, 4);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(3);
  auto* statusLine = new QHBoxLayout;
  statusLine->setSpacing(6);
  // The dot starts with an empty colour and the label with no text; the first `refresh` fills both
  // in.
  dot_ = new cw::StatusDot(QColor());
  statusText_ = plainLabel(QString(), settingsFont(13, QFont::Medium), SettingsColor::primaryText);
  statusLine->addWidget(dot_);
  statusLine->addWidget(statusText_);
  statusLine->addStretch(1);
  lines->addLayout(statusLine);
  secondLine_ = plainLabel(QString(), settingsFont(11), SettingsColor::secondaryText);
  // Selectable, so the shown address can be copied by hand.
  secondLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lines->addWidget(secondLine_);
  row->addLayout(lines);
  row->addStretch(1);
  spinner_ = new BusyIndicator;
  row->addWidget(spinner_);
  // Created with no title; `refresh` sets its title, tint and enabled state.
  toggle_ = new ProminentButton(QString());
  QObject::connect(toggle_, &QPushButton::clicked, this, [this] { toggleServer(); });
  row->addWidget(toggle_);
  serverSection->addRow(statusRow);

  // The device row, while ready.
  deviceDivider_ = new DividerLine(2);
  serverSection->addRow(deviceDivider_);
  deviceRow_ = new QWidget;
  auto* devices = new QHBoxLayout(deviceRow_);
  devices->setContentsMargins(0, 4, 0, 4);
  devices->addWidget(new SymbolView("iphone", 13, settingsColor(SettingsColor::secondaryText, *this)));
  countText_ = plainLabel(QString(), settingsFont(13), SettingsColor::secondaryText);
  devices->addWidget(countText_);
  devices->addStretch(1);
  // The count dot is always green; `refresh` only shows or hides it.
  countDot_ = new cw::StatusDot(dotColor(StatusDotColor::green, *this));
  devices->addWidget(countDot_);
  serverSection->addRow(deviceRow_);

  // The firewall help, after an error.
  helpDivider_ = new DividerLine(2);
  serverSection->addRow(helpDivider_);
  firewallHelp_ = new QWidget;
  auto* help = new QVBoxLayout(firewallHelp_);
  help->setContentsMargins(0, 4, 0, 4);
  help->setSpacing(4);
  // The help paragraph uses the secondary colour and the steps the tertiary one, each wrapping to
  // the width.
  for (auto [text, role] : {std::pair{kRemoteFirewallHelp, SettingsColor::secondaryText},
                            std::pair{kRemoteFirewallSteps, SettingsColor::tertiaryText}}) {
    QLabel* label = plainLabel(remoteText(text), settingsFont(11), role);
    label->setWordWrap(true);
    help->addWidget(label);
  }
  serverSection->addRow(firewallHelp_);
  tab.addView(serverSection);

  // "Pair a Phone", while ready with an address.
  pairSection_ = new SettingsSection(remoteText(kPairSectionTitle), false);
  auto* pair = new QWidget;
  auto* pairColumn = new QVBoxLayout(pair);
  pairColumn->setContentsMargins(0, 6, 0, 6);
  pairColumn->setSpacing(12);
  QLabel* intro = plainLabel(remoteText(kPairIntro), settingsFont(12), SettingsColor::secondaryText);
  intro->setWordWrap(true);
  pairColumn->addWidget(intro);
  auto* codeRow = new QHBoxLayout;
  codeRow->setSpacing(20);
  // Created with empty text; `refresh` gives it the address while pairing is shown.
  qrCode_ = new QRCodeView(std::string());
  codeRow->addWidget(qrCode_, 0, Qt::AlignVCenter);
  auto* steps = new QVBoxLayout;
  steps->setSpacing(8);
  steps->addStretch(1);
  for (const char* step : {kPairStep1, kPairStep2, kPairStep3}) {
    QLabel* label = plainLabel(remoteText(step), settingsFont(12), SettingsColor::secondaryText);
    label->setWordWrap(true);
    steps->addWidget(label);
  }
  steps->addStretch(1);
  codeRow->addLayout(steps, 1);
  pairColumn->addLayout(codeRow);
  copy_ = new QPushButton(remoteText(kCopyURLTitle));
  copy_->setFont(settingsFont(11));
  QObject::connect(copy_, &QPushButton::clicked, this, [this] { copyURL(); });
  pairColumn->addWidget(copy_, 0, Qt::AlignLeft);
  pairSection_->addRow(pair);
  tab.addView(pairSection_);
  tab.stack().addStretch(1);

  // Applies the current values right away, so the tab is correct before any change is delivered.
  refresh(server_.status()(), server_.serverURL()(), server_.connectedCount()());
  // A value is delivered before it is stored: each redraw takes the new one from its delivery.
  server_.status().changes().sink([this](const ServerStatus& s) {
    refresh(s, server_.serverURL()(), server_.connectedCount()());
  }).store(tokens_);
  server_.connectedCount().changes().sink([this](const int& n) {
    refresh(server_.status()(), server_.serverURL()(), n);
  }).store(tokens_);
  server_.serverURL().changes().sink([this](const std::optional<std::string>& u) {
    refresh(server_.status()(), u, server_.connectedCount()());
  }).store(tokens_);
}

RemoteTab::~RemoteTab() { tokens_.clear(); }

void RemoteTab::toggleServer() {
  // `remoteButtonAction` decides from the status; any result other than start stops the server.
  if (remoteButtonAction(server_.status()()) == RemoteButtonAction::start) server_.start();
  else server_.stop();
}

void RemoteTab::copyURL() {
  // Without an address, nothing is copied.
  if (const std::optional<std::string>& url = server_.serverURL()()) clipboard_.setText(*url);
}

void RemoteTab::refresh(const ServerStatus& status, const std::optional<std::string>& url, int count) {
  const RemoteStatusLook look = remoteStatusLook(status);
  dot_->setColor(dotColor(look.dot, *this));
  statusText_->setText(QString::fromStdString(look.text));
  // The second line shows the address in a monospaced font, or the start hint in the regular font,
  // or is cleared and hidden.
  switch (remoteSecondLine(status, url.has_value())) {
    case RemoteSecondLine::url:
      secondLine_->setFont(settingsMonospacedFont(11));
      secondLine_->setText(QString::fromStdString(*url));
      secondLine_->show();
      break;
    case RemoteSecondLine::startHint:
      secondLine_->setFont(settingsFont(11));
      secondLine_->setText(remoteText(kRemoteStartHint));
      secondLine_->show();
      break;
    case RemoteSecondLine::none:
      secondLine_->clear();
      secondLine_->hide();
      break;
  }
  spinner_->setVisible(look.showsSpinner);
  toggle_->setText(QString::fromStdString(look.buttonTitle));
  // The tint is chosen by comparing the button title with "Stop": that title gets the destructive
  // colour, every other title the accent.
  toggle_->setTint(look.buttonTitle == "Stop" ? settingsColor(SettingsColor::destructive, *this)
                                              : settingsColor(SettingsColor::accent, *this));
  toggle_->setEnabled(look.buttonEnabled);
  // A new title changes the button's `sizeHint`, so the layout is told to measure it again.
  toggle_->updateGeometry();

  // The device row and its divider are shown and hidden together.
  const bool ready = showsDeviceRow(status);
  deviceDivider_->setVisible(ready);
  deviceRow_->setVisible(ready);
  // The count text is updated even while the row is hidden, so it is already correct when the row
  // next appears.
  countText_->setText(QString::fromStdString(connectedCountText(count)));
  // The role's colour is taken from the tab's palette: the label's own holds its last role.
  QPalette palette = countText_->palette();
  palette.setColor(QPalette::WindowText,
                   settingsColor(countShowsConnected(count) ? SettingsColor::primaryText : SettingsColor::secondaryText, *this));
  countText_->setPalette(palette);
  // The green dot appears only when `countShowsConnected` accepts the count.
  countDot_->setVisible(countShowsConnected(count));

  const bool help = showsFirewallHelp(status);
  helpDivider_->setVisible(help);
  firewallHelp_->setVisible(help);

  // Pairing depends on both the status and the presence of an address.
  const bool pairing = showsPairing(status, url.has_value());
  pairSection_->setVisible(pairing);
  // When pairing is hidden, the view's text is emptied, so no old address stays in it.
  qrCode_->setText(pairing ? *url : std::string());
}

}  // namespace cw
