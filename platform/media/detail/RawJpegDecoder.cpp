#include "platform/media/detail/RawJpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <vector>

#include <jpeglib.h>

namespace cw::detail {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// decode's setjmp. Warnings are counted and otherwise ignored (no output on stderr each frame).
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void countWarning(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

void silent(j_common_ptr) {}

// How many luma samples each chroma sample covers across (`horizontal`) and down: 1 or 2 both
// ways in the layouts the colour step takes, or 0. Encoders code one layout with different
// factors (4:2:2 as luma 2x1 and chroma 1x1, or luma 2x2 and chroma 1x2), so the ratio counts.
struct ChromaCover {
  int horizontal = 0, vertical = 0;
};

int coverOf(int luma, int chroma) {
  if (chroma <= 0 || luma % chroma != 0) return 0;
  const int cover = luma / chroma;
  return cover == 1 || cover == 2 ? cover : 0;
}

ChromaCover cameraLayout(const jpeg_decompress_struct& info) {
  if (info.num_components != 3 || info.jpeg_color_space != JCS_YCbCr || info.progressive_mode) return {};
  const jpeg_component_info* c = info.comp_info;
  if (c[0].h_samp_factor != info.max_h_samp_factor || c[0].v_samp_factor != info.max_v_samp_factor) return {};
  if (c[1].h_samp_factor != c[2].h_samp_factor || c[1].v_samp_factor != c[2].v_samp_factor) return {};
  const ChromaCover cover{coverOf(c[0].h_samp_factor, c[1].h_samp_factor),
                          coverOf(c[0].v_samp_factor, c[1].v_samp_factor)};
  return cover.horizontal && cover.vertical ? cover : ChromaCover{};
}

}  // namespace

struct RawJpegDecoder::Impl {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  YccMethod method;
  // One band of rows (the luma's vertical factor, at most 4, times 8) of each component,
  // MCU-padded wide.
  std::vector<JSAMPLE> samples;
  JSAMPROW rows[3][MAX_SAMP_FACTOR * DCTSIZE] = {};

  explicit Impl(YccMethod m) : method(m) {
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jumpBack;
    errors.pub.emit_message = countWarning;
    errors.pub.output_message = silent;
    jpeg_create_decompress(&info);
  }
  ~Impl() { jpeg_destroy_decompress(&info); }

  void shapeBands() {
    const int mcuColumns = (static_cast<int>(info.image_width) + info.max_h_samp_factor * DCTSIZE - 1) /
                           (info.max_h_samp_factor * DCTSIZE);
    std::size_t total = 0;
    std::size_t widths[3];
    for (int c = 0; c < 3; ++c) {
      widths[c] = static_cast<std::size_t>(mcuColumns * info.comp_info[c].h_samp_factor * DCTSIZE);
      total += widths[c] * static_cast<std::size_t>(info.comp_info[c].v_samp_factor * DCTSIZE);
    }
    if (samples.size() < total) samples.resize(total);
    JSAMPLE* next = samples.data();
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < info.comp_info[c].v_samp_factor * DCTSIZE; ++r) {
        rows[c][r] = next;
        next += widths[c];
      }
    }
  }

  // Everything between setjmp and a jump back is plain data or libjpeg's own state.
  Result run(const std::uint8_t* data, std::size_t size, PixelBuffer& out) {
    // Leaves the decompressor ready for the next frame, with any rows stored so far ordered.
    const auto end = [this](Result result) {
      finishStreamedStores();
      jpeg_abort_decompress(&info);
      return result;
    };
    if (setjmp(errors.jump)) return end(Result::failed);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return end(Result::failed);
    if (static_cast<int>(info.image_width) != out.width() || static_cast<int>(info.image_height) != out.height())
      return end(Result::failed);
    const ChromaCover cover = cameraLayout(info);
    if (!cover.horizontal) return end(Result::otherLayout);
    info.raw_data_out = TRUE;
    // The integer IDCT's quick variant: a camera's fine quantisation hides its error.
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    shapeBands();
    const int band = info.max_v_samp_factor * DCTSIZE;
    JSAMPARRAY planes[3] = {rows[0], rows[1], rows[2]};
    while (info.output_scanline < info.output_height) {
      const int top = static_cast<int>(info.output_scanline);
      if (static_cast<int>(jpeg_read_raw_data(&info, planes, static_cast<JDIMENSION>(band))) != band)
        return end(Result::failed);
      const int count = std::min(band, out.height() - top);
      for (int r = 0; r < count; ++r)
        yccRowToBgra(rows[0][r], rows[1][r / cover.vertical], rows[2][r / cover.vertical], out.width(),
                     cover.horizontal, out.mutableRow(top + r), method);
    }
    finishStreamedStores();
    jpeg_finish_decompress(&info);
    return Result::decoded;
  }
};

RawJpegDecoder::RawJpegDecoder(YccMethod method) : impl_(std::make_unique<Impl>(method)) {}
RawJpegDecoder::~RawJpegDecoder() = default;

RawJpegDecoder::Result RawJpegDecoder::decode(const std::uint8_t* data, std::size_t size, PixelBuffer& out) {
  if (!data || size == 0) return Result::failed;
  return impl_->run(data, size, out);
}

}  // namespace cw::detail
