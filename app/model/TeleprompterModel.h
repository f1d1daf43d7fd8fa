// TeleprompterModel: the one shared state of the teleprompter: the script and its five
// slots, appearance, panel geometry, shortcuts and MIDI bindings, the scroll mode and its
// hands-free parameters, and the playback state machine.
//
// Every setting is read once from the preferences at construction (a default when the key
// is absent or holds another type) and written back at every assignment. Each persisted
// setting has a setter (publish, then the after-assignment step: the write and its
// follow-up) and the after-assignment step alone (`...DidSet`).
//
//   TeleprompterModel model(prefs, screens, fonts, mainQueue);
//   auto token = model.speed().publisher().dropFirst().sink([](double v) { ... });
//   model.setSpeed(30);          // publishes 30, then writes "cw.speed"
//   model.togglePlayPause();     // at the top: counts down startDelaySeconds, then plays
//
// Main thread only. The countdown runs on the main-queue scheduler.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/CueAction.h"
#include "app/model/CueWrightShortcut.h"
#include "app/model/RGBAColor.h"
#include "app/model/ScrollMode.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FontLookup.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/ScreenProvider.h"

namespace cw {

// The built-in first script, also the first slot's default.
extern const char* const kDefaultScript;

// Exclusive upper bound for the int slot indices taken by loadSlot, saveSlot, slotText and
// setSlotText; a negative index also falls outside the range.
inline constexpr int kScriptSlotCount = 5;
// Length limit for the recent-font list; a std::vector does not cap itself, so whatever builds the
// list has to keep it at ten names or fewer.
inline constexpr std::size_t kMaxRecentFonts = 10;

// Panel geometry limits (points).
inline constexpr double kHousingWidthFallback = 185;
// Together with the width above, this is the housing size used when no screen supplies one;
// NotchGeometry starts from this pair.
inline constexpr double kHousingHeightFallback = 32;
inline constexpr double kHousingWidthExtra = 4;
inline constexpr double kPanelWidthOverHousing = 34;
// A dimensionless fraction, unlike the point values around it; for example, 0.65 of a 1,512-point
// length is 982.8 points.
inline constexpr double kPanelWidthMaxFraction = 0.65;
inline constexpr double kPanelHeightMin = 80;
// Also a fraction rather than points; 0.95 of a 982-point length is 932.9 points.
inline constexpr double kPanelHeightMaxFraction = 0.95;
inline constexpr double kNotchWidthCapAtLaunch = 700;
// Lower of the two side-padding limits; with the upper one at 150, they bound a span of 125
// points.
inline constexpr double kSidePaddingMin = 25;
inline constexpr double kSidePaddingMax = 150;

// A housing size in points. Default-constructed, it equals the fallback pair, which is the same
// size geometryFor reports when it is given no screen.
struct NotchGeometry {
  double width = kHousingWidthFallback;
  double height = kHousingHeightFallback;
};

// Every observable value is a Published member that is exposed read-only. Outside code therefore
// changes state only through the setters and operations declared here.
class TeleprompterModel final : public ObservableObject {
 public:
  // Runs the construction sequence: reads every key, detects the notch on first launch.
  TeleprompterModel(Preferences& prefs, const ScreenProvider& screens, const FontLookup& fonts, Scheduler& mainQueue);
  // Out of line and overriding the base destructor; destroying the model releases alive_, which
  // expires any weak handle taken from it.
  ~TeleprompterModel() override;

