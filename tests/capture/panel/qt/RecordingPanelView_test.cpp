/*
 * Drives a `RecordingPanelView` built over a `PanelRig`'s recording, model, extension and
 * enhancement objects, its main queue and notification centre, checking the toolbar, record
 * button, time text, outline and enhancement section against those objects. Each test changes the
 * rig or clicks a widget, then calls `fit()`: the view sees model changes only after the rig
 * settles, and its height follows `recordingPanelViewHeight`. Notifications the view posts are
 * recorded in order in `posted`. Hover is simulated with events sent straight to widgets, or with
 * real window events once the view is shown. `TearDown` requires every pushed cursor to be popped
 * again.
 */
#include "app/capture/panel/qt/RecordingPanelView.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
#include <QWindow>

#include "app/capture/panel/qt/CompactSlider.h"
#include "app/capture/panel/qt/EnhancementSection.h"
#include "app/capture/panel/qt/PresetPopUp.h"
#include "app/capture/panel/qt/RecordButton.h"
#include "app/widgets/qt/CtrlButton.h"
#include "app/widgets/qt/SwitchToggle.h"
#include "platform/ui/PaintedButton.h"
#include "tests/panels/qt/detail/PanelRig.h"
#include "tests/ui/detail/QtTestSupport.h"
#include "tests/ui/detail/WheelEvents.h"

namespace cw::test {
namespace {

using Kind = RecordingToolbarItemKind;

// Sends the enter event straight to the widget rather than through a window, so hover handling
// runs even when the view is not shown; all three positions are the point (1, 1).
void enter(QWidget& w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(&w, &e);
}
// Pairs with `enter`: a hover that pushed a cursor must get this leave, or the cursor depth check
// in `TearDown` fails.
void leave(QWidget& w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &e);
}
// The event's own button is always the left one, while `buttons` is the held state after it, so a
// release passes `Qt::NoButton`; the global position comes from `mapToGlobal`.
void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

class RecordingPanelViewTest : public ::testing::Test {
 protected:
  PanelRig rig;
  int folderOpens = 0;
  std::vector<std::pair<std::string, std::string>> posted;  // name, object ("-" for none)
  // Holds what `addObserver` returns for the two observers registered in `SetUp`.
  CancellableBag tokens;
  // Kept in a `unique_ptr` so a test can destroy the view while the rig lives on, as the
  // record-button test does to drop a pending step.
  std::unique_ptr<RecordingPanelView> view;

  void SetUp() override {
    // The observers are registered before the view exists, so any notification it posts, even
    // while being built, lands in `posted`.
    for (const char* name : {"showCueWrightSettings", "navigateToTab"})
      tokens.push_back(rig.center.addObserver(name, [this](const Notification& n) {
        // A notification without a string object gives null here and is recorded as "-".
        const auto* object = n.objectAs<std::string>();
        posted.emplace_back(n.name, object ? *object : "-");
      }));
    // The folder action only counts calls, so a test can check one click gives one open.
    view = std::make_unique<RecordingPanelView>(
        RecordingPanelServices{*rig.recording, *rig.model, *rig.extensions, *rig.enhancement, rig.main, rig.center,
                               [this] { ++folderOpens; }},
        FlaredPanelShape{12});
    fit();
  }
  // Every `enter` that pushed a cursor needs its matching `leave`, or the stack depth stays above
  // zero here.
  void TearDown() override { EXPECT_EQ(CursorStack::application().depth(), 0u) << "a pushed cursor was left"; }

