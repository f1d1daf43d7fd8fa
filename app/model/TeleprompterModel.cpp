/*
 * Holds the teleprompter's settings and playback state as Published values, fills them from
 * Preferences at construction, and writes each one back through its setter. Most setters assign
 * and then run a DidSet step. That step persists the value and, for side padding, panel width and
 * panel height, clamps it, calling the setter again when the clamp changed it. Each playback
 * command starts with beginTransition, which snapshots play, scrub and direction and bumps
 * transitionToken, and then cancels any countdown scheduled on mainQueue. Script slot texts are
 * kept in memory and reach the store only through saveSlot.
 */
#include "app/model/TeleprompterModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/Unicode.h"

namespace cw {

// Used when no script is stored, and as slot 1's text when that slot was never stored.
const char* const kDefaultScript =
    "Welcome to cuewright!\n"
    "\n"
    "cuewright is a teleprompter that sits right under your camera.\n"
    "You read your script while looking at the lens.\n"
    "\n"
    "Notch and notchless modes. Eyeline camera preview. Full visual controls.\n"
    "Built-in recording up to 4K. Works on any display.";

namespace {

constexpr const char* kRecentFontsKey = "cw.recentFonts";
constexpr const char* kNotchAutoDetectAppliedKey = "cw.notchAutoDetectApplied";
// A recent font with this name is kept without asking FontLookup whether it can be created.
constexpr const char* kSystemFontName = "System";

// A shortcut stores its key code under this key and its modifier bits under the same key plus
// ".mods".
std::string shortcutKey(CueAction a) { return "cw.shortcut." + std::string(actionName(a)); }
std::string midiKey(CueAction a) { return "cw.midi." + std::string(actionName(a)); }
// Stored slot keys are 1-based: index 0 is stored as "cw.scriptSlot.1".
std::string slotKey(int index) { return "cw.scriptSlot." + std::to_string(index + 1); }

bool validSlot(int index) { return index >= 0 && index < kScriptSlotCount; }

// An int64 that a double holds exactly.
std::optional<double> exactDouble(const PrefValue& v) {
  // A stored double must be finite, so an infinity or NaN never reaches a loaded colour.
  if (auto d = v.as<double>()) return std::isfinite(*d) ? std::optional<double>(*d) : std::nullopt;
  if (auto i = v.as<std::int64_t>()) {
    double d = static_cast<double>(*i);
    // The range test keeps the cast back to int64 defined, because INT64_MAX rounds up to 2^63,
    // which int64 cannot hold. The round trip then rejects values that rounding changed:
    // 9007199254740993 becomes 9007199254740992 as a double, the cast back differs, and the value
    // is refused.
    if (d < 9223372036854775808.0 && d >= -9223372036854775808.0 && static_cast<std::int64_t>(d) == *i) return d;
  }
  return std::nullopt;
}

// Clamps that must terminate for every input: NaN goes to the lower bound.
double clampPadding(double v) {
  // NaN fails every comparison, so it has to be caught here. Otherwise it would pass both tests
  // and be returned unchanged.
  if (std::isnan(v) || v < kSidePaddingMin) return kSidePaddingMin;
  if (v > kSidePaddingMax) return kSidePaddingMax;
  return v;
}

// For NaN this is true even against itself, so a NaN value always counts as changed.
bool differs(double a, double b) { return !(a == b); }

// Returns MonoTime::max() instead of overflowing when t + d would pass it, so a huge start delay
// ends the countdown at the latest representable time.
MonoTime addSaturating(MonoTime t, Duration d) {
  return (MonoTime::max() - t < d) ? MonoTime::max() : t + d;
}

}  // namespace

// Every member first gets its default, and the body then replaces defaults with stored values.
// selectedDisplayID is read before the panel sizes and notch mode, so their defaults and the
// launch cap use the right screen.
TeleprompterModel::TeleprompterModel(Preferences& prefs, const ScreenProvider& screens, const FontLookup& fonts,
                                     Scheduler& mainQueue)
    : prefs_(prefs),
      screens_(screens),
      fonts_(fonts),
      mainQueue_(mainQueue),
      script_(*this, kDefaultScript),
      speed_(*this, 20),
      fontSize_(*this, 15),
      recentFontNames_(*this, {}),
      fontName_(*this, "Helvetica Neue"),
      lineSpacing_(*this, 10),
      sidePadding_(*this, 45),
      topFadeSize_(*this, 0.62),
      topFadeOpacity_(*this, 1.0),
      bottomFadeStart_(*this, 0.4),
      textColor_(*this, RGBAColor::white()),
      opacity_(*this, 1.0),
      startDelaySeconds_(*this, 2.0),
      panelColor_(*this, RGBAColor::black()),
      clickThrough_(*this, false),
      hideFromCapture_(*this, false),
      eyelineEnabled_(*this, false),
      eyelineOpacity_(*this, 0.75),
      eyelineCameraOpacity_(*this, 1.0),
      controlPanelsVisible_(*this, true),
      selectedDisplayID_(*this, 0),
      notchMode_(*this, false),
      notchPanelWidth_(*this, 480),
      notchPanelHeight_(*this, 150),
      scrollMode_(*this, ScrollMode::manual),
      vadSensitivity_(*this, 75),
      vadHoldDuration_(*this, 0.5),
      speechLookAhead_(*this, 30),
      speechSmoothing_(*this, 60),
      scriptSlots_(*this, std::vector<std::string>(kScriptSlotCount)),
      isPlaying_(*this, false),
      isCountingDown_(*this, false),
      vadIsListening_(*this, false),
      vadCurrentRMS_(*this, 0.0f),
      speechTrackingStatus_(*this, "Idle"),
      isSpeechTracking_(*this, false),
      speechScrollProportion_(*this, -1.0),
      countdownEndDate_(*this, std::nullopt),
      atStart_(*this, true),
      isScrubbing_(*this, false),
      direction_(*this, 1.0),
      scrollResetToken_(*this, 0),
      transitionToken_(*this, 0) {
  // Every action in kShortcutOrder gets a shortcut and a MIDI binding. The binding starts at -1,
  // which midiAction can never match because notes are 0 to 255.
  for (CueAction a : kShortcutOrder) {
    shortcuts_[indexOf(a)] = std::make_unique<Published<CueWrightShortcut>>(*this, defaultShortcut(a));
    midi_[indexOf(a)] = std::make_unique<Published<std::int64_t>>(*this, -1);
  }
  // Nobody subscribes before construction ends, so the assignments below notify no one;
  // they run no after-assignment step.

  // Script slots.
  std::vector<std::string> slots(kScriptSlotCount);
  // Slot 1 falls back to the default script and the other slots fall back to empty text.
  for (int i = 0; i < kScriptSlotCount; ++i)
    slots[static_cast<size_t>(i)] = prefs_.stringValue(slotKey(i)).value_or(i == 0 ? kDefaultScript : "");
  scriptSlots_.assign(std::move(slots));

  // Recent fonts: fonts no longer installed drop out, and the store learns it.
  std::vector<std::string> storedFonts = prefs_.stringArrayValue(kRecentFontsKey).value_or(std::vector<std::string>{});
  // Fonts that can no longer be created drop out. The store is rewritten only when the count
  // changed, and the list is published last.
  std::vector<std::string> fontsNow = sanitizedRecentFonts(storedFonts);
  if (fontsNow.size() != storedFonts.size()) prefs_.setStringArray(kRecentFontsKey, fontsNow);

  script_.assign(prefs_.stringValue("cw.script").value_or(kDefaultScript));

  // A missing or unreadable key leaves the member at its default.
  auto readDouble = [&](Published<double>& p, const char* key) {
    if (auto v = prefs_.doubleValue(key)) p.assign(*v);
  };
  auto readBool = [&](Published<bool>& p, const char* key) {
    if (auto v = prefs_.boolValue(key)) p.assign(*v);
  };
  readDouble(speed_, "cw.speed");
  readDouble(fontSize_, "cw.fontSize");
  if (auto v = prefs_.stringValue("cw.fontName")) fontName_.assign(*v);
  readDouble(lineSpacing_, "cw.lineSpacing");
  // The padding is clamped on load. Calling assign rather than the setter means the clamped value
  // is not written back here.
  if (auto v = prefs_.doubleValue("cw.sidePadding")) sidePadding_.assign(clampPadding(*v));
  readDouble(topFadeSize_, "cw.topFadeSize");
  readDouble(topFadeOpacity_, "cw.topFadeOpacity");
  readDouble(bottomFadeStart_, "cw.bottomFadeStart");
  // A colour is replaced only when the stored list has exactly four finite numbers. Otherwise the
  // default stays.
  if (auto c = loadColor(prefs_, "cw.textColor")) textColor_.assign(*c);
  readDouble(opacity_, "cw.opacity");
  readDouble(startDelaySeconds_, "cw.startDelaySeconds");
  if (auto c = loadColor(prefs_, "cw.panelColor")) panelColor_.assign(*c);
  readBool(clickThrough_, "cw.clickThrough");
  readBool(hideFromCapture_, "cw.hideFromCapture");
  readBool(eyelineEnabled_, "cw.eyelineEnabled");
  readDouble(eyelineOpacity_, "cw.eyelineOpacity");
  readDouble(eyelineCameraOpacity_, "cw.eyelineCameraOpacity");
  readBool(controlPanelsVisible_, "cw.controlPanelsVisible");

  std::int64_t id = prefs_.integerValue("cw.selectedDisplayID").value_or(0);
  // The display ID must fit in uint32. A negative or larger stored value becomes 0, which screen()
  // treats as "no choice" and answers with the main screen.
  if (id < 0 || id > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) id = 0;
  selectedDisplayID_.assign(static_cast<std::uint32_t>(id));

  // The first launch detects the notch; "cw.notchMode" is written only once assigned, so
  // until then every launch detects afresh.
  // The flag is read loosely, as the macOS store's boolForKey: reads it: a stored 2 or "YES"
  // is a later launch too.
  bool detected = hasNotch(std::nullopt);
  // Detection runs on every launch, but on later launches it is used only when "cw.notchMode" was
  // never written.
  if (prefs_.looseBoolValue(kNotchAutoDetectAppliedKey)) {
    notchMode_.assign(prefs_.boolValue("cw.notchMode").value_or(detected));
  } else {
    // The flag is written now, while the mode is only assigned, so a first launch stores no
    // "cw.notchMode" until something calls setNotchMode.
    prefs_.setBool(kNotchAutoDetectAppliedKey, true);
    notchMode_.assign(detected);
  }

  // Without stored sizes, the panel takes the selected screen's default size, or 480 by 150 when
  // there is no screen.
  Size panelDefault = defaultPanelSize(screen(selectedDisplayID_()));
  notchPanelWidth_.assign(prefs_.doubleValue("cw.notchPanelWidth").value_or(panelDefault.width));
  notchPanelHeight_.assign(prefs_.doubleValue("cw.notchPanelHeight").value_or(panelDefault.height));

  for (CueAction a : kShortcutOrder) {
    const std::string key = shortcutKey(a);
    if (!prefs_.contains(key)) continue;
    std::int64_t code = prefs_.integerValue(key).value_or(0);
    std::int64_t mods = prefs_.integerValue(key + ".mods").value_or(0);
    // The code must fit in uint16 and the modifiers must be non-negative. Otherwise the default
    // shortcut stays, as it does when the key is absent.
    if (code < 0 || code > 65535 || mods < 0) continue;  // unusable: keep the default
    shortcuts_[indexOf(a)]->assign(
        CueWrightShortcut{static_cast<std::uint16_t>(code), static_cast<std::uint64_t>(mods)});
  }
  for (CueAction a : kMidiOrder) {
    auto v = prefs_.object(midiKey(a));
    if (!v) continue;
    // An integer is taken as it is. A double is taken only when it is finite, whole and within
    // ±9.2e18, which keeps the cast inside int64. For example, 60.0 becomes 60 and 60.5 is
    // ignored.
    if (auto i = v->as<std::int64_t>()) {
      midi_[indexOf(a)]->assign(*i);
    } else if (auto d = v->as<double>()) {
      if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9.2e18 && *d <= 9.2e18)
        midi_[indexOf(a)]->assign(static_cast<std::int64_t>(*d));
    }
  }

