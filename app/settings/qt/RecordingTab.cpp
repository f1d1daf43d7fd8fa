/*
 * Builds the recording settings tab: a fixed header, then a body that is rebuilt whole from the
 * recording model, then a stretch. Changes to permission, cameras, microphones or frame rates
 * request one sync that runs `rebuild`. Changes to the folder, the last recording or the error
 * request another sync that runs `refreshFolder`. `rebuild` deletes the old body, clears every
 * cached widget pointer and picks the block by permission status. `refreshFolder` then fills in
 * the folder and last-recording lines. `MiddleElidedLabel` shows the folder path on one line,
 * shortened in the middle.
 */
#include "app/settings/qt/RecordingTab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/settings/RecordingTabLook.h"
#include "app/settings/qt/DividerLine.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/SymbolView.h"
#include "app/settings/qt/TabHeader.h"

namespace cw {
namespace {

// Two overloads, so that both `std::string` values and C-string constants convert; C strings are
// read as UTF-8.
QString recordingText(const std::string& text) { return QString::fromStdString(text); }
QString recordingText(const char* text) { return QString::fromUtf8(text); }

// Keeps each entry's tag and order and converts only its label.
std::vector<PickerItem> pickerItems(const std::vector<PickerEntry>& entries) {
  std::vector<PickerItem> items;
  for (const PickerEntry& e : entries) items.push_back({recordingText(e.label), e.tag});
  return items;
}

QPushButton* recordingButton(const char* title) {
  auto* button = new QPushButton(recordingText(title));
  button->setFont(settingsFont(12));
  return button;
}

}  // namespace

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QWidget(parent) {
  // The ignored horizontal policy lets layouts give the label less width than its text needs;
  // elision then fits the text to whatever width it gets.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void MiddleElidedLabel::setText(const QString& text) {
  text_ = text;
  // `updateGeometry` is called because `sizeHint` depends on the width of the text.
  updateGeometry();
  update();
}

QString MiddleElidedLabel::shownText() const {
  // Recomputed on every call against the current content width. For example, a path wider than the
  // row keeps its beginning and end, with an ellipsis in the middle.
  return QFontMetrics(font()).elidedText(text_, Qt::ElideMiddle, contentsRect().width());
}

QSize MiddleElidedLabel::sizeHint() const {
  const QFontMetrics m(font());
  const QMargins margins = contentsMargins();
  return {m.horizontalAdvance(text_) + margins.left() + margins.right(), m.height() + margins.top() + margins.bottom()};
}

// A zero minimum width lets the row shrink as far as it must, while the height stays one line of
// text.
QSize MiddleElidedLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

RecordingTab::RecordingTab(RecordingModel& model, RecordingFolderActions& folder, Scheduler& mainQueue,
                           QWidget* parent)
    : TabScrollView(new SettingsTabStack, parent),
      model_(model),
      folder_(folder),
      rebuild_(mainQueue, [this] { rebuild(); }),
      folderSync_(mainQueue, [this] { refreshFolder(); }) {
  stack().addView(new TabHeader(recordingText(kRecordingTabTitle), recordingText(kRecordingTabSubtitle)));
  // The first build runs while only the header is in the stack, so the body lands at index 1,
  // above the stretch added next. Every later rebuild inserts at that same index.
  rebuild();
  stack().stack().addStretch(1);
  // The block and the rows follow these; the pickers follow their own bindings.
  auto again = [this](const auto&) { rebuild_.request(); };
  model_.permissionStatus().changes().sink(again).store(tokens_);
  model_.cameras().changes().sink(again).store(tokens_);
  model_.microphones().changes().sink(again).store(tokens_);
  model_.availableFPS().changes().sink(again).store(tokens_);
  auto folderAgain = [this](const auto&) { folderSync_.request(); };
  model_.saveDirectoryDisplay().changes().sink(folderAgain).store(tokens_);
  model_.lastSavedURL().changes().sink(folderAgain).store(tokens_);
  model_.lastRecordingError().changes().sink(folderAgain).store(tokens_);
}

// Empties the subscription bag in the destructor body, so the subscriptions end before the tab's
// members are torn down.
RecordingTab::~RecordingTab() { tokens_.clear(); }

void RecordingTab::showEvent(QShowEvent* event) {
  TabScrollView::showEvent(event);
  // Each time the tab appears it asks the model to check access and refresh its devices. Any
  // resulting change to the watched values requests a rebuild.
  model_.requestPermissionAndRefresh();
}

void RecordingTab::rebuild() {
  // Deleting the body also deletes every widget inside it, which is why each cached pointer is
  // reset right below.
  if (body_) {
    stack().stack().removeWidget(body_);
    delete body_;
  }
  // Each pointer is reset so that the accessors return null for the parts the new block leaves
  // out, and so that `refreshFolder` can test `folderText_`.
  note_ = nullptr;
  banner_ = nullptr;
  sections_ = nullptr;
  camera_ = microphone_ = quality_ = frameRate_ = nullptr;
  folderText_ = nullptr;
  choose_ = open_ = reset_ = show_ = nullptr;
  lastText_ = nullptr;

  body_ = new QWidget;
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kTabStackSpacing);
  // The permission status alone decides between the note with sections, the denied banner, or the
  // sections by themselves.
  switch (recordingBlock(model_.permissionStatus()())) {
    case RecordingBlock::noteAndSections:
      note_ = plainLabel(recordingText(kRecordingAccessNote), settingsFont(12), SettingsColor::secondaryText);
      note_->setWordWrap(true);
      note_->setContentsMargins(0, 8, 0, 8);
      column->addWidget(note_);
      column->addWidget(sections_ = makeSections());
      break;
    case RecordingBlock::deniedBanner: {
      banner_ = new QWidget;
      auto* lines = new QVBoxLayout(banner_);
      lines->setContentsMargins(0, 8, 0, 8);
      lines->setSpacing(8);
      auto* title = new QHBoxLayout;
      const QColor red = settingsColor(SettingsColor::destructive, *this);
      title->addWidget(new SymbolView("exclamationmark.triangle", 13, red));
      QLabel* text = plainLabel(recordingText(kRecordingDeniedTitle), settingsFont(13), SettingsColor::primaryText);
      QPalette palette = text->palette();
      palette.setColor(QPalette::WindowText, red);
      text->setPalette(palette);
      title->addWidget(text);
      title->addStretch(1);
      lines->addLayout(title);
      QLabel* help = plainLabel(recordingText(kRecordingDeniedHelp), settingsFont(11), SettingsColor::secondaryText);
      help->setWordWrap(true);
      lines->addWidget(help);
      column->addWidget(banner_);
      break;
    }
    case RecordingBlock::sections: column->addWidget(sections_ = makeSections()); break;
  }
  stack().stack().insertWidget(1, body_);
  // The freshly built labels start empty, so the folder and last-recording lines are filled at
  // once.
  refreshFolder();
}