  // The model's changes reach the view one turn later; the host sizes it by the height rule
  // and, shown, the resize places the items again.
  void fit() {
    // Settling first lets `view->state()` reflect the model before the height is computed from it;
    // in these tests the rule gives 36 collapsed and 206 expanded.
    rig.settle();
    view->resize(248, static_cast<int>(recordingPanelViewHeight(view->state())));
    // The width stays 248 in every test; `sync` then places the items for the new state.
    view->sync();
  }
  EnhancementSection& section() const { return view->enhancementSection(); }
  CompactSlider& slider(std::size_t i) const { return section().slider(i); }
  // The widget each toolbar item is drawn by; none for bars and the time text.
  QWidget* widgetOf(Kind kind) const {
    // Each case returns, so the final `nullptr` is reached only for a value outside the listed
    // kinds.
    switch (kind) {
      case Kind::expand: return &view->expandButton();
      case Kind::eyeline: return &view->eyelineButton();
      case Kind::virtualCamera: return &view->virtualCameraButton();
      case Kind::record: return &view->recordButton();
      case Kind::folder: return &view->folderButton();
      case Kind::bar:
      case Kind::time: return nullptr;
    }
    return nullptr;
  }
};

TEST_F(RecordingPanelViewTest, TheToolbarShowsItsItemsInPlaceWithTheirTooltips) {
  struct Step {
    const char* name;
    std::function<void(PanelRig&)> act;
    std::size_t count;
  };
  // The steps are cumulative: each one acts on the rig as the previous step left it, so "folder
  // not ready" still has the extension installed and the panel expanded.
  const Step steps[] = {
      {"collapsed", [](PanelRig&) {}, 8},
      {"installed", [](PanelRig& r) { r.installExtension(); }, 10},
      {"expanded, eyeline and virtual camera on",
       [](PanelRig& r) {
         r.recording->setIsExpanded(true);
         r.model->setEyelineEnabled(true);
         r.recording->setVirtualCameraEnabled(true);
       },
       10},
      {"folder not ready",
       [](PanelRig& r) {
         // With the folder not writable, `checkSaveDirectory` refreshes the recording's state and
         // the toolbar drops from 10 items to 9.
         r.folder.writable = false;
         r.recording->checkSaveDirectory();
       },
       9},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act(rig);
    fit();
    // The expected state is computed independently from the same three objects, so a stale view
    // state shows up as a mismatch.
    const RecordingPanelState expected = RecordingPanelState::of(*rig.recording, *rig.model, *rig.extensions);
    EXPECT_EQ(view->state(), expected);
    const auto items = recordingToolbarItems(expected);
    ASSERT_EQ(view->toolbarItems(), items);
    EXPECT_EQ(items.size(), s.count);
    // Item positions depend on the time text's measured width, taken from the view.
    const auto lefts = recordingToolbarLefts(items, view->timeTextRect().width());
    bool seenVirtualCamera = false, seenFolder = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      QWidget* w = widgetOf(items[i].kind);
      if (items[i].kind == Kind::time) {
        // The time text rect is fractional and matched within 0.01, while widgets sit on whole
        // points and are compared after `lround`.
        EXPECT_NEAR(view->timeTextRect().x(), lefts[i], 0.01);
      }
      if (!w) continue;
      seenVirtualCamera |= items[i].kind == Kind::virtualCamera;
      seenFolder |= items[i].kind == Kind::folder;
      EXPECT_FALSE(w->isHidden()) << i;
      EXPECT_EQ(w->x(), std::lround(lefts[i])) << i;
      // Vertical centre 18 is half the collapsed 36-point height, so toolbar widgets stay on the
      // top row in every state.
      EXPECT_EQ(w->y() + w->height() / 2, 18) << i;
      EXPECT_EQ(w->toolTip().toStdString(), items[i].help) << i;
      // Only `CtrlButton` carries an icon and an active flag to compare; the record button is
      // checked elsewhere.
      if (auto* b = dynamic_cast<CtrlButton*>(w)) {
        EXPECT_EQ(b->button().icon, items[i].icon) << i;
        EXPECT_EQ(b->button().isActive, items[i].isActive) << i;
      }
    }
    // A button whose item is absent from the toolbar must be hidden, and one that is present
    // shown.
    EXPECT_EQ(view->virtualCameraButton().isHidden(), !seenVirtualCamera);
    EXPECT_EQ(view->folderButton().isHidden(), !seenFolder);
    EXPECT_EQ(section().isHidden(), !showsEnhancementSection(expected));
  }
}

