/*
 * Checks how interface names and flags decide which IPv4 address is offered to a phone on the
 * local network. The name filter accepts wired, wireless and cellular links and rejects loopback,
 * container, bridge, virtual-pair and tunnel names, as well as a bare "e" and an empty name. Among
 * the entries that pass, the choice prefers a link with the default route and otherwise keeps the
 * order of the list.
 */
#include "app/remote/LocalAddress.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

// Builds an entry that is up, running and not flagged loopback, so each case changes only the flag
// or name it tests.
NetworkInterfaceAddress link(std::string name, std::string address, bool defaultRoute = false) {
  return NetworkInterfaceAddress{std::move(name), std::move(address), true, true, false, defaultRoute};
}

TEST(LocalAddress, InterfaceNames) {
  const struct {
    const char* name;
    bool local;
  } cases[] = {
      {"en0", true},      {"enp3s0", true},   {"eno1", true},    {"eth0", true},    {"wlan0", true},
      {"wlp2s0", true},   {"wwan0", true},    {"wwp0s20u4", true}, {"lo", false},   {"docker0", false},
      {"br-1a2b3c", false}, {"virbr0", false}, {"veth12ab", false}, {"tun0", false}, {"wg0", false},
      {"tailscale0", false}, {"e", false},     {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isLocalNetworkInterfaceName(c.name), c.local);
  }
}

TEST(LocalAddress, ChoosesTheAddressAPhoneCanReach) {
  NetworkInterfaceAddress down = link("eth0", "10.0.0.5", true);
  down.isUp = false;
  NetworkInterfaceAddress notRunning = link("eth0", "10.0.0.6", true);
  notRunning.isRunning = false;
  NetworkInterfaceAddress loopbackFlag = link("en9", "10.0.0.7", true);
  loopbackFlag.isLoopback = true;
  // The loopback interface, with its loopback flag set and no default route.
  const NetworkInterfaceAddress lo{"lo", "127.0.0.1", true, true, true, false};

  const struct {
    const char* name;
    std::vector<NetworkInterfaceAddress> list;
    std::optional<std::string> address;
  } cases[] = {
      {"nothing", {}, std::nullopt},
      {"only loopback", {lo}, std::nullopt},
      {"one wired link", {lo, link("enp3s0", "192.168.1.20")}, "192.168.1.20"},
      {"first of two in the system's order", {link("en0", "192.168.1.20"), link("en1", "10.0.0.3")}, "192.168.1.20"},
      {"the default route wins", {link("en0", "192.168.1.20"), link("wlp2s0", "10.0.0.3", true)}, "10.0.0.3"},
      {"first of two default routes", {link("eth0", "10.1.1.1", true), link("wlan0", "10.2.2.2", true)}, "10.1.1.1"},
      {"127.0.0.1 on a link is passed over", {link("en0", "127.0.0.1", true), link("en1", "192.168.1.9")}, "192.168.1.9"},
      {"container bridge with the default route is not offered",
       {link("docker0", "172.17.0.1", true), link("wlan0", "192.168.1.30")}, "192.168.1.30"},
      {"virtual links only", {link("docker0", "172.17.0.1"), link("veth1", "169.254.1.1"), link("br-x", "172.18.0.1")}, std::nullopt},
      {"a link that is down", {down}, std::nullopt},
      {"a link that is not running", {notRunning, link("wlan0", "192.168.1.31")}, "192.168.1.31"},
      {"a link flagged loopback", {loopbackFlag}, std::nullopt},
      {"an entry without an address", {link("eth0", ""), link("eth1", "192.168.1.40")}, "192.168.1.40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(localIPv4Address(c.list), c.address);
  }
}

}  // namespace
}  // namespace cw::test