  // An absent or unknown raw text both end in manual.
  scrollMode_.assign(scrollModeFromRawValue(prefs_.stringValue("cw.scrollMode").value_or("manual"))
                         .value_or(ScrollMode::manual));
  readDouble(vadSensitivity_, "cw.vadSensitivity");
  readDouble(vadHoldDuration_, "cw.vadHoldDuration");
  readDouble(speechLookAhead_, "cw.speechLookAhead");
  readDouble(speechSmoothing_, "cw.speechSmoothing");

  // A panel sized for a notchless display can be too wide under a housing.
  if (notchMode_() && hasNotch(selectedScreen()) && notchPanelWidth_() > kNotchWidthCapAtLaunch) {
    // Applies only in notch mode on a screen that has a notch. notchPanelWidthDidSet then clamps
    // the capped width against the housing and the screen and writes it.
    notchPanelWidth_.assign(kNotchWidthCapAtLaunch);
    notchPanelWidthDidSet();
  }

  recentFontNames_.assign(std::move(fontsNow));
}

TeleprompterModel::~TeleprompterModel() {
  // Stops a pending countdown from firing after the model is gone.
  if (pendingPlayTask_) pendingPlayTask_->cancel();
}

// ---------------------------------------------------------------- setters

void TeleprompterModel::writeDouble(const char* key, double v) { prefs_.setDouble(key, v); }