TEST_F(RecordingPanelViewTest, TheChevronExpandsClosingThePreviewAndCannotCollapseWhileRecording) {
  rig.recording->setIsFullPreviewShowing(true);
  rig.recording->setIsExpanded(true);
  fit();
  // With the full preview showing, the panel stays at 36 and hides its section even though it is
  // expanded.
  EXPECT_EQ(view->height(), 36);
  EXPECT_TRUE(section().isHidden()) << "no section while the preview shows";
  click(view->expandButton());  // expands: the preview closes
  fit();
  EXPECT_FALSE(rig.recording->isFullPreviewShowing()());
  EXPECT_TRUE(rig.recording->isExpanded()());
  EXPECT_EQ(view->height(), 206);
  EXPECT_FALSE(section().isHidden());

  // Granting access lets the record button start a recording rather than open settings.
  rig.answerAccess(true);
  click(view->recordButton());
  ASSERT_TRUE(rig.recording->isRecording()());
  // This click comes while recording, so the panel must stay expanded.
  click(view->expandButton());
  fit();
  EXPECT_TRUE(rig.recording->isExpanded()()) << "no collapsing while recording";
  click(view->recordButton());
  EXPECT_FALSE(rig.recording->isRecording()());
  click(view->expandButton());
  fit();
  EXPECT_FALSE(rig.recording->isExpanded()());
  EXPECT_EQ(view->height(), 36);
}

TEST_F(RecordingPanelViewTest, TheSwitchButtonsAndTheFolderButton) {
  rig.installExtension();
  rig.answerAccess(true);
  fit();
  click(view->eyelineButton());
  EXPECT_TRUE(rig.model->eyelineEnabled()());
  fit();
  EXPECT_EQ(view->eyelineButton().toolTip(), "Eyeline On");
  click(view->virtualCameraButton());
  EXPECT_TRUE(rig.recording->virtualCameraEnabled()());
  fit();
  EXPECT_EQ(view->virtualCameraButton().toolTip(), "Virtual Camera On");
  EXPECT_TRUE(view->virtualCameraButton().button().isActive);
  click(view->folderButton());
  EXPECT_EQ(folderOpens, 1);
}

TEST_F(RecordingPanelViewTest, TheRecordButtonWithoutAccessOpensTheRecordingTabOnVirtualTime) {
  EXPECT_EQ(view->recordButton().toolTip(), "Grant camera & mic access to record");
  click(view->recordButton());
  // The settings notification is posted at once, with no object.
  EXPECT_EQ(posted, (decltype(posted){{"showCueWrightSettings", "-"}}));
  // After 0.1 s of virtual time the tab switch has not happened; after 0.15 s it has, so it is
  // scheduled between the two.
  rig.main.advance(secs(0.1));
  EXPECT_EQ(posted.size(), 1u);
  rig.main.advance(secs(0.05));
  EXPECT_EQ(posted, (decltype(posted){{"showCueWrightSettings", "-"}, {"navigateToTab", "Recording"}}));
  EXPECT_FALSE(rig.recording->isRecording()());
  // Without access nothing is armed and no recording starts.
  EXPECT_TRUE(rig.recorder.armed.empty());

  // The view going away takes its pending step along.
  posted.clear();
  click(view->recordButton());
  // Destroying the view before the delayed step fires means only the first notification is ever
  // posted, even after a full second.
  view.reset();
  rig.main.advance(secs(1));
  EXPECT_EQ(posted, (decltype(posted){{"showCueWrightSettings", "-"}}));
}

