/*
 * Tests the pure look and layout functions of the recording panel, each of which is given a
 * RecordingPanelState built by hand. From it they derive the panel height and whether the
 * enhancement section shows. They also give the toolbar items in order with their icons, tooltips
 * and highlights, and the record button's action and ring colour. The rest cover the time text and
 * its colour, and the positions of the toolbar items and the enhancement section's rows.
 */
#include "app/capture/panel/RecordingPanelLook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/capture/panel/CompactSliderScale.h"
#include "app/widgets/ViewStyle.h"
#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {

using Kind = RecordingToolbarItemKind;
using Status = RecordingModel::PermissionStatus;

// Reduces the items to their kinds, for comparing orders.
std::vector<Kind> kinds(const std::vector<RecordingToolbarItem>& items) {
  std::vector<Kind> v;
  for (const auto& item : items) v.push_back(item.kind);
  return v;
}

// Returns the first item of the given kind. When there is none, it records a failure and returns a
// default item so the caller's checks still run.
RecordingToolbarItem find(const std::vector<RecordingToolbarItem>& items, Kind kind) {
  for (const auto& item : items)
    if (item.kind == kind) return item;
  ADD_FAILURE() << "no item of kind " << static_cast<int>(kind);
  return {};
}

TEST(RecordingPanelLook, HeightAndEnhancementSectionFollowThePreviewAndTheExpansion) {
  struct Case {
    bool fullPreview, expanded;
    double height;
    bool section;
  };
  // The full height of 206 appears only when expanded without the full preview; with the preview,
  // the panel stays at the 36-point toolbar.
  const Case cases[] = {{true, true, 36, false}, {true, false, 36, false}, {false, true, 206, true}, {false, false, 36, false}};
  for (const Case& c : cases) {
    RecordingPanelState s;
    s.isFullPreviewShowing = c.fullPreview;
    s.isExpanded = c.expanded;
    EXPECT_EQ(recordingPanelViewHeight(s), c.height) << c.fullPreview << c.expanded;
    EXPECT_EQ(showsEnhancementSection(s), c.section) << c.fullPreview << c.expanded;
  }
}

TEST(RecordingPanelLook, ToolbarOrderWithAndWithoutTheExtensionAndTheFolder) {
  using enum RecordingToolbarItemKind;
  struct Case {
    bool installed, folderReady;
    std::vector<Kind> order;
  };
  // The virtual camera item and its bar appear only with the extension installed. The folder,
  // which has no bar before it, appears only when the save directory is ready.
  const std::vector<Case> cases{
      {false, false, {expand, bar, eyeline, bar, record, bar, time}},
      {false, true, {expand, bar, eyeline, bar, record, bar, time, folder}},
      {true, false, {expand, bar, eyeline, bar, virtualCamera, bar, record, bar, time}},
      {true, true, {expand, bar, eyeline, bar, virtualCamera, bar, record, bar, time, folder}},
  };
  for (const Case& c : cases) {
    RecordingPanelState s;
    s.isInstalled = c.installed;
    s.saveDirectoryReady = c.folderReady;
    EXPECT_EQ(kinds(recordingToolbarItems(s)), c.order) << c.installed << c.folderReady;
  }
}

