#include "platform/net/SystemNetworkInterfaceProvider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cw::test {
namespace {

// The column-title line of the table. The "titles only" case shows that it yields no name.
constexpr const char* kRouteTitles =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(SystemNetworkInterfaceProvider, DefaultRouteInterfacesFromTheRouteTable) {
  const struct {
    const char* name;
    std::string table;
    std::set<std::string> names;
  } cases[] = {
      {"empty file", "", {}},
      {"titles only", kRouteTitles, {}},
      {"one default route",
       std::string(kRouteTitles) +
           "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
           "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       {"eth0"}},
      {"two default routes",
       std::string(kRouteTitles) +
           "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
           "enp3s0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       {"wlp2s0", "enp3s0"}},
      {"a subnet route only", std::string(kRouteTitles) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", {}},
      {"a default route that is down", std::string(kRouteTitles) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", {}},
      {"a zero destination with a mask", std::string(kRouteTitles) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n", {}},
      {"short and garbled lines", std::string(kRouteTitles) + "eth0\t00000000\n\nwl0 00000000 0 zz 0 0 0 00000000\n", {}},
      {"no trailing newline", std::string(kRouteTitles) + "ww0 00000000 0 0001 0 0 0 00000000 0 0 0", {"ww0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected sets show which rows count. A row with a nonzero destination or mask gives
    // nothing, as does the "down" row. Too-short or unreadable lines are skipped without error.
    // The last line is read without a newline, and its fields may be split by spaces instead of
    // tabs. Several default routes all count, whatever their metric.
    EXPECT_EQ(defaultRouteInterfaces(c.table), c.names);
  }
}

TEST(SystemNetworkInterfaceProvider, ListsTheRealLoopback) {
  const std::vector<NetworkInterfaceAddress> list = SystemNetworkInterfaceProvider().ipv4Addresses();
  bool sawLoopback = false;
  for (const NetworkInterfaceAddress& a : list) {
    SCOPED_TRACE(a.name + " " + a.ipv4Address);
    EXPECT_FALSE(a.name.empty());
    EXPECT_FALSE(a.ipv4Address.empty());
    if (a.ipv4Address == "127.0.0.1") {
      sawLoopback = true;
      EXPECT_TRUE(a.isLoopback);
      EXPECT_TRUE(a.isUp);
      // Loopback carries no default route.
      EXPECT_FALSE(a.hasDefaultRoute);
    }
  }
  EXPECT_TRUE(sawLoopback);
}

TEST(SystemNetworkInterfaceProvider, MarksTheInterfacesOfTheRealDefaultRoute) {
  std::ifstream in(SystemNetworkInterfaceProvider::kRouteTablePath);
  // Skipped when the file at kRouteTablePath cannot be opened on this machine.
  if (!in) GTEST_SKIP() << "no route table on this machine";
  std::ostringstream text;
  text << in.rdbuf();
  const std::set<std::string> defaults = defaultRouteInterfaces(text.str());
  for (const NetworkInterfaceAddress& a : SystemNetworkInterfaceProvider().ipv4Addresses()) {
    SCOPED_TRACE(a.name);
    // An interface is marked only when the parser finds it in the real table. This ties
    // ipv4Addresses to defaultRouteInterfaces.
    EXPECT_EQ(a.hasDefaultRoute, defaults.count(a.name) > 0);
  }
}

}  // namespace
}  // namespace cw::test