  // ---- Persisted settings (read, subscribe) ----
  [[nodiscard]] const Published<std::string>& script() const { return script_; }
  // Each getter returns a const reference to the Published member itself. Callers can subscribe
  // through publisher(), or read the current value with a second call, as in speed()().
  [[nodiscard]] const Published<double>& speed() const { return speed_; }
  [[nodiscard]] const Published<double>& fontSize() const { return fontSize_; }
  [[nodiscard]] const Published<std::vector<std::string>>& recentFontNames() const { return recentFontNames_; }
  [[nodiscard]] const Published<std::string>& fontName() const { return fontName_; }
  [[nodiscard]] const Published<double>& lineSpacing() const { return lineSpacing_; }
  [[nodiscard]] const Published<double>& sidePadding() const { return sidePadding_; }
  [[nodiscard]] const Published<double>& topFadeSize() const { return topFadeSize_; }
  [[nodiscard]] const Published<double>& topFadeOpacity() const { return topFadeOpacity_; }
  [[nodiscard]] const Published<double>& bottomFadeStart() const { return bottomFadeStart_; }
  [[nodiscard]] const Published<RGBAColor>& textColor() const { return textColor_; }
  [[nodiscard]] const Published<double>& opacity() const { return opacity_; }
  [[nodiscard]] const Published<double>& startDelaySeconds() const { return startDelaySeconds_; }
  [[nodiscard]] const Published<RGBAColor>& panelColor() const { return panelColor_; }
  [[nodiscard]] const Published<bool>& clickThrough() const { return clickThrough_; }
  [[nodiscard]] const Published<bool>& hideFromCapture() const { return hideFromCapture_; }
  [[nodiscard]] const Published<bool>& eyelineEnabled() const { return eyelineEnabled_; }
  [[nodiscard]] const Published<double>& eyelineOpacity() const { return eyelineOpacity_; }
  [[nodiscard]] const Published<double>& eyelineCameraOpacity() const { return eyelineCameraOpacity_; }
  [[nodiscard]] const Published<bool>& controlPanelsVisible() const { return controlPanelsVisible_; }
  // A 32-bit display identifier; screen(displayID) resolves such an identifier to an optional
  // ScreenInfo.
  [[nodiscard]] const Published<std::uint32_t>& selectedDisplayID() const { return selectedDisplayID_; }
  [[nodiscard]] const Published<bool>& notchMode() const { return notchMode_; }
  [[nodiscard]] const Published<double>& notchPanelWidth() const { return notchPanelWidth_; }
  [[nodiscard]] const Published<double>& notchPanelHeight() const { return notchPanelHeight_; }
  // Indexes the array with indexOf(a) and dereferences the pointer with no null check, so every
  // entry of shortcuts_ must hold an object before the first call.
  [[nodiscard]] const Published<CueWrightShortcut>& shortcut(CueAction a) const { return *shortcuts_[indexOf(a)]; }
  // Same lookup in midi_; the binding is a 64-bit integer, wider than the 8-bit note that
  // midiAction takes.
  [[nodiscard]] const Published<std::int64_t>& midiBinding(CueAction a) const { return *midi_[indexOf(a)]; }
  [[nodiscard]] const Published<ScrollMode>& scrollMode() const { return scrollMode_; }
  [[nodiscard]] const Published<double>& vadSensitivity() const { return vadSensitivity_; }
  [[nodiscard]] const Published<double>& vadHoldDuration() const { return vadHoldDuration_; }
  [[nodiscard]] const Published<double>& speechLookAhead() const { return speechLookAhead_; }
  [[nodiscard]] const Published<double>& speechSmoothing() const { return speechSmoothing_; }
  [[nodiscard]] const Published<std::vector<std::string>>& scriptSlots() const { return scriptSlots_; }

  // The shortcut and MIDI fields by name.
  [[nodiscard]] const Published<CueWrightShortcut>& shortcutPlayPause() const { return shortcut(CueAction::playPause); }
  [[nodiscard]] const Published<CueWrightShortcut>& shortcutRestart() const { return shortcut(CueAction::restart); }
  [[nodiscard]] const Published<CueWrightShortcut>& shortcutReverse() const { return shortcut(CueAction::reverse); }
  [[nodiscard]] const Published<CueWrightShortcut>& shortcutForward() const { return shortcut(CueAction::forward); }
  [[nodiscard]] const Published<CueWrightShortcut>& shortcutVirtualCamera() const { return shortcut(CueAction::virtualCamera); }
  [[nodiscard]] const Published<CueWrightShortcut>& shortcutRecord() const { return shortcut(CueAction::record); }
  // Likewise for midiBinding(): each one names a fixed CueAction.
  [[nodiscard]] const Published<std::int64_t>& midiPlayPause() const { return midiBinding(CueAction::playPause); }
  [[nodiscard]] const Published<std::int64_t>& midiRestart() const { return midiBinding(CueAction::restart); }
  [[nodiscard]] const Published<std::int64_t>& midiReverse() const { return midiBinding(CueAction::reverse); }
  [[nodiscard]] const Published<std::int64_t>& midiForward() const { return midiBinding(CueAction::forward); }
  [[nodiscard]] const Published<std::int64_t>& midiVirtualCamera() const { return midiBinding(CueAction::virtualCamera); }
  [[nodiscard]] const Published<std::int64_t>& midiRecord() const { return midiBinding(CueAction::record); }

