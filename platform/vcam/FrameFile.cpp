/*
 * Checks a received frame in two steps, its description first and its file second, and maps it
 * only when both pass. mapFrame chains the checks and returns the first problem found.
 * describeFrame builds the description a sender puts beside the file, and reopenReadOnly makes a
 * read-only descriptor of that file.
 */
#include "platform/vcam/FrameFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace cw::vcam {

FrameProblem checkFrameDescription(const FrameDescription& d, FrameExpectation expect) {
  // The checks run in this order, so a frame with several faults reports the first one: format,
  // side limits, expected size, stride, then length.
  if (d.format != kFormatBGRA) return FrameProblem::badFormat;
  if (d.width < 1 || d.height < 1 || d.width > PixelBuffer::kMaxSide || d.height > PixelBuffer::kMaxSide)
    return FrameProblem::badSize;
  if ((expect.width != 0 && d.width != expect.width) || (expect.height != 0 && d.height != expect.height))
    return FrameProblem::badSize;
  // Computed in 64 bits so that width × bytes per pixel and stride × height cannot overflow. The
  // stride must hold one row and be at most four times the default stride for that width.
  const std::uint64_t row = static_cast<std::uint64_t>(d.width) * PixelBuffer::kBytesPerPixel;
  if (d.stride < row || d.stride > 4 * PixelBuffer::defaultStride(d.width)) return FrameProblem::badStride;
  if (d.size != d.stride * static_cast<std::uint64_t>(d.height)) return FrameProblem::badLength;
  return FrameProblem::none;
}

FrameProblem checkFrameFile(int fd, std::uint64_t size) {
  if (fd < 0) return FrameProblem::noFile;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return FrameProblem::notAFile;
  // Requiring both shrink and grow seals keeps the file at least `size` bytes long for as long as
  // it is mapped.
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) < size) return FrameProblem::fileTooSmall;
  const int seals = ::fcntl(fd, F_GET_SEALS);
  constexpr int kNeeded = F_SEAL_SHRINK | F_SEAL_GROW;
  if (seals < 0 || (seals & kNeeded) != kNeeded) return FrameProblem::notSealed;
  return FrameProblem::none;
}

MappedFrame mapFrame(const FrameDescription& d, UniqueFd fd, FrameExpectation expect) {
  if (FrameProblem p = checkFrameDescription(d, expect); p != FrameProblem::none) return {nullptr, p};
  // On a refusal, fd is still owned here and closes on return; release() hands it to the mapping
  // only after both checks pass.
  if (FrameProblem p = checkFrameFile(fd.get(), d.size); p != FrameProblem::none) return {nullptr, p};
  auto mapped =
      PixelBuffer::mapReadOnly(fd.release(), d.width, d.height, static_cast<std::size_t>(d.stride), d.hostTime);
  if (!mapped) return {nullptr, FrameProblem::mapFailed};
  return {std::move(mapped), FrameProblem::none};
}

UniqueFd reopenReadOnly(int fd) {
  if (fd < 0) return {};
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // Opening through /proc creates a new read-only open of the same file, rather than a duplicate
  // that keeps the original's access mode.
  return UniqueFd(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
}

FrameDescription describeFrame(const PixelBuffer& buffer, const std::string& stream, std::uint64_t sequence,
                               std::int64_t hostTime) {
  FrameDescription d;
  d.stream = stream;
  d.sequence = sequence;
  d.hostTime = hostTime;
  d.width = buffer.width();
  d.height = buffer.height();
  d.stride = buffer.stride();
  d.format = kFormatBGRA;
  d.size = buffer.byteCount();
  return d;
}

const char* frameProblemName(FrameProblem p) {
  switch (p) {
    case FrameProblem::none: return "none";
    case FrameProblem::noFile: return "no memory file";
    case FrameProblem::badFormat: return "not BGRA";
    case FrameProblem::badSize: return "wrong size";
    case FrameProblem::badStride: return "bad stride";
    case FrameProblem::badLength: return "size is not stride x height";
    case FrameProblem::notAFile: return "not a regular file";
    case FrameProblem::fileTooSmall: return "file shorter than the frame";
    case FrameProblem::notSealed: return "file not sealed against shrinking and growing";
    case FrameProblem::mapFailed: return "mapping failed";
  }
  // Reached only for a value outside the enumerators.
  return "refused";
}

}  // namespace cw::vcam