TEST_F(RecordingPanelViewTest, TheRecordButtonsFaceAndTheTimeFollowTheRecording) {
  rig.answerAccess(true);
  fit();
  EXPECT_EQ(view->recordButton().toolTip(), "Start recording");
  // Before recording the time shows "--:--" in white at 40 %.
  EXPECT_EQ(view->timeText(), (TimeTextLook{"--:--", RGBAColor{1, 1, 1, 0.4}}));
  click(view->recordButton());
  // 75 s on the virtual clock reads "01:15": one minute, fifteen seconds.
  rig.main.advance(secs(75));
  fit();
  EXPECT_TRUE(view->recordButton().showsStop());
  EXPECT_EQ(view->recordButton().toolTip(), "Stop recording");
  EXPECT_EQ(view->timeText(), (TimeTextLook{"01:15", kRecordingRed}));
  for (double ratio : kRatios) {
    const QImage image = renderWidget(*view, ratio);
    const QRect b = view->recordButton().geometry();
    const QPointF c = QRectF(b).center();
    EXPECT_TRUE(near(probe(image, c.x(), c.y()), 255, 59, 48, 255, 4)) << describe(probe(image, c.x(), c.y()));
    // The stop square is 8 points: 5 points from the centre is ring-side background.
    EXPECT_FALSE(near(probe(image, c.x() + 5.5, c.y()), 255, 59, 48, 255, 60)) << "a square, not the 14-point disc";
    // Red text inside the time's slot.
    const QRectF t = view->timeTextRect();
    int red = 0;
    // The scan steps by half a point over the time rect, leaving out 12 points at top and bottom,
    // and counts clearly red pixels.
    for (double x = t.left(); x < t.right(); x += 0.5)
      for (double y = t.top() + 12; y < t.bottom() - 12; y += 0.5) {
        const QColor px = probe(image, x, y);
        red += px.red() > 150 && px.green() < 110;
      }
    EXPECT_GT(red, 10) << ratio;
  }
  click(view->recordButton());
  fit();
  EXPECT_FALSE(view->recordButton().showsStop());
  EXPECT_EQ(view->timeText().text, "--:--");
}

TEST_F(RecordingPanelViewTest, HoverPushesThePointingHandAndBrightensTheRing) {
  RecordButton& record = view->recordButton();
  // Just 0.4 points inside the button's left edge, at its vertical centre, so the probe lands on
  // the ring.
  const QPointF ringLeft(QRectF(record.geometry()).left() + 0.4, QRectF(record.geometry()).center().y());
  const QColor idle = probe(renderWidget(*view, 2), ringLeft.x(), ringLeft.y());
  enter(record);
  EXPECT_EQ(CursorStack::application().top(), Qt::PointingHandCursor);
  const QColor lit = probe(renderWidget(*view, 2), ringLeft.x(), ringLeft.y());
  // The hovered ring must be more than 30 units redder than when idle.
  EXPECT_GT(lit.red(), idle.red() + 30) << describe(idle) << " " << describe(lit);
  leave(record);
  EXPECT_EQ(CursorStack::application().depth(), 0u);
  // The chevron and eyeline buttons also push exactly one cursor while hovered.
  for (QWidget* w : {static_cast<QWidget*>(&view->expandButton()), static_cast<QWidget*>(&view->eyelineButton())}) {
    enter(*w);
    EXPECT_EQ(CursorStack::application().depth(), 1u);
    leave(*w);
  }
}

TEST_F(RecordingPanelViewTest, CollapsedAndExpandedPanelsInTheirOutline) {
  for (bool expanded : {false, true}) {
    rig.recording->setIsExpanded(expanded);
    fit();
    const double h = view->height();
    for (double ratio : kRatios) {
      SCOPED_TRACE(std::to_string(expanded) + " at " + std::to_string(ratio));
      const QImage image = renderWidget(*view, ratio);
      // Width 248 leaves space left and right of the body near the bottom; those points must be
      // fully transparent.
      EXPECT_EQ(probe(image, 4, h - 6).alpha(), 0) << "left of the body";
      EXPECT_EQ(probe(image, 244, h - 6).alpha(), 0) << "right of the body";
      EXPECT_EQ(probe(image, 15, h - 0.5).alpha(), 0) << "the rounded bottom-left corner";
      // At the top the outline flares to the full width, so a point at x 7 near the top is opaque.
      EXPECT_GT(probe(image, 7, 0.3).alpha(), 200) << "the top edge spans the whole width";
      // The gradient: grey 0.12 at the top to grey 0.26 at the bottom.
      const QColor top = probe(image, 124, 1.5), bottom = probe(image, 124, h - 2.5);
      // A linear gradient from 0.12 to 0.26 grey over the height: for h = 36 at y 1.5 that is 30.6
      // + 35.7 × 1.5 / 36, about 32.1.
      EXPECT_NEAR(top.red(), 0.12 * 255 + (0.26 - 0.12) * 255 * 1.5 / h, 4) << describe(top);
      EXPECT_NEAR(bottom.red(), 0.26 * 255 - (0.26 - 0.12) * 255 * 2.5 / h, 4) << describe(bottom);
      EXPECT_EQ(bottom.alpha(), 255);
      // The outline's stroke: white at 18 % over the bar at the body's left edge.
      const QColor edge = probe(image, 14.2, h / 2), inside = probe(image, 17, h / 2);
      EXPECT_GT(edge.red(), inside.red() + 10) << describe(edge) << " " << describe(inside);
    }
  }
}