  // ---- Setters of persisted settings: publish, then the after-assignment step ----
  void setScript(std::string v);
  // Also the remote's speed and font-size operations: stored unchanged (the remote clamps
  // first) and written; no transition.
  void setSpeed(double v);
  void setFontSize(double v);
  // Taken by value, so a caller's temporary string can be moved in rather than copied.
  void setFontName(std::string v);
  void setLineSpacing(double v);
  void setSidePadding(double v);
  void setTopFadeSize(double v);
  void setTopFadeOpacity(double v);
  void setBottomFadeStart(double v);
  void setTextColor(RGBAColor v);
  void setOpacity(double v);
  void setStartDelaySeconds(double v);
  void setPanelColor(RGBAColor v);
  void setClickThrough(bool v);
  void setHideFromCapture(bool v);
  void setEyelineEnabled(bool v);
  void setEyelineOpacity(double v);
  void setEyelineCameraOpacity(double v);
  void setControlPanelsVisible(bool v);
  void setSelectedDisplayID(std::uint32_t v);
  void setNotchMode(bool v);
  void setNotchPanelWidth(double v);
  void setNotchPanelHeight(double v);
  // Indexed by action, like the getters; shortcutDidSet(a) is the after-assignment step alone for
  // the same action.
  void setShortcut(CueAction a, CueWrightShortcut v);
  // The note is stored as a 64-bit value, the same type that midiBinding() publishes.
  void setMidiBinding(CueAction a, std::int64_t note);
  void setScrollMode(ScrollMode v);
  void setVadSensitivity(double v);
  void setVadHoldDuration(double v);
  void setSpeechLookAhead(double v);
  void setSpeechSmoothing(double v);
  // Lists that only publish; their owning operations write them.
  void setRecentFontNames(std::vector<std::string> v) { recentFontNames_.assign(std::move(v)); }
  void setScriptSlots(std::vector<std::string> v);

  // ---- After-assignment steps alone (write the current value and its follow-up) ----
  void eyelineEnabledDidSet();
  void scrollModeDidSet();
  void controlPanelsVisibleDidSet();
  void sidePaddingDidSet();
  void fontNameDidSet();
  void selectedDisplayIDDidSet();
  void notchModeDidSet();
  void notchPanelWidthDidSet();
  void notchPanelHeightDidSet();
  void shortcutDidSet(CueAction a);

