/*
 * Tests for checking and mapping frames received as memory files. A frame's description is
 * validated on its own first, against an optional expected size. The file is then checked for
 * being present, a regular file, sealed, and large enough. Finally it is mapped without copying.
 * `describeFrame` produces the description a sender attaches to one of its own buffers.
 */
#include "platform/vcam/FrameFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace cw::test {
namespace {

using namespace vcam;

// A 64x32 BGRA frame with host time 10. The stride is 256 bytes (64 pixels x 4), and the size is
// 256 x 32 = 8192.
FrameDescription good() { return {"s", 0, 10, 64, 32, 256, "BGRA", 256 * 32, false}; }

TEST(FrameFile, DescriptionsAreCheckedBeforeAnyFile) {
  struct Case {
    const char* name;
    void (*change)(FrameDescription&);
    // An empty expectation skips the size comparison. {64, 32} matches the description and {1280,
    // 720} does not.
    FrameExpectation expect;
    FrameProblem problem;
  };
  // A stride of 255 is one byte short of a 256-byte row. A size of 100 is not 256 x 32 = 8192.
  const Case cases[] = {
      {"good", [](FrameDescription&) {}, {}, FrameProblem::none},
      {"expected size", [](FrameDescription&) {}, {64, 32}, FrameProblem::none},
      {"another size than the stream's", [](FrameDescription&) {}, {1280, 720}, FrameProblem::badSize},
      {"not BGRA", [](FrameDescription& d) { d.format = "NV12"; }, {}, FrameProblem::badFormat},
      {"no width", [](FrameDescription& d) { d.width = 0; }, {}, FrameProblem::badSize},
      {"too tall", [](FrameDescription& d) { d.height = 20000; }, {}, FrameProblem::badSize},
      {"stride shorter than a row", [](FrameDescription& d) { d.stride = 255; }, {}, FrameProblem::badStride},
      {"stride absurdly long", [](FrameDescription& d) { d.stride = 1 << 20; }, {}, FrameProblem::badStride},
      {"size not stride x height", [](FrameDescription& d) { d.size = 100; }, {}, FrameProblem::badLength},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDescription d = good();
    c.change(d);
    EXPECT_EQ(checkFrameDescription(d, c.expect), c.problem);
  }
}

TEST(FrameFile, OnlyASealedFileOfTheRightSizeIsMapped) {
  const FrameDescription d = good();
  // A memfd-backed buffer comes out sealed, as the `none` result further down shows.
  auto sealed = PixelBuffer::make(64, 32, 256, PixelBuffer::Backing::memfd);
  std::memset(sealed->mutableBytes().data(), 0x5A, sealed->byteCount());

  // Sealing is allowed on this file but no seal is added, so it reads as unsealed.
  const int unsealed = ::memfd_create("t", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::ftruncate(unsealed, static_cast<off_t>(d.size)), 0);
  const int shortFile = ::memfd_create("t", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::ftruncate(shortFile, 100), 0);
  ::fcntl(shortFile, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW);
  int pipeFds[2];
  // The read end of a pipe is open but is not a regular file.
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[1]);

  EXPECT_EQ(checkFrameFile(-1, d.size), FrameProblem::noFile);
  EXPECT_EQ(checkFrameFile(unsealed, d.size), FrameProblem::notSealed);
  EXPECT_EQ(checkFrameFile(shortFile, d.size), FrameProblem::fileTooSmall);
  EXPECT_EQ(checkFrameFile(pipeFds[0], d.size), FrameProblem::notAFile);
  EXPECT_EQ(checkFrameFile(sealed->memfd(), d.size), FrameProblem::none);

  // `mapFrame` takes each descriptor through a `UniqueFd` and reports the same problems as
  // `checkFrameFile`.
  EXPECT_EQ(mapFrame(d, UniqueFd(unsealed), {}).problem, FrameProblem::notSealed);
  EXPECT_EQ(mapFrame(d, UniqueFd(shortFile), {}).problem, FrameProblem::fileTooSmall);
  EXPECT_EQ(mapFrame(d, UniqueFd(pipeFds[0]), {}).problem, FrameProblem::notAFile);
  // A dup is passed because `mapFrame` takes ownership, while `sealed` keeps its own descriptor.
  MappedFrame m = mapFrame(d, UniqueFd(::dup(sealed->memfd())), {64, 32});
  ASSERT_TRUE(m.buffer) << frameProblemName(m.problem);
  EXPECT_EQ(m.buffer->hostTime(), 10);
  EXPECT_EQ(m.buffer->stride(), 256u);
  // Row 31, byte 255 is the buffer's last byte: 31 x 256 + 255 = 8191.
  EXPECT_EQ(m.buffer->row(31)[255], 0x5A) << "the same pixels, not a copy";
  // A write through the original buffer after mapping is visible in the mapping, so both share the
  // same memory.
  sealed->mutableRow(0)[0] = 0x11;
  EXPECT_EQ(m.buffer->row(0)[0], 0x11);
}

TEST(FrameFile, ADescriptionOfABufferSaysItsLayout) {
  // A stride of 0 lets `make` choose one, and it picks 1280 x 4 = 5120. The size is then 5120 x
  // 720 = 3,686,400.
  auto b = PixelBuffer::make(1280, 720, 0, PixelBuffer::Backing::memfd);
  const FrameDescription d = describeFrame(*b, "s-1", 5, 99);
  EXPECT_EQ(d, (FrameDescription{"s-1", 5, 99, 1280, 720, 5120, "BGRA", 5120ull * 720, false}));
  EXPECT_EQ(checkFrameDescription(d, {1280, 720}), FrameProblem::none);
}

}  // namespace
}  // namespace cw::test