// Writes p() rather than v, so the store gets the value the Published actually holds after assign.
void TeleprompterModel::assignAndWrite(Published<double>& p, const char* key, double v) {
  p.assign(v);
  prefs_.setDouble(key, p());
}

void TeleprompterModel::assignAndWrite(Published<bool>& p, const char* key, bool v) {
  p.assign(v);
  prefs_.setBool(key, p());
}

void TeleprompterModel::setScript(std::string v) {
  script_.assign(std::move(v));
  prefs_.setString("cw.script", script_());
}
void TeleprompterModel::setSpeed(double v) { assignAndWrite(speed_, "cw.speed", v); }
void TeleprompterModel::setFontSize(double v) { assignAndWrite(fontSize_, "cw.fontSize", v); }
void TeleprompterModel::setFontName(std::string v) {
  fontName_.assign(std::move(v));
  fontNameDidSet();
}
void TeleprompterModel::fontNameDidSet() {
  prefs_.setString("cw.fontName", fontName_());
  // Recent fonts are rebuilt from the store, not from recentFontNames_, with this font moved to
  // the front.
  recentFontNames_.assign(addRecentFont(fontName_()));
}
void TeleprompterModel::setLineSpacing(double v) { assignAndWrite(lineSpacing_, "cw.lineSpacing", v); }
void TeleprompterModel::setSidePadding(double v) {
  sidePadding_.assign(v);
  sidePaddingDidSet();
}
// Writes the clamped padding and calls setSidePadding again only when clamping changed it. The
// second pass finds nothing to change, so the recursion stops. For example, a value above
// kSidePaddingMax is written as the max, assigned as the max, and written once more.
void TeleprompterModel::sidePaddingDidSet() {
  double assigned = sidePadding_();
  double c = clampPadding(assigned);
  writeDouble("cw.sidePadding", c);
  if (differs(c, assigned)) setSidePadding(c);
}
void TeleprompterModel::setTopFadeSize(double v) { assignAndWrite(topFadeSize_, "cw.topFadeSize", v); }
void TeleprompterModel::setTopFadeOpacity(double v) { assignAndWrite(topFadeOpacity_, "cw.topFadeOpacity", v); }
void TeleprompterModel::setBottomFadeStart(double v) { assignAndWrite(bottomFadeStart_, "cw.bottomFadeStart", v); }
void TeleprompterModel::setTextColor(RGBAColor v) {
  textColor_.assign(v);
  saveColor(textColor_(), "cw.textColor");
}
void TeleprompterModel::setOpacity(double v) { assignAndWrite(opacity_, "cw.opacity", v); }
void TeleprompterModel::setStartDelaySeconds(double v) { assignAndWrite(startDelaySeconds_, "cw.startDelaySeconds", v); }
void TeleprompterModel::setPanelColor(RGBAColor v) {
  panelColor_.assign(v);
  saveColor(panelColor_(), "cw.panelColor");
}
void TeleprompterModel::setClickThrough(bool v) { assignAndWrite(clickThrough_, "cw.clickThrough", v); }
void TeleprompterModel::setHideFromCapture(bool v) { assignAndWrite(hideFromCapture_, "cw.hideFromCapture", v); }
void TeleprompterModel::setEyelineEnabled(bool v) {
  eyelineEnabled_.assign(v);
  eyelineEnabledDidSet();
}
void TeleprompterModel::eyelineEnabledDidSet() {
  prefs_.setBool("cw.eyelineEnabled", eyelineEnabled_());
  // Turning the eyeline on forces the top fade opacity to 1, and turning it off forces it to 0,
  // replacing whatever fade opacity was set before.
  setTopFadeOpacity(eyelineEnabled_() ? 1.0 : 0.0);
}
void TeleprompterModel::setEyelineOpacity(double v) { assignAndWrite(eyelineOpacity_, "cw.eyelineOpacity", v); }
void TeleprompterModel::setEyelineCameraOpacity(double v) { assignAndWrite(eyelineCameraOpacity_, "cw.eyelineCameraOpacity", v); }
void TeleprompterModel::setControlPanelsVisible(bool v) {
  controlPanelsVisible_.assign(v);
  controlPanelsVisibleDidSet();
}
void TeleprompterModel::controlPanelsVisibleDidSet() {
  prefs_.setBool("cw.controlPanelsVisible", controlPanelsVisible_());
}
void TeleprompterModel::setSelectedDisplayID(std::uint32_t v) {
  selectedDisplayID_.assign(v);
  selectedDisplayIDDidSet();
}
// Persists the ID and then shrinks the panel height and width to the new screen's fractions. It
// never grows them, and it does nothing more when there is no screen.
void TeleprompterModel::selectedDisplayIDDidSet() {
  prefs_.setInteger("cw.selectedDisplayID", selectedDisplayID_());
  // A display change only lowers the panel.
  auto s = selectedScreen();
  if (!s) return;
  double maxHeight = kPanelHeightMaxFraction * s->frame.height;
  if (maxHeight < notchPanelHeight_()) setNotchPanelHeight(maxHeight);
  double maxWidth = kPanelWidthMaxFraction * s->frame.width;
  if (maxWidth < notchPanelWidth_()) setNotchPanelWidth(maxWidth);
}
void TeleprompterModel::setNotchMode(bool v) {
  notchMode_.assign(v);
  notchModeDidSet();
}
// Raises the width to at least the housing width plus kPanelWidthOverHousing, then caps it to the
// screen fraction. Each setNotchPanelWidth call clamps again in notchPanelWidthDidSet.
void TeleprompterModel::notchModeDidSet() {
  prefs_.setBool("cw.notchMode", notchMode_());
  double lower = notchGeometry().width + kPanelWidthOverHousing;
  if (notchPanelWidth_() < lower) setNotchPanelWidth(lower);
  if (auto s = selectedScreen()) {
    double maxWidth = kPanelWidthMaxFraction * s->frame.width;
    if (maxWidth < notchPanelWidth_()) setNotchPanelWidth(maxWidth);
  }
}
void TeleprompterModel::setNotchPanelWidth(double v) {
  notchPanelWidth_.assign(v);
  notchPanelWidthDidSet();
}
// Keeps the width between the housing width plus kPanelWidthOverHousing and a fraction of the
// selected screen's width. With no screen the upper bound is infinity.
void TeleprompterModel::notchPanelWidthDidSet() {
  double value = notchPanelWidth_();
  auto s = selectedScreen();
  double lower = geometryOf(s).width + kPanelWidthOverHousing;
  double upper = s ? kPanelWidthMaxFraction * s->frame.width : std::numeric_limits<double>::infinity();
  // When the lower bound is not finite or the upper is NaN, the assigned value is stored unclamped
  // and no re-assignment happens.
  if (!std::isfinite(lower) || std::isnan(upper)) {  // no usable screen: keep what was assigned
    writeDouble("cw.notchPanelWidth", value);
    return;
  }
  // The cap first; the lower bound wins when the bounds cross.
  double v = std::isnan(value) ? lower : std::min(value, upper);
  // For example, with lower 300 and upper 200, min(value, 200) is raised to 300, so the lower
  // bound wins. A NaN value becomes the lower bound.
  if (lower > v) v = lower;
  writeDouble("cw.notchPanelWidth", v);
  // Assigns again only when clamping changed the value. The next pass computes the same width and
  // stops.
  if (differs(notchPanelWidth_(), v)) setNotchPanelWidth(v);
}
void TeleprompterModel::setNotchPanelHeight(double v) {
  notchPanelHeight_.assign(v);
  notchPanelHeightDidSet();
}
void TeleprompterModel::notchPanelHeightDidSet() {
  double value = notchPanelHeight_();
  auto s = selectedScreen();
  double upper = s ? kPanelHeightMaxFraction * s->frame.height : std::numeric_limits<double>::infinity();
  if (std::isnan(upper)) {
    writeDouble("cw.notchPanelHeight", value);
    return;
  }
  // NaN becomes kPanelHeightMin. Otherwise the value is capped at the screen fraction and then
  // raised to kPanelHeightMin, so the minimum wins if the cap is lower.
  double v = std::isnan(value) ? kPanelHeightMin : std::max(std::min(value, upper), kPanelHeightMin);
  writeDouble("cw.notchPanelHeight", v);
  if (differs(notchPanelHeight_(), v)) setNotchPanelHeight(v);
}
void TeleprompterModel::setShortcut(CueAction a, CueWrightShortcut v) {
  shortcuts_[indexOf(a)]->assign(v);
  shortcutDidSet(a);
}
void TeleprompterModel::shortcutDidSet(CueAction a) {
  const auto& s = shortcut(a).get();
  const std::string key = shortcutKey(a);
  prefs_.setInteger(key, s.keyCode);
  // Clearing the top bit keeps the stored modifiers a non-negative int64, which the constructor's
  // mods < 0 check accepts on reload.
  prefs_.setInteger(key + ".mods", static_cast<std::int64_t>(s.modifiers & 0x7FFFFFFFFFFFFFFFull));
}
void TeleprompterModel::setMidiBinding(CueAction a, std::int64_t note) {
  midi_[indexOf(a)]->assign(note);
  // Stores whatever it is given, including -1 for unbound.
  prefs_.setInteger(midiKey(a), midi_[indexOf(a)]->get());
}
void TeleprompterModel::setScrollMode(ScrollMode v) {
  scrollMode_.assign(v);
  scrollModeDidSet();
}
void TeleprompterModel::scrollModeDidSet() { prefs_.setString("cw.scrollMode", std::string(rawValue(scrollMode_()))); }
void TeleprompterModel::setVadSensitivity(double v) { assignAndWrite(vadSensitivity_, "cw.vadSensitivity", v); }
void TeleprompterModel::setVadHoldDuration(double v) { assignAndWrite(vadHoldDuration_, "cw.vadHoldDuration", v); }
void TeleprompterModel::setSpeechLookAhead(double v) { assignAndWrite(speechLookAhead_, "cw.speechLookAhead", v); }
void TeleprompterModel::setSpeechSmoothing(double v) { assignAndWrite(speechSmoothing_, "cw.speechSmoothing", v); }
void TeleprompterModel::setScriptSlots(std::vector<std::string> v) {
  // Pads with empty strings or truncates. The slots are only published here, not written to the
  // store.
  v.resize(kScriptSlotCount);  // always five
  scriptSlots_.assign(std::move(v));
}

