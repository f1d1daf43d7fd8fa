// SystemNetworkInterfaceProvider: the IPv4 addresses of getifaddrs(3), each marked with
// whether its interface holds the default route in /proc/net/route.
//
//   SystemNetworkInterfaceProvider interfaces;
//   auto address = localIPv4Address(interfaces.ipv4Addresses());
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/net/NetworkInterfaceProvider.h"

namespace cw {

class SystemNetworkInterfaceProvider final : public NetworkInterfaceProvider {
 public:
  static constexpr const char* kRouteTablePath = "/proc/net/route";

  // Any thread; blocks briefly reading the interface list and the route table. Empty when
  // the list cannot be read; no route table means no interface has the default route.
  [[nodiscard]] std::vector<NetworkInterfaceAddress> ipv4Addresses() const override;
};

// Names of the interfaces with an IPv4 default route (destination and mask 0, route up) in
// the text of /proc/net/route. Pure; any thread.
[[nodiscard]] std::set<std::string> defaultRouteInterfaces(std::string_view routeTable);

}  // namespace cw