TEST_F(RecordingPanelViewTest, TheSlidersDragFromTheTopAndShowTheirValue) {
  rig.recording->setIsExpanded(true);
  rig.enhancement->setIsEnabled(true);
  fit();
  CompactSlider& brightness = slider(0);
  QWidget& area = brightness.trackAreaWidget();
  // Each value maps linearly onto the 80-point track area.
  ASSERT_EQ(brightness.trackArea().height(), 80);
  // Heights below the track area's top, in the pointer area's coordinates.
  const double top = brightness.trackArea().top() - area.y();
  struct Case {
    double y;
    double value;
    const char* text;
  };
  // The value is 0.5 at the top and −0.5 at the bottom: y 20 gives 0.5 − 20 / 80 = 0.25, shown as
  // 75; y −10 and 95 lie outside and clamp to 0.5 and −0.5, shown as 100 and 0.
  const Case cases[] = {{20, 0.25, "75"}, {-10, 0.5, "100"}, {95, -0.5, "0"}};
  mouse(area, QEvent::MouseButtonPress, {10, top + 20}, Qt::LeftButton);
  for (const Case& c : cases) {
    mouse(area, QEvent::MouseMove, {10, top + c.y}, Qt::LeftButton);
    EXPECT_TRUE(brightness.isDragging());
    EXPECT_DOUBLE_EQ(rig.enhancement->brightness()(), c.value) << c.y;
    EXPECT_EQ(brightness.valueText(), c.text) << c.y;
    // While dragging, the knob has the dragging diameter from `CompactSliderScale`; after release
    // it returns to 8.
    EXPECT_EQ(CompactSliderScale::knobDiameter(true), brightness.knobRect().width());
  }
  mouse(area, QEvent::MouseButtonRelease, {10, top + 95}, Qt::NoButton);
  EXPECT_FALSE(brightness.isDragging());
  EXPECT_EQ(brightness.knobRect().width(), 8);
  // A drag makes the preset custom and stores the final −0.5 in the preferences.
  EXPECT_EQ(rig.enhancement->preset()(), CameraPreset::custom);
  EXPECT_EQ(rig.prefs->doubleValue(kCamBrightnessKey), -0.5);

  // A click without movement sets the value at its height.
  mouse(area, QEvent::MouseButtonPress, {10, top + 40}, Qt::LeftButton);
  mouse(area, QEvent::MouseButtonRelease, {10, top + 40}, Qt::NoButton);
  EXPECT_DOUBLE_EQ(rig.enhancement->brightness()(), 0);
  EXPECT_EQ(slider(0).valueText(), "50");
}

