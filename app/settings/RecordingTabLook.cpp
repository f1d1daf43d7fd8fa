/*
 * Turns the recording model's published values into what the recording tab draws: the block for
 * the access status, picker entries for devices, quality presets and frame rates, and the
 * last-recording line. Frame rates go through frameRateTag for both the entries and the selection,
 * so a target rate selects an entry only when their whole-number parts agree. writeFrameRate
 * parses the picker's text back into a number and calls the setter once in every case.
 */
#include "app/settings/RecordingTabLook.h"

#include <charconv>
#include <cmath>

namespace cw {
namespace {
constexpr double kMaxFrameRate = 1'000'000;
}  // namespace

RecordingBlock recordingBlock(RecordingModel::PermissionStatus status) {
  switch (status) {
    case RecordingModel::PermissionStatus::unknown: return RecordingBlock::noteAndSections;
    case RecordingModel::PermissionStatus::denied: return RecordingBlock::deniedBanner;
    case RecordingModel::PermissionStatus::granted: return RecordingBlock::sections;
  }
  // Fallback for a value outside the enum; it is treated the same as unknown.
  return RecordingBlock::noteAndSections;
}

std::vector<PickerEntry> deviceEntries(const std::vector<CaptureDevice>& devices) {
  std::vector<PickerEntry> out;
  out.reserve(devices.size());
  for (const CaptureDevice& d : devices) out.push_back({d.localizedName, d.uniqueID});
  return out;
}

std::vector<PickerEntry> qualityEntries() {
  std::vector<PickerEntry> out;
  // The entries follow the order of QualityPreset::all().
  for (const RecordingModel::QualityPreset& p : RecordingModel::QualityPreset::all()) out.push_back({p.label, p.id});
  return out;
}

std::optional<std::string> frameRateTag(double fps) {
  // The NaN, infinity and range checks run before the cast, so the cast cannot overflow.
  // Truncation drops the fraction, so 29.97 gives "29".
  if (!std::isfinite(fps) || fps < 0 || fps > kMaxFrameRate) return std::nullopt;
  return std::to_string(static_cast<long long>(std::trunc(fps)));
}

std::vector<PickerEntry> frameRateEntries(const std::vector<double>& availableFPS) {
  std::vector<PickerEntry> out;
  for (double fps : availableFPS)
    if (std::optional<std::string> tag = frameRateTag(fps)) out.push_back({*tag + " fps", *tag});
  return out;
}

void writeFrameRate(std::string_view text, double current, const std::function<void(double)>& set) {
  double parsed = 0;
  const char* end = text.data() + text.size();
  // from_chars in its default general format parses "60" to 60. It stops early on "60fps" or "60 "
  // and fails on an empty text.
  const auto [at, error] = std::from_chars(text.data(), end, parsed);
  // Every condition must hold. For example, "60 " stops short of `end`, so the current value is
  // written again instead.
  const bool whole = !text.empty() && error == std::errc() && at == end && std::isfinite(parsed);
  set(whole ? parsed : current);
}

LastRecordingLine lastRecordingLine(const std::optional<std::filesystem::path>& lastSaved,
                                    const std::optional<std::string>& lastError) {
  // A saved path wins even when an error is also set, and only its file name is shown.
  if (lastSaved) return {LastRecordingKind::fileName, lastSaved->filename().string()};
  if (lastError) return {LastRecordingKind::error, "Error: " + *lastError};
  return {LastRecordingKind::none, "None yet"};
}

}  // namespace cw
