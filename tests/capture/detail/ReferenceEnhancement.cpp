/*
 * Computes, in double precision, what a blurred or enhanced frame should look like, so tests can
 * compare frames against it. Pixels are read as 4 bytes in blue, green, red, alpha order into
 * separate 0-1 red, green and blue planes. After processing they are packed back with alpha forced
 * to 255. referenceEnhance runs skin smoothing, then brightness/contrast/saturation, then
 * temperature, then sharpening, then vignette. It skips each step at its neutral value and treats
 * non-finite snapshot values as neutral.
 */
#include "tests/capture/detail/ReferenceEnhancement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace cw::test {

namespace {

// Three planes of 0-1 values.
struct Planes {
  int width = 0;
  int height = 0;
  std::array<std::vector<double>, 3> c;  // R, G, B
  // Planes are packed tightly, indexed y*width+x; source rows are read only through row().
  double& at(int ch, int x, int y) { return c[ch][static_cast<std::size_t>(y) * width + x]; }
  [[nodiscard]] double at(int ch, int x, int y) const { return c[ch][static_cast<std::size_t>(y) * width + x]; }
};

Planes unpack(const PixelBuffer& in) {
  Planes p{in.width(), in.height(), {}};
  // The size product is taken in size_t so large frames do not overflow int.
  for (auto& ch : p.c) ch.resize(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Byte 2 of each pixel is red and byte 0 is blue; alpha is dropped.
      p.at(0, x, y) = in.row(y)[4 * x + 2] / 255.0;
      p.at(1, x, y) = in.row(y)[4 * x + 1] / 255.0;
      p.at(2, x, y) = in.row(y)[4 * x + 0] / 255.0;
    }
  return p;
}

std::shared_ptr<PixelBuffer> pack(const Planes& p) {
  auto out = PixelBuffer::make(p.width, p.height);
  const auto byte = [](double v) {
    const double clamped = std::clamp(v, 0.0, 1.0);
    // Clamps, then rounds half up. For example, 0.5 gives 127.5+0.5, floored to 128, while -0.1
    // and 1.2 give 0 and 255.
    return static_cast<std::uint8_t>(std::floor(clamped * 255 + 0.5));
  };
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      std::uint8_t* px = out->mutableRow(y) + 4 * x;
      px[0] = byte(p.at(2, x, y));
      px[1] = byte(p.at(1, x, y));
      px[2] = byte(p.at(0, x, y));
      px[3] = 255;
    }
  return out;
}

Planes blur(const Planes& in, double sigma) {
  // The radius is 3 sigma rounded up; for example, sigma 0.8 gives r 3 and a 7x7 kernel.
  const int r = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> w;
  double sum = 0;
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i) {
      // Weights are stored in the same j-then-i order as k below. The sum divides them out
      // afterwards, so the kernel adds to one.
      w.push_back(std::exp(-(i * i + j * j) / (2 * sigma * sigma)));
      sum += w.back();
    }
  Planes out = in;
  for (int ch = 0; ch < 3; ++ch)
    for (int y = 0; y < in.height; ++y)
      for (int x = 0; x < in.width; ++x) {
        double acc = 0;
        std::size_t k = 0;
        for (int j = -r; j <= r; ++j)
          for (int i = -r; i <= r; ++i, ++k)
            acc += w[k] * in.at(ch, std::clamp(x + i, 0, in.width - 1), std::clamp(y + j, 0, in.height - 1));
        out.at(ch, x, y) = acc / sum;
      }
  return out;
}

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix mul(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

std::array<double, 3> mul(const Matrix& a, const std::array<double, 3>& v) {
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) out[i] += a[i][k] * v[k];
  return out;
}

// Gauss-Jordan with partial pivoting.
Matrix inverse(Matrix a) {
  // Starts from identity; every row operation on a is repeated on inv, which ends as the inverse.
  Matrix inv{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 3; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    // Brings the row with the largest entry in this column into place before dividing by it.
    std::swap(a[col], a[pivot]);
    std::swap(inv[col], inv[pivot]);
    const double d = a[col][col];
    for (int k = 0; k < 3; ++k) {
      a[col][k] /= d;
      inv[col][k] /= d;
    }
    for (int r = 0; r < 3; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      for (int k = 0; k < 3; ++k) {
        a[r][k] -= f * a[col][k];
        inv[r][k] -= f * inv[col][k];
      }
    }
  }
  return inv;
}

std::array<double, 3> whiteOf(double t) {
  const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) /
                   (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
  const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) /
                   (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
  const double x = 3 * u / (2 * u - 8 * v + 4);
  const double y = 2 * v / (2 * u - 8 * v + 4);
  // Returns a white point with Y = 1. u and v come from the rational functions in t, x and y come
  // from u and v, and then X = x/y and Z = (1-x-y)/y.
  return {x / y, 1.0, (1 - x - y) / y};
}

