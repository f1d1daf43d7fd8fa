// Whole writes to a file descriptor: a short write advances its offset and goes on; EINTR
// retries; any other failure returns false with errno set.
//
// Any thread; blocks while the kernel takes the bytes.
#pragma once

#include <string_view>

namespace cw {

[[nodiscard]] bool writeAll(int fd, std::string_view data);

}  // namespace cw
