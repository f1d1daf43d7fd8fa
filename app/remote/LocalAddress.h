// LocalAddress: which IPv4 address the phone remote shows in its URL. Only interfaces that
// are up and running, not loopback, and named like wired, wireless or mobile links ("en",
// "eth", "wl", "ww"; never docker, bridge or veth) count, and the address "127.0.0.1" never
// does. Among those, the first with the default route wins, else the first.
//
//   SystemNetworkInterfaceProvider interfaces;
//   std::optional<std::string> address = localIPv4Address(interfaces.ipv4Addresses());
//
// Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetworkInterfaceProvider.h"

namespace cw {

[[nodiscard]] bool isLocalNetworkInterfaceName(std::string_view name);

// In the order given; none when no entry qualifies.
[[nodiscard]] std::optional<std::string> localIPv4Address(const std::vector<NetworkInterfaceAddress>& addresses);

}  // namespace cw