// ---------------------------------------------------------------- playback

void TeleprompterModel::beginTransition() {
  // The snapshot is taken before any state changes, so scrub can see whether a scrub in the same
  // direction was already running.
  preTransitionWasPlaying_ = isPlaying_();
  preTransitionWasScrubbing_ = isScrubbing_();
  preTransitionDirection_ = direction_();
  // Bumped on every transition, so observers see one even when no other value changes.
  transitionToken_.assign(transitionToken_() + 1);
}

void TeleprompterModel::cancelCountdown() {
  if (pendingPlayTask_) {
    pendingPlayTask_->cancel();
    pendingPlayTask_.reset();
  }
  // Cleared even when no task was pending, so the state is consistent after any command.
  isCountingDown_.assign(false);
  countdownEndDate_.assign(std::nullopt);
}

void TeleprompterModel::pause() {
  beginTransition();
  cancelCountdown();
  isPlaying_.assign(false);
  isScrubbing_.assign(false);
}

void TeleprompterModel::startPlayback() {
  beginTransition();
  cancelCountdown();
  isPlaying_.assign(false);
  atStart_.assign(false);
  double delay = startDelaySeconds_();
  // !(delay >= 0) also catches NaN, which a delay < 0 test would let through.
  if (!(delay >= 0)) delay = 0;  // negative and NaN
  if (delay != 0) {
    Duration d = durationFromSeconds(delay);
    isCountingDown_.assign(true);
    // The end time is saturated, so a very long delay cannot overflow the clock value.
    countdownEndDate_.assign(addSaturating(mainQueue_.now(), d));
    // The task holds only a weak copy of alive_ and calls countdownFinished only while alive_
    // still has an owner. The captured this is therefore used only in that case.
    std::weak_ptr<int> alive = alive_;
    pendingPlayTask_ = std::make_shared<WorkItem>([this, alive] {
      if (alive.lock()) countdownFinished();
    });
    mainQueue_.schedule(pendingPlayTask_, d);
  } else {
    isCountingDown_.assign(false);
    countdownEndDate_.assign(std::nullopt);
    isPlaying_.assign(true);
  }
}