  // ---- Transient state ----
  [[nodiscard]] const Published<bool>& isPlaying() const { return isPlaying_; }
  [[nodiscard]] const Published<bool>& isCountingDown() const { return isCountingDown_; }
  [[nodiscard]] const Published<bool>& vadIsListening() const { return vadIsListening_; }
  [[nodiscard]] const Published<float>& vadCurrentRMS() const { return vadCurrentRMS_; }
  [[nodiscard]] const Published<std::string>& speechTrackingStatus() const { return speechTrackingStatus_; }
  [[nodiscard]] const Published<bool>& isSpeechTracking() const { return isSpeechTracking_; }
  [[nodiscard]] const Published<double>& speechScrollProportion() const { return speechScrollProportion_; }
  // An optional MonoTime: empty means no end point is set, and a set value is a point on the
  // monotonic clock from Clock.h rather than wall time.
  [[nodiscard]] const Published<std::optional<MonoTime>>& countdownEndDate() const { return countdownEndDate_; }
  [[nodiscard]] const Published<bool>& atStart() const { return atStart_; }
  [[nodiscard]] const Published<bool>& isScrubbing() const { return isScrubbing_; }
  // The sign gives the scroll direction: the controls panel highlights scrub reverse when it is
  // negative and scrub forward when it is positive.
  [[nodiscard]] const Published<double>& direction() const { return direction_; }
  [[nodiscard]] const Published<std::int64_t>& scrollResetToken() const { return scrollResetToken_; }
  [[nodiscard]] const Published<std::int64_t>& transitionToken() const { return transitionToken_; }
  // Plain values, not Published: reading one gives a snapshot, and there is no way to subscribe to
  // its changes.
  [[nodiscard]] bool preTransitionWasPlaying() const { return preTransitionWasPlaying_; }
  [[nodiscard]] bool preTransitionWasScrubbing() const { return preTransitionWasScrubbing_; }
  [[nodiscard]] double preTransitionDirection() const { return preTransitionDirection_; }
  // Returned by reference; a caller that copies the shared_ptr keeps the work item alive for as
  // long as the copy lasts.
  [[nodiscard]] const std::shared_ptr<WorkItem>& pendingPlayTask() const { return pendingPlayTask_; }

  // These inline setters only assign, which notifies subscribers; none of them writes to
  // preferences.
  void setVadIsListening(bool v) { vadIsListening_.assign(v); }
  void setVadCurrentRMS(float v) { vadCurrentRMS_.assign(v); }
  void setSpeechTrackingStatus(std::string v) { speechTrackingStatus_.assign(std::move(v)); }
  void setIsSpeechTracking(bool v) { isSpeechTracking_.assign(v); }
  void setSpeechScrollProportion(double v) { speechScrollProportion_.assign(v); }

  // Installed by the hands-free wiring; play/pause in the voice-driven modes calls it.
  std::function<void()> onToggleVADListening;

  // ---- Playback ----
  void togglePlayPause();
  void restart();
  void scrubReverse();
  void scrubForward();
  void handleVoiceActivity(bool isSpeaking);
  void beginTransition();
  void cancelCountdown();
  void startPlayback();
  void resumePlayback();
  void countdownFinished();
  // Pause: the common tail of toggling off and of silence.
  void pause();

  // ---- Script slots (index 0-4; anything else is refused) ----
  bool loadSlot(int index);
  void saveSlot(int index);
  // Returns the text by value, so later changes to the slot do not alter a string already
  // returned.
  [[nodiscard]] std::string slotText(int index) const;
  // The text comes first and the index second, the reverse of the argument order in the other slot
  // calls.
  void setSlotText(std::string text, int index);

  // ---- Displays and geometry ----
  [[nodiscard]] std::optional<ScreenInfo> selectedScreen() const;
  [[nodiscard]] std::optional<ScreenInfo> screen(std::uint32_t displayID) const;
  [[nodiscard]] bool hasNotch(const std::optional<ScreenInfo>& screen = std::nullopt) const;
  [[nodiscard]] NotchGeometry notchGeometry() const;
  // The housing of a given screen (the fallback size without one).
  [[nodiscard]] static NotchGeometry geometryFor(const std::optional<ScreenInfo>& screen) { return geometryOf(screen); }
  // The displays the model places on (the settings' display picker lists them).
  [[nodiscard]] const ScreenProvider& screenProvider() const { return screens_; }

  // ---- Shortcuts and MIDI ----
  [[nodiscard]] std::optional<CueAction> midiAction(std::uint8_t note) const;
  void resetShortcuts();

  // ---- Reset ----
  void resetToDefaults();

  // ---- Preference encodings ----
  void saveColor(const RGBAColor& color, const std::string& key);
  // Static and given the preferences explicitly, so it can run before a model exists; an empty
  // result means the key yielded no colour.
  [[nodiscard]] static std::optional<RGBAColor> loadColor(const Preferences& prefs, const std::string& key);
  [[nodiscard]] std::vector<std::string> sanitizedRecentFonts(const std::vector<std::string>& names) const;
  // Returns the resulting list by value instead of assigning it here.
  std::vector<std::string> addRecentFont(const std::string& name);

