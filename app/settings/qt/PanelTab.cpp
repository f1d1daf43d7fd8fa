/*
 * Builds the teleprompter-window settings tab as a scroll area of sections whose controls read and
 * write TeleprompterModel through bindings. The constructor first builds every row, then seeds
 * inputs_ with current values and runs each refresh once before subscribing to the model, the
 * recording model and the screen provider. Each change updates the cached value, then reruns the
 * refreshes it affects. refreshRows shows or hides rows from panelRows(inputs_), refreshDisplays
 * rebuilds the display menu, and refreshGeometry republishes the width and height slider
 * positions, which depend on the selected screen as well as the stored sizes. All subscriptions
 * live in tokens_, which the destructor clears.
 */
#include "app/settings/qt/PanelTab.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/PanelSliders.h"
#include "app/settings/qt/ColorRow.h"
#include "app/settings/qt/PickerRow.h"
#include "app/settings/qt/LabelDescription.h"
#include "app/settings/qt/RowDivider.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/SettingsTabStack.h"
#include "app/settings/qt/SymbolView.h"
#include "app/settings/qt/TabHeader.h"
#include "app/widgets/qt/WheelOnlyWithFocus.h"
#include "platform/ui/PanelWindow.h"

namespace cw {
namespace {

// The tab fits the window's smallest size (800 x 540) with every row it can show but the
// eyeline's: compact sections, lines and gaps.
constexpr int kSectionGap = 10;           // points between the tab's sections
constexpr int kBottomPadding = 8;         // points below the last section
constexpr int kSliderLinePadding = 4;     // points above and below a line of sliders
constexpr int kPlacementLinePadding = 4;  // points above and below the Display line

// Lays the rows side by side with stretch 1 each, so they share the line's width equally, padded
// above and below by kSliderLinePadding.
QWidget* sliderLine(const std::vector<QWidget*>& rows) {
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, kSliderLinePadding, 0, kSliderLinePadding);
  layout->setSpacing(16);
  for (QWidget* row : rows) layout->addWidget(row, 1);
  return line;
}

// Turns a fraction into a percent for the "%.0f%%" readouts it is passed with: 0.45 becomes 45 and
// shows as 45%.
double percent(double v) { return v * 100; }

}  // namespace

