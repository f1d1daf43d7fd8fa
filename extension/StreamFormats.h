// StreamFormats: the one format both streams offer (BGRA, 1280 x 720, 1/30 s minimum and
// maximum frame duration, no list of valid durations), built anew on each call, and the
// stream properties both report.
#pragma once

#include <vector>

#include "platform/vcam/ProviderSources.h"

namespace cw::extension {

[[nodiscard]] std::vector<vcam::StreamFormat> makeFormats();
[[nodiscard]] vcam::PropertyNames streamPropertyNames();
// Active format index 0 and frame duration 1/30 s, for each of them that was asked.
[[nodiscard]] vcam::PropertyMap streamPropertiesFor(const vcam::PropertyNames& asked);
// The active format index the values carry, if they carry one.
[[nodiscard]] std::optional<std::int64_t> activeFormatIndexIn(const vcam::PropertyMap& values);

}  // namespace cw::extension
