// The system's description of an errno value ("Address already in use"), for error reports.
// Any thread; never blocks.
//
//   events.failed(detail::systemErrorDescription(errno));
#pragma once

#include <string>

namespace cw::detail {

[[nodiscard]] std::string systemErrorDescription(int code);

}  // namespace cw::detail
