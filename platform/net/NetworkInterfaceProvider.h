// NetworkInterfaceProvider: the machine's IPv4 interface addresses, for finding the address a
// phone on the local network can reach. Tests hand in a list of their own.
//
//   for (const NetworkInterfaceAddress& a : provider.ipv4Addresses()) ...
#pragma once

#include <string>
#include <vector>

namespace cw {

struct NetworkInterfaceAddress {
  std::string name;         // "eth0", "wlp2s0", "lo"
  std::string ipv4Address;  // dotted decimal
  bool isUp = false;
  bool isRunning = false;
  bool isLoopback = false;
  bool hasDefaultRoute = false;  // the interface carries an IPv4 default route

  friend bool operator==(const NetworkInterfaceAddress&, const NetworkInterfaceAddress&) = default;
};

class NetworkInterfaceProvider {
 public:
  virtual ~NetworkInterfaceProvider() = default;
  // One entry per IPv4 address, in the system's order.
  // Any thread; may block briefly on the system's interface tables.
  [[nodiscard]] virtual std::vector<NetworkInterfaceAddress> ipv4Addresses() const = 0;
};

}  // namespace cw