TEST(RecordingPanelLook, SymbolsTooltipsAndHighlights) {
  struct Case {
    const char* name;
    RecordingPanelState state;
    Kind kind;
    std::string icon, help;
    bool active;
  };
  RecordingPanelState base;
  base.isInstalled = true;
  auto with = [&](auto change) {
    RecordingPanelState s = base;
    change(s);
    return s;
  };
  // Only eyeline and virtual camera highlight when on. The record button has no icon, and its
  // tooltip looks at access first, so denied while recording still asks for access.
  const std::vector<Case> cases{
      {"collapsed", base, Kind::expand, "chevron.down", "Expand camera controls", false},
      {"expanded", with([](auto& s) { s.isExpanded = true; }), Kind::expand, "chevron.up", "Collapse", false},
      {"expanded while recording", with([](auto& s) { s.isExpanded = s.isRecording = true; }), Kind::expand,
       "chevron.up", "Collapse", false},
      {"eyeline off", base, Kind::eyeline, "person.and.background.dotted", "Eyeline Off", false},
      {"eyeline on", with([](auto& s) { s.eyelineEnabled = true; }), Kind::eyeline, "person.and.background.dotted",
       "Eyeline On", true},
      {"virtual camera off", base, Kind::virtualCamera, "web.camera", "Virtual Camera Off", false},
      {"virtual camera on", with([](auto& s) { s.virtualCameraEnabled = true; }), Kind::virtualCamera, "web.camera",
       "Virtual Camera On", true},
      {"folder", base, Kind::folder, "folder", "Open recordings folder", false},
      {"folder while recording", with([](auto& s) { s.isRecording = true; }), Kind::folder, "folder",
       "Open recordings folder", false},
      {"record, access unknown", base, Kind::record, "", "Grant camera & mic access to record", false},
      {"record, access denied", with([](auto& s) { s.permissionStatus = Status::denied; }), Kind::record, "",
       "Grant camera & mic access to record", false},
      {"record, denied while recording",
       with([](auto& s) {
         s.permissionStatus = Status::denied;
         s.isRecording = true;
       }),
       Kind::record, "", "Grant camera & mic access to record", false},
      {"record, granted", with([](auto& s) { s.permissionStatus = Status::granted; }), Kind::record, "",
       "Start recording", false},
      {"record, granted and recording",
       with([](auto& s) {
         s.permissionStatus = Status::granted;
         s.isRecording = true;
       }),
       Kind::record, "", "Stop recording", false},
      {"time", base, Kind::time, "", "", false},
  };
  for (const Case& c : cases) {
    const RecordingToolbarItem item = find(recordingToolbarItems(c.state), c.kind);
    EXPECT_EQ(item.icon, c.icon) << c.name;
    EXPECT_EQ(item.help, c.help) << c.name;
    EXPECT_EQ(item.isActive, c.active) << c.name;
  }
}

TEST(RecordingPanelLook, TimeTextIsDimWhenIdleAndRedWhileRecording) {
  // Idle shows --:-- in white at 0.4 opacity whatever duration is passed; a duration with three
  // minute digits passes through unchanged.
  EXPECT_EQ(recordingTimeText(false, "01:15"), (TimeTextLook{"--:--", RGBAColor{1, 1, 1, 0.4}}));
  EXPECT_EQ(recordingTimeText(true, "01:15"), (TimeTextLook{"01:15", kRecordingRed}));
  EXPECT_EQ(recordingTimeText(true, "123:04"), (TimeTextLook{"123:04", kRecordingRed}));
}

TEST(RecordingPanelLook, RecordButtonActionAndRing) {
  struct Case {
    Status status;
    bool recording;
    RecordButtonAction action;
  };
  // Without granted access, the action is always to open the settings, even while recording.
  const Case cases[] = {
      {Status::unknown, false, RecordButtonAction::openRecordingSettings},
      {Status::unknown, true, RecordButtonAction::openRecordingSettings},
      {Status::denied, false, RecordButtonAction::openRecordingSettings},
      {Status::denied, true, RecordButtonAction::openRecordingSettings},
      {Status::granted, false, RecordButtonAction::startRecording},
      {Status::granted, true, RecordButtonAction::stopRecording},
  };
  for (const Case& c : cases)
    EXPECT_EQ(recordButtonAction(c.status, c.recording), c.action) << static_cast<int>(c.status) << c.recording;
  // Passing true gives the brighter ring, at 0.7 opacity against 0.4.
  EXPECT_EQ(recordButtonRingColor(true), (RGBAColor{1, 1, 1, 0.7}));
  EXPECT_EQ(recordButtonRingColor(false), (RGBAColor{1, 1, 1, 0.4}));
}