// At either end half the knob lies outside the track band; the pointer grabs it there too.
TEST_F(RecordingPanelViewTest, TheKnobIsGrabbedAtEitherEndWhereItReachesPastTheTrack) {
  rig.recording->setIsExpanded(true);
  rig.enhancement->setIsEnabled(true);
  fit();
  view->show();
  // Real window events need the view shown and exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  CompactSlider& brightness = slider(0);
  const double band = brightness.trackArea().height();
  struct Case {
    double start;        // the value the knob stands at
    double knobOffset;   // from the knob's centre, outside the track band
    double dragTo;       // points below the track area's top
    double value;
  } cases[] = {{-0.5, 3, band / 2, 0}, {0.5, -4, band * 3 / 4, -0.25}};
  for (const Case& c : cases) {
    rig.enhancement->setBrightness(c.start);
    fit();
    const QPointF knob = brightness.knobRect().center() + QPointF(0, c.knobOffset);
    // The press point must fall outside the track area, or the case would not test the knob's
    // overhang.
    ASSERT_FALSE(brightness.trackArea().contains(knob)) << c.start;
    const QPoint press = brightness.mapTo(view.get(), knob).toPoint();
    const QPoint drag = brightness.mapTo(view.get(), QPointF(knob.x(), brightness.trackArea().top() + c.dragTo)).toPoint();
    QTest::mousePress(view->windowHandle(), Qt::LeftButton, {}, press);
    EXPECT_TRUE(brightness.isDragging()) << c.start;
    QTest::mouseMove(view->windowHandle(), drag);
    QTest::mouseRelease(view->windowHandle(), Qt::LeftButton, {}, drag);
    EXPECT_NEAR(rig.enhancement->brightness()(), c.value, 0.02) << c.start;
  }
  QTest::mouseMove(view->windowHandle(), QPoint(1, 1));  // away, so the hover's cursor is popped
}

TEST_F(RecordingPanelViewTest, AStoredValueBeyondTheRangeFillsTheTrackWithTheKnobAtTheTop) {
  rig.recording->setIsExpanded(true);
  rig.enhancement->setIsEnabled(true);
  // 2.4 is past the slider's top end; its fill and knob clamp to the track's top while the text
  // reads 120.
  rig.enhancement->setSaturation(2.4);
  fit();
  CompactSlider& saturation = slider(2);
  EXPECT_EQ(saturation.valueText(), "120");
  EXPECT_DOUBLE_EQ(saturation.fillRect().height(), 80);
  EXPECT_DOUBLE_EQ(saturation.knobRect().center().y(), saturation.trackArea().top());
  // Contrast at its default 1 sits mid-track: text 50 and a 40-point fill, half of 80.
  EXPECT_EQ(slider(1).valueText(), "50") << "contrast at 1";
  EXPECT_DOUBLE_EQ(slider(1).fillRect().height(), 40);
  for (double ratio : kRatios) {
    const QImage image = renderWidget(*view, ratio);
    const QPointF origin = saturation.mapTo(view.get(), QPointF(0, 0));
    const double x = origin.x() + saturation.trackArea().center().x();
    // The fill's white at 45 % reaches the top; contrast's half-height fill does not.
    const QColor high = probe(image, x, origin.y() + saturation.trackArea().top() + 8);
    const QPointF c = slider(1).mapTo(view.get(), QPointF(0, 0));
    const QColor half = probe(image, c.x() + slider(1).trackArea().center().x(), c.y() + slider(1).trackArea().top() + 8);
    EXPECT_GT(high.red(), half.red() + 40) << describe(high) << " " << describe(half);
  }
}

TEST_F(RecordingPanelViewTest, HoveringTheTrackAreaGrowsTheKnobAndPushesTheCursor) {
  rig.recording->setIsExpanded(true);
  rig.enhancement->setIsEnabled(true);
  fit();
  CompactSlider& s = slider(3);
  EXPECT_EQ(s.knobRect().width(), 8);
  enter(s.trackAreaWidget());
  EXPECT_TRUE(s.isHovering());
  // Hovering grows the knob from 8 to 10 points.
  EXPECT_EQ(s.knobRect().width(), 10);
  EXPECT_EQ(CursorStack::application().top(), Qt::PointingHandCursor);
  leave(s.trackAreaWidget());
  EXPECT_EQ(s.knobRect().width(), 8);
  EXPECT_EQ(CursorStack::application().depth(), 0u);
  // The pointer area is the whole 80-point band, not just the 4-point track, and the grown
  // knob's reach above (6 points) and below (4) it.
  EXPECT_EQ(s.trackAreaWidget().geometry(), QRect(0, 13 - 6, s.width(), 80 + 10));
}

