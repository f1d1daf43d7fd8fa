/*
 * Builds the virtual camera tab: a status row, a content block chosen from the extension's state,
 * and an install video section with a placeholder. Each change to the extension status, the
 * approval flag, the camera-extension flag, the cameras or the installed flag requests a rebuild
 * through rebuild_. rebuild recomputes the status dot and text, deletes the old content widget,
 * nulls every pointer into it, and builds a new one for the case virtualCamContent picks. steps_
 * is told when the tab appears and disappears and, while it is shown, when the installed flag
 * changes. syncVideo decides whether the player or the placeholder shows, and whether the video
 * section shows at all.
 */
#include "app/settings/qt/VirtualCamTab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/capture/virtualcamera/LoopbackCameraDevice.h"
#include "app/settings/RecordingTabLook.h"
#include "app/settings/qt/DividerLine.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/TabHeader.h"

namespace cw {
namespace {

QString virtualCamText(const char* text) { return QString::fromUtf8(text); }

QPushButton* virtualCamButton(const char* title) {
  auto* button = new QPushButton(virtualCamText(title));
  button->setFont(settingsFont(12));
  return button;
}

// Only ButtonText changes; the rest of the button's palette is kept.
void setButtonTextColor(QPushButton& button, const QColor& color) {
  QPalette palette = button.palette();
  palette.setColor(QPalette::ButtonText, color);
  button.setPalette(palette);
}

QLabel* wrappedLabel(const char* text, const QFont& font, SettingsColor role) {
  QLabel* label = plainLabel(virtualCamText(text), font, role);
  label->setWordWrap(true);
  return label;
}

// Our own text with its backquoted parts in the monospaced face; every part is escaped.
QLabel* codeStyledLabel(const char* text, const QFont& font, SettingsColor role) {
  QString html;
  const QString mono = settingsMonospacedFont(11).family().toHtmlEscaped();
  for (const TextSpan& span : codeSpans(text)) {
    const QString part = QString::fromStdString(span.text).toHtmlEscaped();
    html += span.code ? "<span style=\"font-family:'" + mono + "'\">" + part + "</span>" : part;
  }
  QLabel* label = plainLabel(QString(), font, role);
  // Set explicitly, so the label never guesses the format from the text.
  label->setTextFormat(Qt::RichText);
  label->setText(html);
  label->setWordWrap(true);
  return label;
}

// A step's title, its help and its commands: one a line in the monospaced face, selectable so
// that they can be copied into a terminal.
template <std::size_t N>
QWidget* stepsBlock(const char* title, const char* help, const std::array<const char*, N>& commands,
                    const QMargins& margins) {
  // N is deduced from the command array, so each step list keeps its own length; an empty array
  // leaves only the title and the help.
  auto* block = new QWidget;
  auto* steps = new QVBoxLayout(block);
  steps->setContentsMargins(margins);
  steps->setSpacing(8);
  steps->addWidget(wrappedLabel(title, settingsFont(12, QFont::Medium), SettingsColor::primaryText));
  auto* helpLines = new QVBoxLayout;
  helpLines->setSpacing(3);
  helpLines->addWidget(wrappedLabel(help, settingsFont(11), SettingsColor::secondaryText));
  for (const char* command : commands) {
    QLabel* line = plainLabel(virtualCamText(command), settingsMonospacedFont(11), SettingsColor::secondaryText);
    // Selectable, so a command can be copied straight into a terminal.
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The 8-point left margin indents the commands under the help text.
    line->setContentsMargins(8, 0, 0, 0);
    helpLines->addWidget(line);
  }
  steps->addLayout(helpLines);
  return block;
}

// The placeholder's rounded box in the background of content controls: light against the
// section in a light theme (the button role here is the section's own colour).
class PlaceholderBox final : public QWidget {
 public:
  PlaceholderBox() = default;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(settingsColor(SettingsColor::textBackground, *this));
    // The corner radius is shared with the install video.
    p.drawRoundedRect(QRectF(rect()), kInstallVideoCornerRadius, kInstallVideoCornerRadius);
  }
};

}  // namespace