// Ending the countdown is its own transition, so the snapshot and token move again.
void TeleprompterModel::countdownFinished() {
  beginTransition();
  isCountingDown_.assign(false);
  countdownEndDate_.assign(std::nullopt);
  isPlaying_.assign(true);
}

void TeleprompterModel::resumePlayback() {
  beginTransition();
  cancelCountdown();
  isScrubbing_.assign(false);
  direction_.assign(1.0);
  atStart_.assign(false);
  isPlaying_.assign(true);
}

void TeleprompterModel::togglePlayPause() {
  // Order of precedence: a running or counting-down script pauses. A scrub resumes at once without
  // a countdown. Only at the start does a countdown run, and any other paused state resumes
  // directly.
  if (isPlaying_() || isCountingDown_()) pause();
  else if (isScrubbing_()) resumePlayback();
  else if (atStart_()) startPlayback();
  else resumePlayback();
}

void TeleprompterModel::restart() {
  beginTransition();
  cancelCountdown();
  isPlaying_.assign(false);
  isScrubbing_.assign(false);
  direction_.assign(1.0);
  atStart_.assign(true);
  // Only speech tracking has its scroll proportion reset, and -1 is also its initial value.
  if (scrollMode_() == ScrollMode::speechTracked) speechScrollProportion_.assign(-1.0);
  // Bumped so observers see a restart even when the play state was already stopped at the start.
  scrollResetToken_.assign(scrollResetToken_() + 1);
}

