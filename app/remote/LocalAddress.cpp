/*
 * Picks the IPv4 address to advertise from a list of interface addresses, filtering by link state,
 * name prefix and address, and preferring the entry with the default route.
 */
#include "app/remote/LocalAddress.h"

#include <array>

namespace cw {
namespace {
// Container and virtual links ("docker0", "br-1a2b", "virbr0", "veth3f") match none of these.
constexpr std::array<std::string_view, 4> kLinkPrefixes{"en", "eth", "wl", "ww"};

bool qualifies(const NetworkInterfaceAddress& a) {
  return a.isUp && a.isRunning && !a.isLoopback && isLocalNetworkInterfaceName(a.name) &&
         !a.ipv4Address.empty() && a.ipv4Address != "127.0.0.1";
}
}  // namespace

bool isLocalNetworkInterfaceName(std::string_view name) {
  for (std::string_view p : kLinkPrefixes) {
    if (name.starts_with(p)) return true;
  }
  return false;
}

std::optional<std::string> localIPv4Address(const std::vector<NetworkInterfaceAddress>& addresses) {
  const NetworkInterfaceAddress* first = nullptr;
  for (const NetworkInterfaceAddress& a : addresses) {
    if (!qualifies(a)) continue;
    // A default-route entry returns at once; otherwise the first qualifying entry, remembered
    // here, is used, so [wl0 without route, en0 with route] yields en0's address.
    if (a.hasDefaultRoute) return a.ipv4Address;
    if (!first) first = &a;
  }
  if (first) return first->ipv4Address;
  return std::nullopt;
}

}  // namespace cw
