// Whole writes to a file descriptor: a short write advances its offset and goes on; EINTR
// retries; any other failure returns false with errno set. And the process's file-mode
// creation mask, read without setting it.
//
// Any thread; blocks while the kernel takes the bytes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace cw {

[[nodiscard]] bool writeAll(int fd, std::string_view data);

// The umask, from /proc/self/status (umask() cannot read it without changing it, which other
// threads creating files at that moment would see); none when it cannot be read.
[[nodiscard]] std::optional<mode_t> processUmask();

}  // namespace cw