void TeleprompterModel::scrubReverse() { scrub(-1.0); }
void TeleprompterModel::scrubForward() { scrub(1.0); }

void TeleprompterModel::scrub(double d) {
  beginTransition();
  // The same command again ends the scrub where the script stands.
  if (preTransitionWasScrubbing_ && (d < 0 ? preTransitionDirection_ < 0 : preTransitionDirection_ > 0)) {
    // Pressing the same scrub again stops it where it is. For example, scrubForward while
    // scrubbing forward leaves isPlaying false and direction 1. The opposite scrub falls through
    // and reverses.
    isScrubbing_.assign(false);
    return;
  }
  cancelCountdown();
  isPlaying_.assign(false);
  isCountingDown_.assign(false);
  countdownEndDate_.assign(std::nullopt);
  direction_.assign(d);
  atStart_.assign(false);
  isScrubbing_.assign(true);
}

void TeleprompterModel::handleVoiceActivity(bool isSpeaking) {
  // Voice activity is ignored in every mode but voiceActivated.
  if (scrollMode_() != ScrollMode::voiceActivated) return;
  if (isSpeaking) {
    // Speech while already running or counting down changes nothing.
    if (isPlaying_() || isCountingDown_()) return;
    if (atStart_()) {
      startPlayback();
      return;
    }
    // Resumes at once with no countdown, like resumePlayback, but leaves atStart_ as it is because
    // it is already false here.
    beginTransition();
    cancelCountdown();
    isScrubbing_.assign(false);
    direction_.assign(1.0);
    isPlaying_.assign(true);
  } else if (isPlaying_() || isCountingDown_()) {
    // Silence pauses a countdown too, not only playback.
    pause();
  }
}

