/*
 * Lists the host's IPv4 interface addresses from getifaddrs and marks each one whose interface
 * carries an IPv4 default route. ipv4Addresses reads the kernel route table text once per call and
 * hands it to defaultRouteInterfaces, which parses it into a set of interface names. Each
 * address's interface name is then looked up in that set.
 */
#include "platform/net/SystemNetworkInterfaceProvider.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace cw {
namespace {
constexpr unsigned kRouteUp = 0x0001;  // RTF_UP

// Returns the whole file as text, or an empty string when it cannot be opened;
// defaultRouteInterfaces turns that into an empty set.
std::string readFile(const char* path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

std::set<std::string> defaultRouteInterfaces(std::string_view routeTable) {
  std::set<std::string> names;
  std::istringstream lines{std::string(routeTable)};
  std::string line;
  // The first line is skipped, so a table holding only its title line yields no names.
  std::getline(lines, line);  // column titles
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refCount, use, metric, mask;
    // A row with fewer than eight whitespace-separated fields is skipped; extra trailing columns
    // are ignored.
    if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    unsigned flagBits = 0;
    // Flags are hexadecimal text, so "0003" parses to 3, which has the up bit set; a field that is
    // not hex digits throughout is skipped.
    const auto [end, ec] = std::from_chars(flags.data(), flags.data() + flags.size(), flagBits, 16);
    if (ec != std::errc() || end != flags.data() + flags.size()) continue;
    // Destination and mask are compared as text, so only the exact eight-zero form counts; several
    // default routes on one interface give one name.
    if (destination == "00000000" && mask == "00000000" && (flagBits & kRouteUp)) names.insert(iface);
  }
  return names;
}

std::vector<NetworkInterfaceAddress> SystemNetworkInterfaceProvider::ipv4Addresses() const {
  std::vector<NetworkInterfaceAddress> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return result;
  const std::set<std::string> defaults = defaultRouteInterfaces(readFile(kRouteTablePath));
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (!inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    NetworkInterfaceAddress item;
    item.name = entry->ifa_name;
    item.ipv4Address = text;
    item.isUp = (entry->ifa_flags & IFF_UP) != 0;
    item.isRunning = (entry->ifa_flags & IFF_RUNNING) != 0;
    item.isLoopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    // An interface with several IPv4 addresses gets the same flag on each of them.
    item.hasDefaultRoute = defaults.count(item.name) > 0;
    result.push_back(std::move(item));
  }
  freeifaddrs(list);
  return result;
}

}  // namespace cw