// displayID_ starts as the stored selection. screen() reads it, so it must be set before any
// refresh runs.
PanelTab::PanelTab(TeleprompterModel& model, RecordingModel& recordingModel, QWidget* parent)
    : QScrollArea(parent), model_(model), recordingModel_(recordingModel), displayID_(model.selectedDisplayID()()) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* stack = new SettingsTabStack;
  stack->stack().setSpacing(kSectionGap);
  stack->stack().setContentsMargins(kTabStackPadding, kTabStackPadding, kTabStackPadding, kBottomPadding);
  stack->addView(new TabHeader("Stage", "Size, opacity, and behavior of the teleprompter window."));
  // The setter lambdas capture this pointer to the model rather than the tab.
  TeleprompterModel* m = &model_;

  // Placement.
  auto* placement = new SettingsSection(std::nullopt, true);
  auto* line = new QWidget;
  auto* lineLayout = new QHBoxLayout(line);
  lineLayout->setContentsMargins(0, kPlacementLinePadding, 0, kPlacementLinePadding);
  lineLayout->setSpacing(32);
  notchBox_ = new QWidget;
  auto* notchLayout = new QHBoxLayout(notchBox_);
  notchLayout->setContentsMargins(0, 0, 0, 0);
  notchLayout->setSpacing(8);
  notchLayout->addWidget(plainLabel("Enable Notch", settingsFont(13), SettingsColor::primaryText));
  notchSwitch_ = new SwitchToggle;
  // The switch is seeded before the toggled connection exists, so this first setChecked writes
  // nothing back to the model.
  notchSwitch_->setChecked(model_.notchMode()());
  QObject::connect(notchSwitch_, &QAbstractButton::toggled, this, [m](bool on) { m->setNotchMode(on); });
  notchLayout->addWidget(notchSwitch_);
  lineLayout->addWidget(notchBox_);
  auto* displayBox = new QWidget;
  auto* displayLayout = new QHBoxLayout(displayBox);
  displayLayout->setContentsMargins(0, 0, 0, 0);
  displayLayout->setSpacing(8);
  displayLayout->addWidget(plainLabel("Display", settingsFont(13), SettingsColor::primaryText));
  display_ = new QComboBox;
  display_->setMaximumWidth(kPickerMaxWidth);
  wheelOnlyWithFocus(*display_);
  // activated fires only on a user's choice, not on the setCurrentIndex calls in refreshDisplays.
  // The bounds check drops -1 and any index past displayIDs_, which maps menu positions to display
  // IDs.
  QObject::connect(display_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < displayIDs_.size()) model_.setSelectedDisplayID(displayIDs_[index]);
  });
  displayLayout->addWidget(display_);
  lineLayout->addWidget(displayBox);
  lineLayout->addStretch(1);
  placement->addRow(line);
  stack->addView(placement);

  // Eyeline.
  auto* eyeline = new SettingsSection(std::nullopt, true);
  eyeline->addRow(new ToggleRow("Eyeline camera",
                                QString("Show the camera feed behind the teleprompter so you can see yourself while reading."),
                                std::nullopt, QColor(),
                                bindPublished(model_.eyelineEnabled(), [m](bool on) { m->setEyelineEnabled(on); })));
  // refreshRows hides and shows this block as one unit through rows_.eyelineSliders.
  eyelineSliders_ = new QWidget;
  auto* extras = new QVBoxLayout(eyelineSliders_);
  extras->setContentsMargins(0, 0, 0, 0);
  extras->setSpacing(0);
  extras->addWidget(new RowDivider(2));
  auto* cameraOpacity = new CompactSliderRow(
      "Camera opacity", bindPublished(model_.eyelineCameraOpacity(), [m](double v) { m->setEyelineCameraOpacity(v); }),
      0.1, 1, "%.0f%%", percent);
  // Fade Size is converted both ways. fadeSizeSlider maps the stored top fade size to the slider,
  // topFadeSizeFor maps it back, and watched changes pass through the same mapping.
  auto* fadeSize = new CompactSliderRow(
      "Fade Size",
      Binding<double>{[m] { return fadeSizeSlider(m->topFadeSize()()); },
                      [m](double v) { m->setTopFadeSize(topFadeSizeFor(v)); },
                      [m](Sink<double> s) { return m->topFadeSize().changes().map(fadeSizeSlider).sink(std::move(s)); }},
      0, 100, "%.0f%%");
  auto* fadeOpacity = new CompactSliderRow(
      "Fade Opacity", bindPublished(model_.topFadeOpacity(), [m](double v) { m->setTopFadeOpacity(v); }), 0, 1,
      "%.0f%%", percent);
  // Kept in sliders_ so slider() can find them by title.
  sliders_.insert(sliders_.end(), {cameraOpacity, fadeSize, fadeOpacity});
  extras->addWidget(sliderLine({cameraOpacity, fadeSize, fadeOpacity}));
  // refreshRows shows this only when rows_.cameraDenied is set.
  warning_ = new QWidget;
  auto* warningLayout = new QHBoxLayout(warning_);
  warningLayout->setContentsMargins(0, 4, 0, 4);
  warningLayout->setSpacing(6);
  warningLayout->addWidget(new SymbolView("exclamationmark.triangle.fill", 11, settingsColor(SettingsColor::caution, *this)));
  auto* warningText = plainLabel(QString::fromUtf8(kEyelineCameraDeniedWarning), settingsFont(11),
                                 SettingsColor::secondaryText);
  warningText->setWordWrap(true);
  warningLayout->addWidget(warningText, 1);
  extras->addWidget(warning_);
  eyeline->addRow(eyelineSliders_);
  stack->addView(eyeline);

  // Appearance.
  auto* appearance = new SettingsSection(QString("Appearance"), true);
  auto* width = new CompactSliderRow(
      "Width",
      Binding<double>{[this] {
                        // Without a screen for displayID_ the slider reads 0. The position depends
                        // on the screen's frame width and on the width geometryFor gives for that
                        // screen, not only on the stored width.
                        auto s = screen();
                        return s ? widthSlider(model_.notchPanelWidth()(), s->frame.width, model_.geometryFor(s).width) : 0.0;
                      },
                      [this](double v) {
                        // A drag while no screen matches displayID_ writes nothing to the model.
                        if (auto s = screen())
                          model_.setNotchPanelWidth(panelWidthFor(v, s->frame.width, model_.geometryFor(s).width));
                      },
                      [this](Sink<double> sink) {
                        // Merged with widthShown_ so that refreshGeometry can move the slider when
                        // the display or the screens change while the stored width stays the same.
                        return model_.notchPanelWidth()
                            .changes()
                            .map([this](const double& w) {
                              auto s = screen();
                              return s ? widthSlider(w, s->frame.width, model_.geometryFor(s).width) : 0.0;
                            })
                            .mergeWith(widthShown_.publisher())
                            .sink(std::move(sink));
                      }},
      0, kWidthSliderMax, "%.0f%%");
  auto* height = new CompactSliderRow(
      "Height",
      Binding<double>{[this] {
                        auto s = screen();
                        return s ? heightSlider(model_.notchPanelHeight()(), s->frame.height) : 0.0;
                      },
                      [this](double v) {
                        // Height follows the same rules as Width, but against the screen frame's
                        // height only.
                        if (auto s = screen()) model_.setNotchPanelHeight(panelHeightFor(v, s->frame.height));
                      },
                      [this](Sink<double> sink) {
                        // heightShown_ does for Height what widthShown_ does for Width.
                        return model_.notchPanelHeight()
                            .changes()
                            .map([this](const double& h) {
                              auto s = screen();
                              return s ? heightSlider(h, s->frame.height) : 0.0;
                            })
                            .mergeWith(heightShown_.publisher())
                            .sink(std::move(sink));
                      }},
      0, kHeightSliderMax, "%.0f%%");
  auto* panelColor = new ColorRow("Panel color", std::nullopt, false,
                                  bindPublished(model_.panelColor(), [m](RGBAColor c) { m->setPanelColor(c); }));
  appearance->addRow(sliderLine({width, height, panelColor}));
  appearance->addRow(new RowDivider(2));
  auto* opacity = new CompactSliderRow("Opacity", bindPublished(model_.opacity(), [m](double v) { m->setOpacity(v); }),
                                       0, 1, "%.0f%%", percent);
  // Stored as bottomFadeStart and shown through scriptFadeSlider. scriptFadeShown is passed where
  // the other rows pass percent.
  auto* scriptFade = new CompactSliderRow(
      "Script Fade",
      Binding<double>{[m] { return scriptFadeSlider(m->bottomFadeStart()()); },
                      [m](double v) { m->setBottomFadeStart(bottomFadeStartFor(v)); },
                      [m](Sink<double> s) { return m->bottomFadeStart().changes().map(scriptFadeSlider).sink(std::move(s)); }},
      0.1, 0.95, "%.0f%%", scriptFadeShown);
  sliders_.insert(sliders_.end(), {width, height, opacity, scriptFade});
  appearance->addRow(sliderLine({opacity, scriptFade}));
  appearance->addRow(new RowDivider(2));
  appearance->addRow(new SliderRow("Side Padding", std::nullopt,
                                   bindPublished(model_.sidePadding(), [m](double v) { m->setSidePadding(v); }),
                                   kSidePaddingMin, kSidePaddingMax, "%.0f px"));
  stack->addView(appearance);

  // Behaviour.
  auto* behaviour = new SettingsSection(std::nullopt, true);
  // A wrapper holds the toggle and its divider, so refreshRows hides both together.
  clickThrough_ = new QWidget;
  auto* clickLayout = new QVBoxLayout(clickThrough_);
  clickLayout->setContentsMargins(0, 0, 0, 0);
  clickLayout->setSpacing(0);
  clickLayout->addWidget(new ToggleRow("Click-through", QString("Allow clicks to pass through the panel."), std::nullopt,
                                       QColor(), bindPublished(model_.clickThrough(), [m](bool on) { m->setClickThrough(on); })));
  clickLayout->addWidget(new RowDivider(2));
  behaviour->addRow(clickThrough_);
  hideFromCapture_ = new ToggleRow("Hide from screen recording",
                                   QString("Invisible in recordings, screenshots, and screen sharing."), std::nullopt,
                                   QColor(), bindPublished(model_.hideFromCapture(), [m](bool on) { m->setHideFromCapture(on); }));
  behaviour->addRow(hideFromCapture_);
  // The setting is kept and stored, but X11 and Wayland cannot keep a window out of captures.
  unsupported_ = plainLabel(kHideFromCaptureUnsupported, settingsFont(11), SettingsColor::warning);
  unsupported_->setContentsMargins(0, 0, 0, 8);
  // The note shows only when PanelWindow reports that hiding from capture is unavailable; the
  // toggle stays either way.
  unsupported_->setVisible(!PanelWindow::supportsHideFromCapture());
  behaviour->addRow(unsupported_);
  stack->addView(behaviour);
  // The trailing stretch keeps the sections packed at the top when the tab is taller than its
  // content.
  stack->stack().addStretch(1);
  setWidget(stack);

  // inputs_ is seeded before the first refreshRows, which fills in only the housing flag itself.
  inputs_.notchMode = model_.notchMode()();
  inputs_.eyeline = model_.eyelineEnabled()();
  inputs_.permission = recordingModel_.permissionStatus()();
  refreshDisplays();
  refreshRows();

  model_.notchMode().changes().sink([this](const bool& on) {
    inputs_.notchMode = on;
    // toggled is blocked while the switch is synced, so a change from the model is not written
    // back to the model.
    const QSignalBlocker block(notchSwitch_);
    notchSwitch_->setChecked(on);
    refreshRows();
  }).store(tokens_);
  model_.eyelineEnabled().changes().sink([this](const bool& on) {
    inputs_.eyeline = on;
    refreshRows();
  }).store(tokens_);
  recordingModel_.permissionStatus().changes().sink([this](const RecordingModel::PermissionStatus& p) {
    inputs_.permission = p;
    refreshRows();
  }).store(tokens_);
  // displayID_ is updated first because screen(), which all three refreshes use, reads it.
  model_.selectedDisplayID().changes().sink([this](const std::uint32_t& id) {
    displayID_ = id;
    refreshDisplays();
    refreshGeometry();
    refreshRows();
  }).store(tokens_);
  // Screens connected, removed or rearranged while the tab is open.
  model_.screenProvider().screensChanged().sink([this](const Unit&) {
    // A screen change can add or remove the selected display or change its size, so the menu, the
    // slider positions and the housing-dependent rows are all recomputed.
    refreshDisplays();
    refreshGeometry();
    refreshRows();
  }).store(tokens_);
}