// ---------------------------------------------------------------- slots

bool TeleprompterModel::loadSlot(int index) {
  if (!validSlot(index)) return false;
  const std::string& text = scriptSlots_()[static_cast<size_t>(index)];
  // A blank slot loads nothing. The function returns false and leaves the script as it was.
  if (isBlank(text)) return false;
  setScript(text);
  restart();
  return true;
}

void TeleprompterModel::saveSlot(int index) {
  if (!validSlot(index)) return;
  // Persists the slot's in-memory text, which setSlotText edited, and makes it the current script
  // without restarting playback.
  const std::string text = scriptSlots_()[static_cast<size_t>(index)];
  prefs_.setString(slotKey(index), text);
  setScript(text);
}

std::string TeleprompterModel::slotText(int index) const {
  if (!validSlot(index)) return {};
  return scriptSlots_()[static_cast<size_t>(index)];
}

void TeleprompterModel::setSlotText(std::string text, int index) {
  if (!validSlot(index)) return;
  // Called on every keystroke in the editor: the edited slot's old text is never copied.
  const std::vector<std::string>& current = scriptSlots_();
  // Builds a whole new vector because Published is only ever replaced as a whole value.
  std::vector<std::string> slots;
  slots.reserve(current.size());
  for (std::size_t i = 0; i < current.size(); ++i)
    slots.push_back(i == static_cast<std::size_t>(index) ? std::move(text) : current[i]);
  scriptSlots_.assign(std::move(slots));
}

// ---------------------------------------------------------------- displays

std::optional<ScreenInfo> TeleprompterModel::screen(std::uint32_t displayID) const {
  // ID 0 skips the search. An unknown ID falls back to the main screen, then the first screen, and
  // then nullopt.
  if (displayID != 0) {
    for (const auto& s : screens_.screens())
      if (s.displayID && *s.displayID == displayID) return s;
  }
  if (auto main = screens_.mainScreen()) return main;
  auto all = screens_.screens();
  if (!all.empty()) return all.front();
  return std::nullopt;
}

std::optional<ScreenInfo> TeleprompterModel::selectedScreen() const { return screen(selectedDisplayID_()); }

bool TeleprompterModel::hasNotch(const std::optional<ScreenInfo>& given) const {
  std::optional<ScreenInfo> s = given;
  // With no screen given, this checks the main screen or the first screen, not the selected
  // display.
  if (!s) s = screens_.mainScreen();
  if (!s) {
    auto all = screens_.screens();
    if (!all.empty()) s = all.front();
  }
  return s && s->topInset > 0;
}

NotchGeometry TeleprompterModel::geometryOf(const std::optional<ScreenInfo>& s) {
  // Without a screen the default geometry is returned. The housing width is the frame width minus
  // both auxiliary top areas plus kHousingWidthExtra. For example, a frame of 1512 with areas of
  // 660 each gives 192 plus the extra.
  NotchGeometry g;
  if (!s) return g;
  if (s->auxiliaryTopLeftArea && s->auxiliaryTopRightArea)
    g.width = s->frame.width - s->auxiliaryTopLeftArea->width - s->auxiliaryTopRightArea->width + kHousingWidthExtra;
  // The height is set only when the screen has a positive top inset.
  if (s->topInset > 0) g.height = s->topInset;
  return g;
}

NotchGeometry TeleprompterModel::notchGeometry() const { return geometryOf(selectedScreen()); }

Size TeleprompterModel::defaultPanelSize(const std::optional<ScreenInfo>& s) {
  if (!s) return {480, 150};
  double d = kPanelHeightMaxFraction * s->frame.height - kPanelHeightMin;
  // The width is a quarter of the screen width. The height is kPanelHeightMin plus 8/95 of the
  // span between the minimum and the screen's maximum, so a span of 950 gives the minimum plus 80.
  // With no span the height is just the minimum.
  return {0.25 * s->frame.width, d > 0 ? kPanelHeightMin + d * 8 / 95 : kPanelHeightMin};
}

// ---------------------------------------------------------------- shortcuts and MIDI

