// KeyMonitorInstaller: installs and removes the application's local key-down monitor (the
// command routing supplies what it does).
//
//   std::optional<KeyMonitorToken> token = keys.installKeyMonitor();
//   if (token) keys.removeMonitor(*token);
//
// Main thread; never blocks.
#pragma once

#include <cstdint>
#include <optional>

namespace cw {

using KeyMonitorToken = std::uint64_t;

class KeyMonitorInstaller {
 public:
  virtual ~KeyMonitorInstaller() = default;
  // None when no monitor could be installed.
  virtual std::optional<KeyMonitorToken> installKeyMonitor() = 0;
  virtual void removeMonitor(KeyMonitorToken token) = 0;
};

}  // namespace cw
