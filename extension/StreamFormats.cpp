/*
 * Builds the single BGRA format both streams share and answers the stream properties they report,
 * with the frame duration serving as both minimum and maximum.
 */
#include "extension/StreamFormats.h"

#include "extension/ExtensionContract.h"

namespace cw::extension {

std::vector<vcam::StreamFormat> makeFormats() {
  const vcam::Fraction duration{kFrameDurationValue, kFrameDurationTimescale};
  return {vcam::StreamFormat{kCodecBGRA, kFrameWidth, kFrameHeight, duration, duration}};
}

vcam::PropertyNames streamPropertyNames() {
  return {vcam::kPropertyActiveFormatIndex, vcam::kPropertyFrameDuration};
}

vcam::PropertyMap streamPropertiesFor(const vcam::PropertyNames& asked) {
  vcam::PropertyMap out;
  // Index 0 because makeFormats offers exactly one format.
  if (asked.count(vcam::kPropertyActiveFormatIndex)) out[vcam::kPropertyActiveFormatIndex] = std::int64_t{0};
  if (asked.count(vcam::kPropertyFrameDuration))
    out[vcam::kPropertyFrameDuration] = vcam::Fraction{kFrameDurationValue, kFrameDurationTimescale};
  return out;
}

std::optional<std::int64_t> activeFormatIndexIn(const vcam::PropertyMap& values) {
  auto it = values.find(vcam::kPropertyActiveFormatIndex);
  if (it == values.end()) return std::nullopt;
  // get_if yields null when the value holds another alternative, such as a Fraction, which then
  // counts as no index.
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) return *i;
  return std::nullopt;
}

}  // namespace cw::extension