std::optional<CueAction> TeleprompterModel::midiAction(std::uint8_t note) const {
  // If two actions share a note, the first one in kMidiOrder wins.
  for (CueAction a : kMidiOrder)
    if (midiBinding(a)() == static_cast<std::int64_t>(note)) return a;
  return std::nullopt;
}

void TeleprompterModel::resetShortcuts() {
  // Unlike resetToDefaults, this also resets virtualCamera and record, and it clears every MIDI
  // binding to -1.
  for (CueAction a : {CueAction::playPause, CueAction::restart, CueAction::virtualCamera, CueAction::record,
                      CueAction::loadSlot1, CueAction::loadSlot2, CueAction::loadSlot3, CueAction::loadSlot4,
                      CueAction::loadSlot5, CueAction::reverse, CueAction::forward})
    setShortcut(a, defaultShortcut(a));
  for (CueAction a : kMidiOrder) setMidiBinding(a, -1);
}

// ---------------------------------------------------------------- reset

void TeleprompterModel::resetToDefaults() {
  // Leaves the script, slots, hideFromCapture and MIDI bindings alone. The display is reset before
  // notch mode and panel size, so their clamps use the main screen.
  setSpeed(20);
  setFontSize(15);
  setFontName("Helvetica Neue");
  setLineSpacing(10);
  setSidePadding(45);
  setTopFadeSize(0.62);
  setTopFadeOpacity(1.0);
  setBottomFadeStart(0.4);
  setTextColor(RGBAColor::white());
  setOpacity(1.0);
  setStartDelaySeconds(2.0);
  setPanelColor(RGBAColor::black());
  setClickThrough(false);
  setEyelineEnabled(false);
  setEyelineOpacity(0.75);
  setEyelineCameraOpacity(1.0);
  setControlPanelsVisible(true);
  setSelectedDisplayID(0);
  // Notch mode follows whether the main screen, or the first screen if there is no main one, has a
  // notch.
  setNotchMode(hasNotch(std::nullopt));
  // Without any screen the panel keeps its size.
  if (auto s = selectedScreen()) {
    Size size = defaultPanelSize(s);
    setNotchPanelWidth(size.width);
    setNotchPanelHeight(size.height);
  }
  // This list leaves out virtualCamera and record, so their shortcuts survive a reset.
  for (CueAction a : {CueAction::playPause, CueAction::restart, CueAction::loadSlot1, CueAction::loadSlot2,
                      CueAction::loadSlot3, CueAction::loadSlot4, CueAction::loadSlot5, CueAction::reverse,
                      CueAction::forward})
    setShortcut(a, defaultShortcut(a));
  setScrollMode(ScrollMode::manual);
  setVadSensitivity(75);
  setVadHoldDuration(0.5);
  setSpeechLookAhead(30);
  setSpeechSmoothing(60);
}

// ---------------------------------------------------------------- encodings

void TeleprompterModel::saveColor(const RGBAColor& c, const std::string& key) {
  // A colour with a non-finite component has no stored form; the older stored one stays.
  if (!std::isfinite(c.red) || !std::isfinite(c.green) || !std::isfinite(c.blue) || !std::isfinite(c.alpha)) return;
  // Stored as a four-element list in red, green, blue, alpha order, which loadColor reads back.
  prefs_.set(key, PrefValue(PrefValue::Array{c.red, c.green, c.blue, c.alpha}));
}

std::optional<RGBAColor> TeleprompterModel::loadColor(const Preferences& prefs, const std::string& key) {
  auto list = prefs.arrayValue(key);
  if (!list) return std::nullopt;
  std::vector<double> parts;
  for (const auto& e : *list) {
    auto d = exactDouble(e);
    if (!d) return std::nullopt;
    parts.push_back(*d);
  }
  // Only an exact count of four is accepted. A longer or shorter list returns nullopt, and so does
  // any element that is not an exact number.
  if (parts.size() != 4) return std::nullopt;
  return RGBAColor{parts[0], parts[1], parts[2], parts[3]};
}

std::vector<std::string> TeleprompterModel::sanitizedRecentFonts(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const auto& n : names)
    if (n == kSystemFontName || fonts_.canCreateFont(n)) out.push_back(n);
  return out;
}

std::vector<std::string> TeleprompterModel::addRecentFont(const std::string& name) {
  // Removes every copy of the name, puts it first and caps the list at kMaxRecentFonts. For
  // example, adding B to [A, B, C] gives [B, A, C].
  auto list = sanitizedRecentFonts(prefs_.stringArrayValue(kRecentFontsKey).value_or(std::vector<std::string>{}));
  std::erase(list, name);
  list.insert(list.begin(), name);
  if (list.size() > kMaxRecentFonts) list.resize(kMaxRecentFonts);
  prefs_.setStringArray(kRecentFontsKey, list);
  return list;
}

}  // namespace cw
