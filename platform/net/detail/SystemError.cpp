#include "platform/net/detail/SystemError.h"

#include <cstring>

namespace cw::detail {

std::string systemErrorDescription(int code) {
  char buffer[256];
  // GNU strerror_r: returns the text, which may or may not live in `buffer`.
  return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace cw::detail