TEST_F(RecordingPanelViewTest, TheSwitchPresetMenuAndResetWriteTheModel) {
  rig.recording->setIsExpanded(true);
  fit();
  section().enabledSwitch().click();
  EXPECT_TRUE(rig.enhancement->isEnabled()());
  fit();
  // Emits the activation signal directly, as picking the third entry (Studio) would.
  section().presetMenu().activated(2);  // as the menu does when Studio is picked
  EXPECT_EQ(rig.enhancement->preset()(), CameraPreset::studio);
  // The Studio preset sets contrast to 1.1.
  EXPECT_EQ(rig.enhancement->contrast()(), 1.1);
  fit();
  EXPECT_EQ(section().presetMenu().currentText(), "Studio");
  QStringList names;
  for (int i = 0; i < section().presetMenu().count(); ++i) names << section().presetMenu().itemText(i);
  EXPECT_EQ(names, (QStringList{"None", "Natural", "Studio", "Custom"}));

  click(section().resetButton());
  // Reset restores the default values, sets the preset to none and switches enhancement off.
  EXPECT_EQ(rig.enhancement->values(), EnhancementValues{});
  EXPECT_EQ(rig.enhancement->preset()(), CameraPreset::none);
  EXPECT_FALSE(rig.enhancement->isEnabled()());
  fit();
  EXPECT_EQ(section().presetMenu().currentText(), "None");
  EXPECT_FALSE(section().enabledSwitch().isChecked());
}

// The panel never takes focus: a notch of the wheel over the preset menu must not apply a
// preset, which would overwrite the custom values with no undo.
TEST_F(RecordingPanelViewTest, TheWheelOverThePresetMenuLeavesTheCustomValues) {
  rig.recording->setIsExpanded(true);
  rig.enhancement->setIsEnabled(true);
  rig.enhancement->setSaturation(1.4);
  fit();
  ASSERT_EQ(rig.enhancement->preset()(), CameraPreset::custom);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  // Both directions and a multi-notch turn are tried; none may change preset, value or shown text.
  for (int notches : {1, -1, -3}) {
    wheelOver(section().presetMenu(), notches);
    fit();
    EXPECT_EQ(rig.enhancement->preset()(), CameraPreset::custom) << notches;
    EXPECT_EQ(rig.enhancement->saturation()(), 1.4) << notches;
    EXPECT_EQ(section().presetMenu().currentText(), "Custom") << notches;
  }
}

// The open list as the user sees it: dark like the panel under it, its names light; also
// after the menu's palette changed, which makes the combo box give its list the menu palette.
TEST_F(RecordingPanelViewTest, TheOpenPresetListIsDarkLikeThePanel) {
  rig.recording->setIsExpanded(true);
  fit();
  view->show();
  PresetPopUp& menu = section().presetMenu();
  // The second round changes the menu's palette first, then opens the list again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first opening" : "after a palette change");
    if (round == 1) {
      QPalette changed = menu.palette();
      changed.setColor(QPalette::Button, Qt::gray);
      menu.setPalette(changed);
    }
    menu.showPopup();
    // The popup list lives in its own window; that window is what gets grabbed.
    QWidget* list = menu.view()->window();
    // The popup becomes visible asynchronously, so the test waits for it, then processes events so
    // it has painted.
    ASSERT_TRUE(spinUntil([&] { return list->isVisible(); }));
    QCoreApplication::processEvents();
    const QImage shot = list->grab().toImage();
    // The popup is closed before the checks, so a failed assertion does not leave it open for the
    // next round.
    menu.hidePopup();
    ASSERT_FALSE(shot.isNull());
    double sum = 0;
    int light = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const double l = qGray(shot.pixel(x, y));
        sum += l;
        light += l > 170;
      }
    // Mean grey level below 70 of 255 means dark; more than 20 pixels above 170 means light text
    // is present.
    EXPECT_LT(sum / (shot.width() * shot.height()), 70) << "a dark list";
    EXPECT_GT(light, 20) << "with light names in it";
  }
}

