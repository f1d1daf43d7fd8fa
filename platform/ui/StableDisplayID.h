// StableDisplayID: the 32-bit display identifier of a screen, the same in every run for the
// same connector and monitor, and never 0 (0 means "automatic" in the stored display choice).
// FNV-1a over the screen's name, model and serial number (UTF-8, each ended by a zero byte but
// the last); a hash of 0 becomes 1.
//
//   std::uint32_t id = stableDisplayID("DP-1", "DELL U2720Q", "ABC123");
#pragma once

#include <cstdint>
#include <string_view>

namespace cw {

// Any thread; pure.
[[nodiscard]] std::uint32_t stableDisplayID(std::string_view name, std::string_view model,
                                            std::string_view serialNumber);

}  // namespace cw
