/*
 * Builds the settings content: a fixed-width sidebar of navigation rows with a reset button at the
 * bottom, a vertical divider, and a DetailArea holding the selected tab's view. Clicks on rows and
 * on the reset button only call SettingsNavigation. Its selected item drives refreshRows and
 * showTab, and a change in the extension's install state re-checks which rows are disabled. A true
 * showResetConfirm opens a window-modal confirmation whose answer goes back to navigation.
 * showEvent and hideEvent tell navigation the view appeared and signal hidden_ to the tab views.
 */
#include "app/settings/qt/ContentView.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/control/ShortcutCapture.h"
#include "app/settings/qt/SettingsStyle.h"
#include "platform/ui/SymbolIcons.h"

namespace cw {
namespace {

constexpr double kTitlePoints = 13;
constexpr double kResetPoints = 12;

// A one-point separator line, horizontal or vertical.
class SettingsDivider final : public QWidget {
 public:
  // Only the thin dimension is fixed; the other one follows the layout.
  explicit SettingsDivider(Qt::Orientation orientation, QWidget* parent = nullptr) : QWidget(parent) {
    if (orientation == Qt::Horizontal) setFixedHeight(1);
    else setFixedWidth(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Same tint as DividerLine: the primary text colour at 12% opacity, so the line follows the
    // palette.
    p.fillRect(rect(), withOpacity(settingsColor(SettingsColor::primaryText, *this), 0.12));
  }
};

// Wraps `child` in a bare widget whose layout adds the margins; the sidebar uses it to inset its
// dividers from the edges.
QWidget* padded(QWidget* child, int left, int top, int right, int bottom) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(left, top, right, bottom);
  layout->addWidget(child);
  return box;
}

// "Reset to Defaults": red at 80%, its symbol first, the whole padded row clickable.
class ResetDefaultsButton final : public QAbstractButton {
 public:
  explicit ResetDefaultsButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
    setText(QString::fromUtf8(kResetSidebarButton));
    setFont(settingsFont(kResetPoints));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
  }
  [[nodiscard]] QSize sizeHint() const override {
    // One text line plus 16 points, matching the 8-point top and bottom inset in paintEvent; for
    // example, a 15-point line height gives a 31-point row.
    return {kSidebarWidth, QFontMetrics(font()).height() + 16};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red = withOpacity(settingsColor(SettingsColor::destructive, *this), 0.8);
    const QRectF inner = QRectF(rect()).adjusted(12, 8, -12, -8);
    // The symbol is a square sized from the font's point size and centred vertically; the text
    // starts 6 points after it.
    const double side = kResetPoints * kSymbolBoxPerPoint;
    paintSymbol(p, "arrow.counterclockwise", QRectF(inner.left(), inner.center().y() - side / 2, side, side), red);
    p.setPen(red);
    p.setFont(font());
    p.drawText(inner.adjusted(side + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  }
};

}  // namespace

void DetailArea::setView(QWidget* view) {
  // deleteLater defers destruction to the event loop, so the old view is not destroyed while still
  // on the call stack; a null `view` just clears the area.
  if (view_) {
    view_->hide();
    view_->deleteLater();
  }
  view_ = view;
  if (view_) {
    view_->setParent(this);
    place();
    view_->show();
  }
}

void DetailArea::resizeEvent(QResizeEvent*) { place(); }

void DetailArea::place() {
  if (!view_) return;
  // Start from the size hint, grow it to the minimum hint, then cap it at the area; for example,
  // area 600x400, hint 300x500, minimum 200x100 gives 300x400 before the policy check.
  const QSize hint = view_->sizeHint().expandedTo(view_->minimumSizeHint()).boundedTo(size());
  const QSizePolicy policy = view_->sizePolicy();
  // An expanding axis takes the whole area instead: in the example, a horizontally Expanding view
  // gets 600x400.
  const int w = policy.horizontalPolicy() & QSizePolicy::ExpandFlag ? width() : hint.width();
  const int h = policy.verticalPolicy() & QSizePolicy::ExpandFlag ? height() : hint.height();
  // Invalid hints can be negative, so both sides are clamped to zero.
  view_->setGeometry(0, 0, std::max(0, w), std::max(0, h));
}

ContentView::ContentView(SettingsServices services, SettingsTabFactory tabs, QWidget* parent)
    : QWidget(parent),
      services_(services),
      tabs_(std::move(tabs)),
      navigation_(std::make_unique<SettingsNavigation>(services.notifications, services.extensionManager,
                                                        services.model)) {
  setMinimumSize(kContentMinWidth, kContentMinHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* sidebar = new QWidget(this);
  sidebar->setFixedWidth(kSidebarWidth);
  // autoFillBackground makes the sidebar paint the Window colour set below behind its rows.
  sidebar->setAutoFillBackground(true);
  QPalette sidebarPalette = sidebar->palette();
  sidebarPalette.setColor(QPalette::Window, settingsColor(SettingsColor::windowBackground, *this));
  sidebar->setPalette(sidebarPalette);
  auto* column = new QVBoxLayout(sidebar);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(2);
  QLabel* title = plainLabel("cuewright", settingsFont(kTitlePoints, QFont::DemiBold), SettingsColor::primaryText);
  title->setContentsMargins(12, 18, 12, 10);
  column->addWidget(title);
  for (const SidebarEntry& entry : sidebarItems()) {
    // An entry without an item is a gap: its divider is recorded in rows_ but gets no slot in
    // buttons_.
    if (!entry.item) {
      QWidget* gap = padded(new SettingsDivider(Qt::Horizontal), 8, 4, 8, 4);
      column->addWidget(gap);
      rows_.push_back(gap);
      continue;
    }
    auto* button = new NavButton(*entry.item, sidebar);
    const NavItem item = *entry.item;
    // The item is captured by value, so each button selects its own tab.
    QObject::connect(button, &QAbstractButton::clicked, this, [this, item] { navigation_->select(item); });
    // buttons_ is indexed by the item's numeric value, which must be below kNavItemCount.
    buttons_[static_cast<std::size_t>(item)] = button;
    column->addWidget(button);
    rows_.push_back(button);
  }
  // The stretch pushes the divider and reset button to the bottom of the sidebar.
  column->addStretch(1);
  column->addWidget(padded(new SettingsDivider(Qt::Horizontal), 8, 0, 8, 0));
  reset_ = new ResetDefaultsButton(sidebar);
  QObject::connect(reset_, &QAbstractButton::clicked, this, [this] { navigation_->requestReset(); });
  column->addWidget(reset_);

  layout->addWidget(sidebar);
  layout->addWidget(new SettingsDivider(Qt::Vertical, this));
  detail_ = new DetailArea(this);
  detail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Stretch factor 1 gives the detail area all width beyond the sidebar and divider.
  layout->addWidget(detail_, 1);

  // Each selection recolours every row against the current install state, then builds the tab's
  // view anew.
  navigation_->selected().publisher().sink([this](const NavItem& tab) {
    refreshRows(tab, services_.extensionManager.isInstalled()());
    showTab(tab);
  }).store(tokens_);
  // An install change only re-evaluates the disabled rows; the shown tab stays.
  services_.extensionManager.isInstalled().changes().sink([this](const bool& installed) {
    refreshRows(navigation_->selected()(), installed);
  }).store(tokens_);
  navigation_->showResetConfirm().changes().sink([this](const bool& show) {
    // Only a change to true opens the dialog, and openResetDialog ignores it while one is already
    // open.
    if (show) openResetDialog();
  }).store(tokens_);
}

ContentView::~ContentView() {
  tokens_.clear();
  // dialog_ is a QPointer, which becomes null once WA_DeleteOnClose destroys the dialog, so only a
  // dialog still open is deleted here.
  if (dialog_) delete dialog_.data();
}

void ContentView::showTab(NavItem tab) {
  // The context hands each new view the services and the hidden_ stream, so a tab can react to the
  // window hiding.
  detail_->setView(tabs_.make(tab, SettingsTabContext{services_, hidden_.publisher()}));
}

void ContentView::refreshRows(NavItem selected, bool extensionInstalled) {
  for (NavButton* button : buttons_) button->setState(selected, navButtonIsDisabled(button->item(), extensionInstalled));
}

void ContentView::openResetDialog() {
  // dialog_ stays non-null while a confirmation exists, so repeated requests open no second
  // dialog.
  if (dialog_) return;
  auto* dialog = new QMessageBox(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setIcon(QMessageBox::Warning);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setWindowTitle(QString::fromUtf8(kResetDialogTitle));
  dialog->setText(QString::fromUtf8(kResetDialogTitle));
  dialog->setInformativeText(QString::fromUtf8(kResetDialogMessage));
  QPushButton* reset = dialog->addButton(QString::fromUtf8(kResetConfirmButton), QMessageBox::DestructiveRole);
  QPushButton* cancel = dialog->addButton(QString::fromUtf8(kResetCancelButton), QMessageBox::RejectRole);
  // Cancel is both default and escape button, so Return or Escape never resets.
  dialog->setDefaultButton(cancel);
  dialog->setEscapeButton(cancel);
  // Any close other than a click on the reset button, Escape included, counts as cancel.
  QObject::connect(dialog, &QMessageBox::finished, this, [this, dialog, reset](int) {
    if (dialog->clickedButton() == reset) navigation_->confirmReset();
    else navigation_->cancelReset();
  });
  dialog_ = dialog;
  // open() shows the dialog window-modally and returns at once; the answer arrives through
  // finished.
  dialog->open();
}

void ContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system; only a show that the application itself
  // triggers tells navigation the view appeared.
  if (!event->spontaneous()) navigation_->appeared();
}

void ContentView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Lowering the global flag lets shortcuts run again even if a key capture was in progress.
  isCapturingShortcut = false;
  // Tab views subscribed through their context learn that the window hid.
  hidden_.send(Unit{});
}

}  // namespace cw