// An empty loopbackCameraExists falls back to cw::loopbackCameraExists, so callers can replace the
// check while the default still works.
VirtualCamTab::VirtualCamTab(ExtensionManager& extensions, RecordingModel& recording, Scheduler& mainQueue,
                             const ResourceLocator& resources, InstallVideo::MakePlayer makePlayer, QWidget* parent,
                             std::function<bool()> loopbackCameraExists)
    : TabScrollView(new SettingsTabStack, parent),
      extensions_(extensions),
      recording_(recording),
      loopbackCameraExists_(loopbackCameraExists ? std::move(loopbackCameraExists) : [] { return cw::loopbackCameraExists(); }),
      video_(resources, std::move(makePlayer)),
      steps_(*this),
      rebuild_(mainQueue, [this] { rebuild(); }) {
  SettingsTabStack& tab = stack();
  tab.addView(new TabHeader(virtualCamText(kVirtualCamTabTitle), virtualCamText(kVirtualCamTabSubtitle)));

  mainSection_ = new SettingsSection(std::nullopt, false);
  auto* statusRow = new QWidget;
  auto* status = new QHBoxLayout(statusRow);
  status->setContentsMargins(0, 6, 0, 6);
  status->addWidget(plainLabel(virtualCamText(kVirtualCamStatusTitle), settingsFont(13), SettingsColor::primaryText));
  status->addStretch(1);
  auto* statusValue = new QHBoxLayout;
  statusValue->setSpacing(6);
  dot_ = new StatusDot(QColor());
  statusValue->addWidget(dot_);
  statusText_ = plainLabel(QString(), settingsFont(12), SettingsColor::secondaryText);
  statusValue->addWidget(statusText_);
  status->addLayout(statusValue);
  mainSection_->addRow(statusRow);
  mainSection_->addRow(new DividerLine(2));
  tab.addView(mainSection_);

  videoSection_ = new SettingsSection(std::nullopt, false);
  videoView_ = new NoControlsVideoPlayer;
  videoSection_->addRow(videoView_);
  placeholder_ = makePlaceholder();
  videoSection_->addRow(placeholder_);
  tab.addView(videoSection_);
  tab.stack().addStretch(1);

  // The first build runs directly, so the tab has content before any change arrives.
  rebuild();
  // The block follows these one turn later (a value is delivered before it is stored).
  auto again = [this](const auto&) { rebuild_.request(); };
  extensions_.extensionStatus().changes().sink(again).store(tokens_);
  extensions_.needsApproval().changes().sink(again).store(tokens_);
  extensions_.needsCameraExtensionEnabled().changes().sink(again).store(tokens_);
  recording_.cameras().changes().sink(again).store(tokens_);
  // While the tab is hidden, a change of the installed flag only requests a rebuild; steps_ hears
  // of it only while the tab is shown.
  extensions_.isInstalled().changes().sink([this](const bool& installed) {
    if (shown_) steps_.installedChanged(installed);
    rebuild_.request();
  }).store(tokens_);
}

VirtualCamTab::~VirtualCamTab() {
  // The sinks capture this, so they are cleared before anything else is torn down.
  tokens_.clear();
  // videoView_ is a child widget, deleted by the base destructor after members such as video_ are
  // gone, so the player is detached from the view here first.
  videoView_->setPlayer(nullptr);
}

// A window minimised and restored is not the tab shown again: only the window's own showing
// and hiding count (as for the window's content).
void VirtualCamTab::showEvent(QShowEvent* event) {
  TabScrollView::showEvent(event);
  // The base handler still runs for spontaneous events; only the tab's own shown state and steps_
  // ignore them.
  if (event->spontaneous()) return;
  shown_ = true;
  steps_.appear();
}

