// The fixed-point unpacking of a camera row, shared by the kernel files that unpack. Included
// once per instruction set, hence the toggle instead of #pragma once.
#if defined(CW_FILTERS_DETAIL_UNPACK_FIXED_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CW_FILTERS_DETAIL_UNPACK_FIXED_INL_H_
#undef CW_FILTERS_DETAIL_UNPACK_FIXED_INL_H_
#else
#define CW_FILTERS_DETAIL_UNPACK_FIXED_INL_H_
#endif

#include <cstring>

#include "platform/media/filters/detail/FilterVectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

// The bytes of each channel shifted left by `bits`, as emit(i, r, g, b) takes them; with the
// colour affine, `bits` also holds the matrix's shift, so its products need no shift after.
template <typename Emit>
HWY_INLINE void UnpackRowWith(const std::uint8_t* HWY_RESTRICT bgra, int width, int bits, const Emit& emit) {
  const D16 d;
  const D8 d8;
  const std::size_t N = hn::Lanes(d);
#if HWY_TARGET == HWY_AVX2
  static_assert(hn::MaxLanes(D16()) == 16);
  (void)d8;
  // Per 8 pixels: the bytes gathered by channel within each 128-bit half, then the halves'
  // dwords put in order, which leaves blue, green, red and alpha in one 64-bit lane each.
  const __m256i byChannel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                             9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i halvesInOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m128i count = _mm_cvtsi32_si128(bits);
  const auto convert = [&](const std::uint8_t* px, std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    const auto eight = [&](const std::uint8_t* p) HWY_ATTR_INLINE_LAMBDA {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, byChannel), halvesInOrder);
    };
    const __m256i first = eight(px);
    const __m256i second = eight(px + 32);
    const __m256i blueRed = _mm256_unpacklo_epi64(first, second);
    const __m256i green = _mm256_unpackhi_epi64(first, second);
    const auto widen = [&](__m128i bytes) HWY_ATTR_INLINE_LAMBDA {
      return V16{_mm256_sll_epi16(_mm256_cvtepu8_epi16(bytes), count)};
    };
    emit(i, widen(_mm256_extracti128_si256(blueRed, 1)), widen(_mm256_castsi256_si128(green)),
         widen(_mm256_castsi256_si128(blueRed)));
  };
#else
  const auto convert = [&](const std::uint8_t* px, std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    hn::Vec<D8> vb, vg, vr, va;
    hn::LoadInterleaved4(d8, px, vb, vg, vr, va);
    const auto widen = [&](hn::Vec<D8> v) HWY_ATTR_INLINE_LAMBDA {
      return hn::ShiftLeftSame(hn::BitCast(d, hn::PromoteTo(hn::RebindToUnsigned<D16>(), v)), bits);
    };
    emit(i, widen(vr), widen(vg), widen(vb));
  };
#endif
  LoadRow(bgra, width, N, convert);
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#endif  // include toggle