// Cancels every subscription in the destructor body, before any member or child widget is
// destroyed, so no sink runs on a tab being torn down.
PanelTab::~PanelTab() { tokens_.clear(); }

// A linear search by the title label's text, where the first match wins. An unknown title falls
// back to the first slider registered, Camera opacity.
CompactSliderRow& PanelTab::slider(const QString& title) const {
  for (CompactSliderRow* row : sliders_)
    if (row->titleLabel().text() == title) return *row;
  return *sliders_.front();
}

void PanelTab::refreshRows() {
  auto s = screen();
  // housing is true only for a known screen with a positive top inset. With no screen, the rows
  // are computed as if there were no housing.
  inputs_.housing = s && s->topInset > 0;
  rows_ = panelRows(inputs_);
  notchBox_->setVisible(rows_.enableNotch);
  eyelineSliders_->setVisible(rows_.eyelineSliders);
  warning_->setVisible(rows_.cameraDenied);
  clickThrough_->setVisible(rows_.clickThrough);
}

// Rebuilds the menu from scratch with signals blocked, keeping displayIDs_ parallel to the items
// so that index i selects displayIDs_[i].
void PanelTab::refreshDisplays() {
  const std::vector<DisplayChoice> choices = displayChoices(model_.screenProvider().screens());
  const QSignalBlocker block(display_);
  display_->clear();
  displayIDs_.clear();
  int selected = -1;
  for (const DisplayChoice& c : choices) {
    // The first entry whose ID matches is selected. For example, with IDs {5, 7} and displayID_ 7,
    // selected becomes 1.
    if (selected < 0 && c.displayID == displayID_) selected = display_->count();
    display_->addItem(QString::fromStdString(c.label));
    displayIDs_.push_back(c.displayID);
  }
  // A stored display that is not connected leaves the menu without a selection.
  display_->setCurrentIndex(selected);
}

void PanelTab::refreshGeometry() {
  auto s = screen();
  // Pushes positions computed from the stored sizes and the current screen into the slider
  // watches, or 0 when the selected display has no screen.
  widthShown_.send(s ? widthSlider(model_.notchPanelWidth()(), s->frame.width, model_.geometryFor(s).width) : 0.0);
  heightShown_.send(s ? heightSlider(model_.notchPanelHeight()(), s->frame.height) : 0.0);
}

}  // namespace cw
