/*
 * Turns the text height, scroll offset and speed into the strip's read-out text and progress-line
 * length, and the script slots into dot colours. wholeSecondsLeft feeds timeLeftText, which
 * readoutLabel extends with a reading speed, while progressFraction feeds progressBarLength. These
 * are free functions with no shared state.
 */
#include "app/teleprompter/StatusBar.h"

#include <algorithm>
#include <cmath>

#include "app/teleprompter/ReadingSpeed.h"
#include "app/widgets/ViewStyle.h"
#include "platform/foundation/Unicode.h"

namespace cw {

std::optional<std::int64_t> wholeSecondsLeft(double textHeight, double offset, double speed) {
  double total = speed > 0 ? textHeight / speed : 0;
  // Past a whole number or infinite: a speed barely above 0. Subtracting then would give
  // infinity minus infinity, a 0 that is plainly wrong.
  if (!std::isfinite(total)) return std::nullopt;
  // With text 1200 high, offset 600 and speed 20, total is 60 and remaining is 60 - 30 = 30
  // seconds. Without a positive speed, total is already 0.
  double remaining = speed > 0 ? total - offset / speed : total;
  // Written with a negation so that a NaN is caught along with a negative value. An offset past
  // the end of the text therefore yields 0 seconds.
  if (!(remaining >= 0)) remaining = 0;
  double whole = std::trunc(remaining);
  if (!fitsInt64(whole)) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

std::string timeLeftText(double textHeight, double offset, double speed) {
  if (!(textHeight > 0)) return {};
  auto seconds = wholeSecondsLeft(textHeight, offset, speed);
  if (!seconds) return std::string(kUnknownTimeLeft);
  // The seconds are never negative after the clamp, so s lies in 0 to 59. For example, 30 seconds
  // gives "-0:30".
  std::int64_t s = *seconds % 60;
  return "-" + std::to_string(*seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::string readoutLabel(std::string_view script, double textHeight, double offset, double speed) {
  std::string time = timeLeftText(textHeight, offset, speed);
  // An empty result or the unknown marker is passed through unchanged, so no WPM is appended to
  // either one.
  if (time.empty() || time == kUnknownTimeLeft) return time;
  auto wpm = wordsPerMinute(script, textHeight, speed);
  if (!wpm) return time;
  return time + " / " + std::to_string(*wpm) + " WPM";
}

double progressFraction(double offset, double textHeight) {
  if (!(textHeight > 0)) return 0;
  double q = offset / textHeight;
  // A negative or NaN offset gives 0. An offset of 1500 on text 1200 high gives 1.25, which the
  // next line cuts to 1.
  if (!(q >= 0)) return 0;
  return std::min(q, 1.0);
}

double progressBarLength(double offset, double textHeight, double width) {
  double length = (width - 2 * kProgressBarInset) * progressFraction(offset, textHeight);
  // A strip narrower than both insets goes negative here: width 40 gives (40 - 56) × fraction, so
  // the result is clamped to 0.
  return length >= 0 ? length : 0;
}

RGBAColor slotDotColor(std::string_view slot, std::string_view script) {
  if (isBlank(slot)) return withOpacity(kWhite, kSlotDotEmptyOpacity);
  // This is an exact string comparison, so every slot equal to the script turns blue, duplicates
  // included.
  if (slot == script) return kSlotCurrentBlue;
  return withOpacity(kWhite, kSlotDotFilledOpacity);
}

std::array<RGBAColor, 5> slotDotColors(const std::vector<std::string>& slots, std::string_view script) {
  std::array<RGBAColor, 5> colors;
  for (std::size_t i = 0; i < colors.size(); ++i)
    colors[i] = slotDotColor(i < slots.size() ? std::string_view(slots[i]) : std::string_view(), script);
  return colors;
}

}  // namespace cw