void VirtualCamTab::hideEvent(QHideEvent* event) {
  TabScrollView::hideEvent(event);
  // Same rule as showEvent, so minimising the window does not report the tab as gone.
  if (event->spontaneous()) return;
  shown_ = false;
  steps_.disappear();
}

// syncVideo right after start and stop hands the view the player's current state.
void VirtualCamTab::startInstallVideo() {
  video_.start();
  syncVideo();
}

void VirtualCamTab::stopInstallVideo() {
  video_.stop();
  syncVideo();
}

void VirtualCamTab::syncVideo() {
  // player() can be null; then the placeholder shows in the view's place.
  VideoPlayer* player = video_.player();
  videoView_->setPlayer(player);
  videoView_->setVisible(player != nullptr);
  placeholder_->setVisible(player == nullptr);
  // The section's visibility depends only on the installed flag, whether or not a player exists.
  videoSection_->setVisible(showsInstallVideo(extensions_.isInstalled()()));
}

void VirtualCamTab::rebuild() {
  const bool installed = extensions_.isInstalled()();
  dot_->setColor(settingsColor(virtualCamDot(installed) == VirtualCamDot::green ? SettingsColor::success
                                                                                : SettingsColor::warning,
                               *this));
  // The loopback check runs again on every rebuild; makeContent reuses its result to decide on the
  // video programs steps.
  loopbackDevice_ = loopbackCameraExists_();
  statusText_->setText(QString::fromUtf8(shownExtensionStatus(extensions_.extensionStatus()(), loopbackDevice_)));

  // Deleting the old block also deletes every control inside it, so the next lines null each
  // pointer into it; makeContent then sets only the ones the new block has.
  if (contentView_) {
    mainSection_->rows().removeWidget(contentView_);
    delete contentView_;
  }
  sourceCamera_ = nullptr;
  install_ = reinstall_ = uninstall_ = checkAgain_ = nullptr;
  applicationsNote_ = loopbackReadersNote_ = nullptr;
  approvalSteps_ = uninstallSteps_ = videoProgramsSteps_ = nullptr;
  // content_ stays fixed until the next rebuild and picks both the switch case and whether the
  // source camera picker and the loopback note show.
  content_ = virtualCamContent(installed, extensions_.extensionStatus()(), extensions_.needsApproval()(),
                               extensions_.needsCameraExtensionEnabled()());
  contentView_ = makeContent();
  mainSection_->addRow(contentView_);
  syncVideo();
}

