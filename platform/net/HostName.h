// HostName: this machine's name, which a phone may use as Host when it reaches the remote
// server by name.
//
//   RemoteRequestPolicy policy{.accessKey = key, .hostName = localHostName()};
#pragma once

#include <string>

namespace cw {

// Any thread; never blocks. Empty when the system gives no name.
[[nodiscard]] std::string localHostName();

}  // namespace cw
