/*
 * Reads the machine's host name through gethostname, or empty on failure.
 */
#include "platform/net/HostName.h"

#include <unistd.h>

#include <array>

namespace cw {

std::string localHostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

}  // namespace cw