QWidget* VirtualCamTab::makeContent() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  if (showsSourceCamera(content_)) {
    std::vector<PickerItem> items;
    // Only real cameras are offered as the source.
    for (const PickerEntry& e : deviceEntries(recording_.realCameras()))
      items.push_back({QString::fromStdString(e.label), e.tag});
    sourceCamera_ = new PickerRow(
        virtualCamText(kSourceCameraTitle), std::nullopt,
        bindPublished<std::string>(recording_.selectedCameraID(),
                                   [this](std::string id) { recording_.setSelectedCameraID(std::move(id)); }),
        std::move(items));
    sourceCamera_->layout()->setContentsMargins(0, 4, 0, 4);
    column->addWidget(sourceCamera_);
    column->addWidget(new DividerLine(2));
  }

  switch (content_) {
    case VirtualCamContent::uninstallSteps: {
      uninstallSteps_ = stepsBlock(kUninstallStepsTitle, kUninstallStepsHelp, kUninstallStepsCommands, {0, 4, 0, 4});
      column->addWidget(uninstallSteps_);
      break;
    }
    case VirtualCamContent::reinstallAndUninstall: {
      auto* buttonsRow = new QWidget;
      auto* buttons = new QHBoxLayout(buttonsRow);
      buttons->setContentsMargins(0, 4, 0, 4);
      buttons->setSpacing(12);
      reinstall_ = virtualCamButton(kReinstallExtensionTitle);
      uninstall_ = virtualCamButton(kUninstallExtensionTitle);
      setButtonTextColor(*uninstall_, withOpacity(settingsColor(SettingsColor::destructive, *this), 0.8));
      QObject::connect(reinstall_, &QPushButton::clicked, this, [this] { extensions_.activate(); });
      QObject::connect(uninstall_, &QPushButton::clicked, this, [this] { extensions_.deactivate(); });
      buttons->addWidget(reinstall_);
      buttons->addWidget(uninstall_);
      buttons->addStretch(1);
      column->addWidget(buttonsRow);
      // The video programs steps depend on the extension status and on loopbackDevice_ as measured
      // by this rebuild.
      if (showsVideoProgramsSteps(extensions_.extensionStatus()(), loopbackDevice_)) {
        column->addWidget(new DividerLine(2));
        videoProgramsSteps_ = stepsBlock(kVideoProgramsStepsTitle, kVideoProgramsStepsHelp,
                                         kVideoProgramsStepsCommands, {0, 4, 0, 4});
        column->addWidget(videoProgramsSteps_);
      }
      break;
    }
    // The three cases share one margined block: approval shows steps with a Check Again button,
    // and the other two show the install button, with a note for installWithNote.
    case VirtualCamContent::approvalSteps:
    case VirtualCamContent::installWithNote:
    case VirtualCamContent::install: {
      auto* missing = new QWidget;
      auto* block = new QVBoxLayout(missing);
      block->setContentsMargins(0, 4, 0, 4);
      block->setSpacing(10);
      if (content_ == VirtualCamContent::approvalSteps) {
        approvalSteps_ = stepsBlock(kApprovalStepsTitle, kApprovalStepsHelp, kApprovalStepsCommands, {0, 2, 0, 2});
        // stepsBlock always gives its block a QVBoxLayout, which makes this cast hold; the Check
        // Again row goes below the commands.
        auto* steps = static_cast<QVBoxLayout*>(approvalSteps_->layout());
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        checkAgain_ = virtualCamButton(kCheckAgainTitle);
        setButtonTextColor(*checkAgain_, settingsColor(SettingsColor::secondaryText, *this));
        QObject::connect(checkAgain_, &QPushButton::clicked, this, [this] { checkAgain(); });
        buttons->addWidget(checkAgain_);
        buttons->addStretch(1);
        steps->addLayout(buttons);
        block->addWidget(approvalSteps_);
      } else {
        install_ = virtualCamButton(kInstallExtensionTitle);
        QObject::connect(install_, &QPushButton::clicked, this, [this] { extensions_.activate(); });
        // Left-aligned, so the button keeps its own width instead of spanning the row.
        block->addWidget(install_, 0, Qt::AlignLeft);
        if (content_ == VirtualCamContent::installWithNote) {
          applicationsNote_ = wrappedLabel(kMoveToApplicationsNote, settingsFont(11), SettingsColor::tertiaryText);
          block->addWidget(applicationsNote_);
        }
      }
      column->addWidget(missing);
      break;
    }
  }
  // Added after the switch, so whenever the source camera picker shows, this note comes last in
  // the block.
  if (showsSourceCamera(content_)) {
    loopbackReadersNote_ = wrappedLabel(kLoopbackReadersNote, settingsFont(11), SettingsColor::tertiaryText);
    loopbackReadersNote_->setContentsMargins(0, 4, 0, 4);
    column->addWidget(loopbackReadersNote_);
  }
  return content;
}

QWidget* VirtualCamTab::makePlaceholder() {
  // Two code-styled lines on the rounded box; syncVideo shows it whenever there is no player.
  auto* box = new PlaceholderBox;
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(12, 12, 12, 12);
  lines->setSpacing(6);
  lines->addWidget(codeStyledLabel(kInstallVideoMissingTitle, settingsFont(12, QFont::Medium), SettingsColor::primaryText));
  lines->addWidget(codeStyledLabel(kInstallVideoMissingHelp, settingsFont(11), SettingsColor::secondaryText));
  return box;
}

}  // namespace cw