QWidget* RecordingTab::makeSections() {
  auto* sections = new QWidget;
  auto* column = new QVBoxLayout(sections);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kTabStackSpacing);

  auto* devices = new SettingsSection(QString("Devices"), false);
  // The real cameras decide both whether the camera row appears and which entries it offers.
  const std::vector<CaptureDevice> real = model_.realCameras();
  if (showsCameraRow(real)) {
    camera_ = new PickerRow("Camera", std::nullopt,
                            bindPublished<std::string>(model_.selectedCameraID(), [this](std::string v) { model_.setSelectedCameraID(std::move(v)); }),
                            pickerItems(deviceEntries(real)));
    devices->addRow(camera_);
    devices->addRow(new DividerLine(2));
  }
  if (showsMicrophoneRow(model_.microphones()())) {
    microphone_ = new PickerRow("Microphone", std::nullopt,
                                bindPublished<std::string>(model_.selectedMicID(), [this](std::string v) { model_.setSelectedMicID(std::move(v)); }),
                                pickerItems(deviceEntries(model_.microphones()())));
    devices->addRow(microphone_);
  }
  column->addWidget(devices);

  auto* quality = new SettingsSection(QString("Quality"), false);
  quality_ = new PickerRow("Quality", std::nullopt,
                           bindPublished<std::string>(model_.selectedQualityID(), [this](std::string v) { model_.setSelectedQualityID(std::move(v)); }),
                           pickerItems(qualityEntries()));
  quality->addRow(quality_);
  // When the model reports no frame rates, the divider and the row are both left out and
  // `frameRate_` stays null.
  const std::vector<PickerEntry> rates = frameRateEntries(model_.availableFPS()());
  if (!rates.empty()) {
    quality->addRow(new DividerLine(2));
    RecordingModel* model = &model_;
    // Maps the model's frames per second to picker tags and back. The getter turns the current
    // rate into an entry tag, or an empty string when `frameRateSelection` finds none. The setter
    // hands the chosen text and the current rate to `writeFrameRate`, which writes through
    // `setTargetFPS`. The subscription forwards each new rate, mapped the same way.
    Binding<std::string> rate{
        [model] { return frameRateSelection(model->targetFPS()()).value_or(""); },
        [model](std::string text) { writeFrameRate(text, model->targetFPS()(), [model](double v) { model->setTargetFPS(v); }); },
        [model](Sink<std::string> sink) {
          // Maps the delivered rate rather than reading `targetFPS` again.
          return model->targetFPS().changes().sink([sink](const double& fps) { sink(frameRateSelection(fps).value_or("")); });
        }};
    frameRate_ = new PickerRow("Frame Rate", std::nullopt, std::move(rate), pickerItems(rates));
    quality->addRow(frameRate_);
  }
  column->addWidget(quality);

  auto* save = new SettingsSection(QString("Save Location"), false);
  folderText_ = new MiddleElidedLabel;
  folderText_->setFont(settingsMonospacedFont(11));
  QPalette secondary = folderText_->palette();
  secondary.setColor(QPalette::WindowText, settingsColor(SettingsColor::secondaryText, *this));
  folderText_->setPalette(secondary);
  folderText_->setContentsMargins(0, 4, 0, 4);
  save->addRow(folderText_);
  auto* buttonsRow = new QWidget;
  auto* buttons = new QHBoxLayout(buttonsRow);
  buttons->setContentsMargins(0, 0, 0, 2);
  buttons->setSpacing(8);
  choose_ = recordingButton(kChooseFolderTitle);
  open_ = recordingButton(kOpenFolderTitle);
  reset_ = recordingButton(kResetFolderTitle);
  // Only the reset button's text takes the secondary colour; the choose and open buttons keep the
  // default.
  QPalette secondaryButton = reset_->palette();
  secondaryButton.setColor(QPalette::ButtonText, settingsColor(SettingsColor::secondaryText, *this));
  reset_->setPalette(secondaryButton);
  QObject::connect(choose_, &QPushButton::clicked, this, [this] { folder_.chooseSaveDirectory(false); });
  QObject::connect(open_, &QPushButton::clicked, this, [this] { folder_.openSaveDirectory(); });
  QObject::connect(reset_, &QPushButton::clicked, this, [this] { folder_.resetSaveDirectory(); });
  for (QPushButton* b : {choose_, open_, reset_}) buttons->addWidget(b);
  buttons->addStretch(1);
  save->addRow(buttonsRow);
  save->addRow(new DividerLine(2));
  auto* lastRow = new QWidget;
  auto* last = new QHBoxLayout(lastRow);
  last->setContentsMargins(0, 4, 0, 4);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  lines->addWidget(plainLabel(recordingText(kLastRecordingTitle), settingsFont(12), SettingsColor::primaryText));
  // Starts empty; `refreshFolder` sets its text and colour.
  lastText_ = plainLabel(QString(), settingsFont(11), SettingsColor::tertiaryText);
  lines->addWidget(lastText_);
  last->addLayout(lines);
  last->addStretch(1);
  show_ = recordingButton(kShowRecordingTitle);
  QObject::connect(show_, &QPushButton::clicked, this, [this] { folder_.revealLastRecording(); });
  last->addWidget(show_);
  save->addRow(lastRow);
  column->addWidget(save);
  return sections;
}

void RecordingTab::refreshFolder() {
  if (!folderText_) return;  // the banner alone
  folderText_->setText(recordingText(model_.saveDirectoryDisplay()()));
  // `lastRecordingLine` turns the last saved URL and the last error into one line and a kind. The
  // kind picks the colour: secondary for a file name, destructive for an error, tertiary for none.
  const LastRecordingLine line = lastRecordingLine(model_.lastSavedURL()(), model_.lastRecordingError()());
  lastText_->setText(recordingText(line.text));
  QPalette palette = lastText_->palette();
  switch (line.kind) {
    case LastRecordingKind::fileName:
      palette.setColor(QPalette::WindowText, settingsColor(SettingsColor::secondaryText, *this));
      break;
    case LastRecordingKind::error:
      palette.setColor(QPalette::WindowText, settingsColor(SettingsColor::destructive, *this));
      break;
    case LastRecordingKind::none:
      palette.setColor(QPalette::WindowText, settingsColor(SettingsColor::tertiaryText, *this));
      break;
  }
  lastText_->setPalette(palette);
  // The show button appears only when `showsRevealButton` accepts the last saved URL.
  show_->setVisible(showsRevealButton(model_.lastSavedURL()()));
}

}  // namespace cw