 private:
  // The three helpers below are private steps shared by the setters.
  void writeDouble(const char* key, double v);
  // Combined assign-then-write helpers exist for only two setting types, double and bool.
  void assignAndWrite(Published<double>& p, const char* key, double v);
  void assignAndWrite(Published<bool>& p, const char* key, bool v);
  // Takes a signed direction, using the same sign convention as direction_.
  void scrub(double direction);
  void detectDefaultsAndCap(std::uint32_t storedDisplayID);
  static NotchGeometry geometryOf(const std::optional<ScreenInfo>& screen);
  // Static, so it depends only on the screen passed in and not on any model state.
  static Size defaultPanelSize(const std::optional<ScreenInfo>& screen);

  // The four collaborators are held by reference and not owned: each must outlive the model, and
  // mainQueue_ is the scheduler the countdown runs on.
  Preferences& prefs_;
  const ScreenProvider& screens_;
  const FontLookup& fonts_;
  Scheduler& mainQueue_;
  // While the model lives, this shared_ptr keeps the int alive. A std::weak_ptr taken from it
  // expires once the model's members are destroyed, unless another owning copy has been made.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // weak handle for posted work

  // Persisted settings, in the same order as the getters; members are initialised in this
  // declaration order, whatever order the constructor's initialiser list uses.
  Published<std::string> script_;
  Published<double> speed_;
  Published<double> fontSize_;
  Published<std::vector<std::string>> recentFontNames_;
  Published<std::string> fontName_;
  Published<double> lineSpacing_;
  Published<double> sidePadding_;
  Published<double> topFadeSize_;
  Published<double> topFadeOpacity_;
  Published<double> bottomFadeStart_;
  Published<RGBAColor> textColor_;
  Published<double> opacity_;
  Published<double> startDelaySeconds_;
  Published<RGBAColor> panelColor_;
  Published<bool> clickThrough_;
  Published<bool> hideFromCapture_;
  Published<bool> eyelineEnabled_;
  Published<double> eyelineOpacity_;
  Published<double> eyelineCameraOpacity_;
  Published<bool> controlPanelsVisible_;
  Published<std::uint32_t> selectedDisplayID_;
  Published<bool> notchMode_;
  Published<double> notchPanelWidth_;
  Published<double> notchPanelHeight_;
  // One Published per CueAction, indexed through indexOf. Because each is held by unique_ptr,
  // every entry starts null until it is filled.
  std::array<std::unique_ptr<Published<CueWrightShortcut>>, kCueActionCount> shortcuts_;
  std::array<std::unique_ptr<Published<std::int64_t>>, kCueActionCount> midi_;
  Published<ScrollMode> scrollMode_;
  Published<double> vadSensitivity_;
  Published<double> vadHoldDuration_;
  Published<double> speechLookAhead_;
  Published<double> speechSmoothing_;
  Published<std::vector<std::string>> scriptSlots_;

  // Transient state, also Published, so views can observe playback as it changes.
  Published<bool> isPlaying_;
  Published<bool> isCountingDown_;
  Published<bool> vadIsListening_;
  Published<float> vadCurrentRMS_;
  Published<std::string> speechTrackingStatus_;
  Published<bool> isSpeechTracking_;
  Published<double> speechScrollProportion_;
  Published<std::optional<MonoTime>> countdownEndDate_;
  Published<bool> atStart_;
  Published<bool> isScrubbing_;
  Published<double> direction_;
  Published<std::int64_t> scrollResetToken_;
  Published<std::int64_t> transitionToken_;
  // Until assigned, these read as not playing, not scrubbing, and direction 1.0, the forward sign
  // that direction_ also uses.
  bool preTransitionWasPlaying_ = false;
  bool preTransitionWasScrubbing_ = false;
  double preTransitionDirection_ = 1.0;
  // Starts empty; pendingPlayTask() returns this same handle.
  std::shared_ptr<WorkItem> pendingPlayTask_;
};

}  // namespace cw
