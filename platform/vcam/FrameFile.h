// FrameFile: the checks every received frame passes before it is mapped, and the mapping.
// A frame is a sealed memory file (its size can neither shrink nor grow, so a mapping can
// never be cut short) with a description saying format, size and stride. A malformed or
// truncated frame is refused with the reason; it is never mapped.
//
//   MappedFrame f = mapFrame(message.frame, std::move(fd), {1280, 720});
//   if (f.buffer) keep(f.buffer); else drop(f.problem);
//
// Any thread; blocks for an fstat, an fcntl and an mmap.
#pragma once

#include <cstdint>

#include "platform/media/PixelBuffer.h"
#include "platform/vcam/UniqueFd.h"
#include "platform/vcam/WireMessage.h"

namespace cw::vcam {

inline constexpr const char* kFormatBGRA = "BGRA";

enum class FrameProblem { none, noFile, badFormat, badSize, badStride, badLength, notAFile, fileTooSmall, notSealed, mapFailed };

// What a stream takes: 0 for a side means any size up to PixelBuffer::kMaxSide.
struct FrameExpectation {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct MappedFrame {
  PixelBufferRef buffer;  // null when refused
  FrameProblem problem = FrameProblem::none;
};

// The description alone (pure).
[[nodiscard]] FrameProblem checkFrameDescription(const FrameDescription& d, FrameExpectation expect);
// The file: a regular file of at least `size` bytes that can neither shrink nor grow.
[[nodiscard]] FrameProblem checkFrameFile(int fd, std::uint64_t size);
// Both checks, then a read-only mapping that owns `fd`; the buffer carries the description's
// host time.
[[nodiscard]] MappedFrame mapFrame(const FrameDescription& d, UniqueFd fd, FrameExpectation expect);
// A read-only descriptor of the same memory file (a new open of /proc/self/fd/N), so that
// whoever it is handed to cannot map it writable; empty when it cannot be opened.
[[nodiscard]] UniqueFd reopenReadOnly(int fd);
// The description of `buffer` for sending it on `stream`.
[[nodiscard]] FrameDescription describeFrame(const PixelBuffer& buffer, const std::string& stream,
                                             std::uint64_t sequence, std::int64_t hostTime);

[[nodiscard]] const char* frameProblemName(FrameProblem p);

}  // namespace cw::vcam