Matrix temperatureMatrix(double neutral) {
  const Matrix bradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  const Matrix srgb{{{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}};
  const auto src = mul(bradford, whiteOf(neutral));
  const auto dst = mul(bradford, whiteOf(6500));
  // Per-component gains that carry the neutral white, mapped through bradford, onto the 6500 one.
  // At neutral 6500 every gain is 1 and the result is the identity.
  const Matrix gain{{{dst[0] / src[0], 0, 0}, {0, dst[1] / src[1], 0}, {0, 0, dst[2] / src[2]}}};
  const Matrix xyz = mul(inverse(bradford), mul(gain, bradford));
  // Wrapping in srgb and its inverse makes the adaptation act on RGB values rather than XYZ.
  return mul(inverse(srgb), mul(xyz, srgb));
}

double smoothstep(double e0, double e1, double d) {
  const double q = std::clamp((d - e0) / (e1 - e0), 0.0, 1.0);
  return q * q * (3 - 2 * q);
}

// NaN and infinities fall back to the neutral value, so infinite brightness leaves brightness
// unchanged.
double orNeutral(float v, double neutral) { return std::isfinite(v) ? v : neutral; }

}  // namespace

std::shared_ptr<PixelBuffer> referenceBlur(const PixelBuffer& in, double sigma) { return pack(blur(unpack(in), sigma)); }

std::shared_ptr<PixelBuffer> referenceEnhance(const PixelBuffer& in, const VideoProcessor::Snapshot& s) {
  const double brightness = orNeutral(s.brightness, 0);
  const double contrast = orNeutral(s.contrast, 1);
  const double saturation = orNeutral(s.saturation, 1);
  // Kept in float so that the neutral computed from it below is float arithmetic.
  const float temperature = std::isfinite(s.temperature) ? s.temperature : 0.0f;
  const double smoothing = orNeutral(s.skinSmoothing, 0);
  const double sharpening = orNeutral(s.sharpening, 0);
  const double vignette = orNeutral(s.vignette, 0);

  Planes p = unpack(in);
  const std::size_t n = p.c[0].size();
  if (smoothing > 0) {
    // The blur sigma is twice the amount, capped at 8. Mixing by the amount means 0.25 keeps three
    // quarters of the original.
    const Planes blurred = blur(p, std::min(2 * smoothing, 8.0));
    for (int ch = 0; ch < 3; ++ch)
      for (std::size_t i = 0; i < n; ++i) p.c[ch][i] = smoothing * blurred.c[ch][i] + (1 - smoothing) * p.c[ch][i];
  }
  // No step clamps its output, so out-of-range values carry through to later steps; only pack
  // clamps them.
  if (brightness != 0 || contrast != 1 || saturation != 1) {
    for (std::size_t i = 0; i < n; ++i) {
      // Saturation scales each channel's distance from this luma, then contrast scales around 0.5,
      // then brightness is added. For example, channel 0.8 with luma 0.6 and saturation 1.5 gives
      // 0.9 before contrast.
      const double l = 0.2125 * p.c[0][i] + 0.7154 * p.c[1][i] + 0.0721 * p.c[2][i];
      for (int ch = 0; ch < 3; ++ch) {
        double x = l + saturation * (p.c[ch][i] - l);
        x = (x - 0.5) * contrast + 0.5;
        p.c[ch][i] = x + brightness;
      }
    }
  }
  if (temperature != 0) {
    // Temperature 0.5 gives 8000, and the clamp keeps the result within 1500 to 12000.
    float neutral = 6500.0f + 3000.0f * temperature;
    neutral = std::max(1500.0f, std::min(12000.0f, neutral));
    const Matrix m = temperatureMatrix(neutral);
    for (std::size_t i = 0; i < n; ++i) {
      const auto out = mul(m, std::array<double, 3>{p.c[0][i], p.c[1][i], p.c[2][i]});
      for (int ch = 0; ch < 3; ++ch) p.c[ch][i] = out[ch];
    }
  }
  if (sharpening > 0) {
    const Planes blurred = blur(p, std::min(2 * sharpening, 8.0));
    for (int ch = 0; ch < 3; ++ch)
      for (std::size_t i = 0; i < n; ++i) p.c[ch][i] += sharpening * (p.c[ch][i] - blurred.c[ch][i]);
  }
  if (vignette > 0) {
    const double half = std::hypot(p.width, p.height) / 2;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        // d is the pixel centre's distance from the frame centre over half the diagonal, so
        // corners approach 1. The factor stays 1 up to d 0.25 and eases down to 1 - vignette at d
        // 1.
        const double d = std::hypot(x + 0.5 - p.width / 2.0, y + 0.5 - p.height / 2.0) / half;
        const double f = 1 - vignette * smoothstep(0.25, 1, d);
        for (int ch = 0; ch < 3; ++ch) p.at(ch, x, y) *= f;
      }
  }
  return pack(p);
}

}  // namespace cw::test
