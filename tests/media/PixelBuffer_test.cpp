/*
 * Checks PixelBuffer sizing on both heap and memfd backings, the sealed memory file a memfd buffer
 * shares with other mappings, the pool that recycles buffers, and the monotonic host clock. The
 * sizing cases fix the stride rule: a zero stride becomes four bytes per pixel rounded up to 64,
 * and an explicit stride is kept only if it holds a row. The pool tests cover return on last
 * release, a cap on the free list, reset of the host time on reuse, and buffers that stay valid
 * after their pool is destroyed.
 */
#include "platform/media/PixelBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace cw::test {
namespace {

TEST(PixelBuffer, SizesStridesAndRefusals) {
  struct Case {
    int width, height;
    std::size_t stride;
    bool made;
    std::size_t expectedStride;
  };
  // A zero stride is width * 4 rounded up to 64: 17 * 4 = 68 becomes 128. A given stride of 68 is
  // kept, 67 is shorter than the 68-byte row, and 100000 is refused as too large.
  const Case cases[] = {
      {1280, 720, 0, true, 5120},      // already a multiple of 64
      {1, 1, 0, true, 64},             // rounded up
      {17, 9, 0, true, 128},           // 68 bytes a row
      {17, 9, 68, true, 68},           // a tight stride is a stride
      {17, 9, 67, false, 0},           // shorter than a row
      {17, 9, 100000, false, 0},       // absurd
      {0, 10, 0, false, 0},
      {10, -1, 0, false, 0},
      {PixelBuffer::kMaxSide + 1, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    for (auto backing : {PixelBuffer::Backing::heap, PixelBuffer::Backing::memfd}) {
      auto b = PixelBuffer::make(c.width, c.height, c.stride, backing);
      ASSERT_EQ(b != nullptr, c.made) << c.width << "x" << c.height << " stride " << c.stride;
      if (!b) continue;
      EXPECT_EQ(b->stride(), c.expectedStride);
      EXPECT_EQ(b->byteCount(), c.expectedStride * static_cast<std::size_t>(c.height));
      // With height 1, row(1 % 1) is row(0), so the expected distance is 0; otherwise consecutive
      // rows lie one stride apart.
      EXPECT_EQ(b->row(1 % c.height) - b->row(0), static_cast<std::ptrdiff_t>(c.height > 1 ? c.expectedStride : 0));
      EXPECT_EQ(b->backing(), backing);
      // Every byte is writable.
      std::memset(b->mutableBytes().data(), 0xAB, b->byteCount());
      EXPECT_EQ(b->bytes().back(), 0xAB);
    }
  }
}

TEST(PixelBuffer, AMemoryFileIsSealedToItsSizeAndShowsThePixels) {
  auto b = PixelBuffer::make(64, 2, 0, PixelBuffer::Backing::memfd);
  ASSERT_TRUE(b);
  ASSERT_GE(b->memfd(), 0);
  b->mutableRow(1)[0] = 0x5A;
  const int seals = ::fcntl(b->memfd(), F_GET_SEALS);
  // Shrink, grow and further sealing must all be sealed, so another mapping of the file can never
  // lose its pages.
  EXPECT_EQ(seals & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
  EXPECT_NE(::ftruncate(b->memfd(), 0), 0) << "a reader's mapping can never be cut short";
  // Another mapping of the file (as another process makes) sees the same bytes.
  void* view = ::mmap(nullptr, b->byteCount(), PROT_READ, MAP_SHARED, b->memfd(), 0);
  ASSERT_NE(view, MAP_FAILED);
  // Offset stride in the fresh mapping is byte 0 of row 1, the byte written through mutableRow
  // above.
  EXPECT_EQ(static_cast<const std::uint8_t*>(view)[b->stride()], 0x5A);
  ::munmap(view, b->byteCount());
  // The default backing has no memory file and reports -1.
  EXPECT_EQ(PixelBuffer::make(64, 2)->memfd(), -1);
}

TEST(PixelBufferPool, ABufferComesBackWhenItsLastReferenceGoes) {
  // The last argument caps how many returned buffers the pool keeps: five returns below leave two
  // free.
  PixelBufferPool pool(320, 240, PixelBuffer::Backing::heap, 2);
  const PixelBuffer* first = nullptr;
  {
    auto a = pool.take();
    ASSERT_TRUE(a);
    first = a.get();
    a->setHostTime(42);
    // The copy keeps the buffer alive after the original handle is reset, so the buffer does not
    // return to the pool until the block ends.
    PixelBufferRef shared = a;  // handed on
    a.reset();
    EXPECT_EQ(pool.freeCount(), 0u) << "still held as a shared frame";
  }
  EXPECT_EQ(pool.freeCount(), 1u);
  auto again = pool.take();
  EXPECT_EQ(again.get(), first) << "reused, not made anew";
  // take clears the host time of a reused buffer, so a stale 42 does not leak into the next frame.
  EXPECT_EQ(again->hostTime(), 0) << "no stale time";
  // More returns than it keeps: the rest are freed.
  std::vector<std::shared_ptr<PixelBuffer>> many;
  for (int i = 0; i < 5; ++i) many.push_back(pool.take());
  many.clear();
  EXPECT_EQ(pool.freeCount(), 2u);
}

TEST(PixelBufferPool, BuffersOutliveTheirPoolAndReturnFromAnyThread) {
  std::shared_ptr<PixelBuffer> survivor;
  {
    // No free-list cap is given here; four threads each hold at most one buffer at a time, and the
    // check bounds the free list at eight.
    PixelBufferPool pool(16, 16, PixelBuffer::Backing::memfd);
    survivor = pool.take();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&pool] {
        for (int i = 0; i < 200; ++i) {
          auto b = pool.take();
          ASSERT_TRUE(b);
          b->mutableRow(0)[0] = 1;
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_LE(pool.freeCount(), 8u);
  }
  // At 16x16 the stride is 64, so byte 63 of row 15 is the last byte of the buffer, which must
  // still be writable after the pool is destroyed.
  survivor->mutableRow(15)[63] = 7;  // still mapped after the pool is gone
  EXPECT_EQ(survivor->row(15)[63], 7);
  survivor.reset();
}

TEST(HostTime, IsMonotonicNanoseconds) {
  const HostTime a = hostTimeNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const HostTime b = hostTimeNow();
  // A 2 ms sleep must read as at least 2,000,000 and under 2,000,000,000, which fits nanoseconds
  // and not micro- or milliseconds.
  EXPECT_GE(b - a, 2'000'000);
  EXPECT_LT(b - a, 2'000'000'000);
}

}  // namespace
}  // namespace cw::test