TEST(RecordingPanelLook, ToolbarItemsAreCentredFivePointsApart) {
  RecordingPanelState full;
  full.isInstalled = true;
  // 4 buttons of 24, 4 bars, the 22-point record button and 36 points of time: 158, and 9
  // gaps of 5: 203 points, from (248 - 203) / 2.
  const double b = 24, r = 22, t = 36;
  const double x0 = 22.5;
  std::vector<double> expected;
  double x = x0;
  // Widths in toolbar order; each left is the previous left plus that item's width plus the
  // 5-point gap.
  for (double w : {b, 1.0, b, 1.0, b, 1.0, r, 1.0, t, b}) {
    expected.push_back(x);
    x += w + 5;
  }
  // The second argument is the time text's measured width. 30 here and 12 below are both under 36,
  // so the time slot stays at 36 points.
  EXPECT_EQ(recordingToolbarLefts(recordingToolbarItems(full), 30), expected);
  EXPECT_LE(x - 5 - x0, kRecordingRowWidth - 2 * kToolbarPadding) << "fits inside the padded row";

  RecordingPanelState least;
  least.saveDirectoryReady = false;
  // 24 + 1 + 24 + 1 + 22 + 1 + 36 and 6 gaps: 139 points.
  const std::vector<double> lefts = recordingToolbarLefts(recordingToolbarItems(least), 12);
  ASSERT_EQ(lefts.size(), 7u);
  // The first left centres 139 points in the 248-point row: (248 − 139) / 2 = 54.5. The last item,
  // the time, starts 36 points before the right end.
  EXPECT_DOUBLE_EQ(lefts.front(), (248 - 139) / 2.0);
  EXPECT_DOUBLE_EQ(lefts.back(), (248 + 139) / 2.0 - 36);

  // A time text wider than 36 points widens its slot.
  EXPECT_EQ(toolbarItemWidth(Kind::time, 41), 41);
  // A NaN width falls back to 36.
  EXPECT_EQ(toolbarItemWidth(Kind::time, kNaN), 36);
}

TEST(RecordingPanelLook, EnhancementSectionRowsFitTheFrame) {
  // The argument, 28, plus 16 gives the reset button's width of 44.
  const EnhancementSectionLayout l = enhancementSectionLayout(28);
  // The 220 x 170 frame below the toolbar: x 14 to 234, y 36 to 206.
  EXPECT_EQ(l.headerText.x, 24);
  EXPECT_EQ(l.toggle.maxX(), 224);
  EXPECT_EQ(l.toggle.size(), (Size{26, 15}));
  EXPECT_DOUBLE_EQ(l.sliders.front().x, 20);
  EXPECT_DOUBLE_EQ(l.sliders.back().maxX(), 228);
  for (std::size_t i = 0; i < l.sliders.size(); ++i) {
    // Seven equal columns share the 208 points from x 20 to 228, each starting where the previous
    // one ends.
    EXPECT_DOUBLE_EQ(l.sliders[i].width, 208.0 / 7) << i;
    EXPECT_EQ(l.sliders[i].height, kSliderColumnHeight) << i;
    if (i > 0) {
      EXPECT_DOUBLE_EQ(l.sliders[i].x, l.sliders[i - 1].maxX()) << i;
    }
  }
  EXPECT_EQ(l.popUp.x, 24);
  EXPECT_EQ(l.reset.maxX(), 224);
  EXPECT_EQ(l.reset.width, 28 + 16);
  EXPECT_EQ(l.reset.height, 18);
  // The pop-up ends 6 points before the reset button.
  EXPECT_EQ(l.popUp.maxX() + 6, l.reset.x);
  // Top to bottom with 6 points between rows, the slack shared above and below.
  const double top = l.toggle.y - 6, bottom = l.popUp.maxY() + 6;
  EXPECT_DOUBLE_EQ(l.sliders.front().y, l.toggle.maxY() + 6);
  EXPECT_DOUBLE_EQ(l.popUp.y, l.sliders.front().maxY() + 6);
  EXPECT_GE(top, 36);
  EXPECT_LE(bottom, 206);
  // The slack above the toggle row equals the slack below the pop-up row, within the frame from 36
  // to 206.
  EXPECT_DOUBLE_EQ(top - 36, 206 - bottom);
  // The reset button and the pop-up are centred vertically on each other.
  EXPECT_DOUBLE_EQ(l.reset.y + l.reset.height / 2, l.popUp.y + l.popUp.height / 2);
}

TEST(RecordingPanelLook, ControlsAreDimmedWhileEnhancementIsOff) {
  EXPECT_EQ(enhancementControlsOpacity(true), 1.0);
  // The controls dim to 0.3 opacity while enhancement is off.
  EXPECT_EQ(enhancementControlsOpacity(false), 0.3);
}

}  // namespace
}  // namespace cw::test