TEST_F(RecordingPanelViewTest, WhileEnhancementIsOffTheControlsAreFadedAndLetThePointerThrough) {
  rig.recording->setIsExpanded(true);
  // A vignette of 1 fills the whole track, so a point above its middle is on the fill.
  rig.enhancement->setVignette(1);  // a full fill to probe
  fit();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  CompactSlider& vignette = slider(6);
  const QPointF top = vignette.mapTo(view.get(), vignette.trackArea().center() - QPointF(0, 30));
  const QPoint switchCentre = section().enabledSwitch().mapTo(view.get(), section().enabledSwitch().rect().center());
  const QPoint resetCentre = section().resetButton().mapTo(view.get(), section().resetButton().rect().center());

  auto fillAt = [&](double ratio) { return probe(renderWidget(*view, ratio), top.x(), top.y()); };
  // 8 points to the right is off the track, giving the bare background to blend against.
  auto backgroundAt = [&](double ratio) { return probe(renderWidget(*view, ratio), top.x() + 8, top.y()); };
  for (double ratio : kRatios) {
    const QColor faded = fillAt(ratio), bg = backgroundAt(ratio);
    // White at 45 % over the 10 % track, the row then drawn at 30 %.
    const double track = bg.red() + (255 - bg.red()) * 0.1;
    const double fill = track + (255 - track) * 0.45;
    EXPECT_NEAR(faded.red(), bg.red() + (fill - bg.red()) * 0.3, 4) << ratio << " " << describe(faded);
  }
  EXPECT_DOUBLE_EQ(section().controlsOpacity(), 0.3);

  // Real pointer events through the window: the slider and "Reset" ignore them.
  rig.enhancement->setPreset(CameraPreset::natural);
  rig.enhancement->setIsEnabled(false);
  fit();
  QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, top.toPoint());
  EXPECT_EQ(rig.enhancement->vignette()(), 0) << "the preset's value, untouched";
  rig.enhancement->setSaturation(1.4);  // custom: a reset would make it none
  QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, resetCentre);
  EXPECT_EQ(rig.enhancement->preset()(), CameraPreset::custom);
  EXPECT_EQ(rig.enhancement->saturation()(), 1.4);
  // The controls stay enabled widgets while faded; the fading and pass-through do not rely on
  // disabling them.
  for (QWidget* w : {static_cast<QWidget*>(&vignette), static_cast<QWidget*>(&section().presetMenu()),
                     static_cast<QWidget*>(&section().resetButton())})
    EXPECT_TRUE(w->isEnabled()) << "faded, never a disabled widget";
  // The switch stays usable, and then the controls answer again at full opacity.
  QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, switchCentre);
  // The switch works while the rest is faded.
  EXPECT_TRUE(rig.enhancement->isEnabled()());
  fit();
  EXPECT_DOUBLE_EQ(section().controlsOpacity(), 1.0);
  rig.enhancement->setVignette(1);
  fit();
  for (double ratio : kRatios) {
    const QColor lit = fillAt(ratio), bg = backgroundAt(ratio);
    const double track = bg.red() + (255 - bg.red()) * 0.1;
    EXPECT_NEAR(lit.red(), track + (255 - track) * 0.45, 4) << ratio << " " << describe(lit);
  }
  QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, top.toPoint());
  // 30 points above the middle of 80 is 10 from the top, so a 0 to 1 range gives 1 − 10 / 80 =
  // 0.875.
  EXPECT_NEAR(rig.enhancement->vignette()(), 0.875, 0.02) << "30 points above the middle of 80";
  QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, resetCentre);
  // Now enabled, reset works: preset none and enhancement off.
  EXPECT_EQ(rig.enhancement->preset()(), CameraPreset::none);
  EXPECT_FALSE(rig.enhancement->isEnabled()());
  // Hidden so the shown window does not outlive the test's checks.
  view->hide();
}

}  // namespace
}  // namespace cw::test
