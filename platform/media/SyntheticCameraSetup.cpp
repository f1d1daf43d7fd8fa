/*
 * Turns the value of the camera environment variable into a list of synthetic camera setups, or
 * into an error text with no cameras. prefixOf finds which of the two prefixes the value starts
 * with. parseCameras splits the rest on ';' into entries, splits each entry at '=' into a name and
 * an optional SIZES@RANGES part, and uses the small parsers to check every number. The first bad
 * part ends parsing through failure(). Any part that is left out keeps the setup's default sizes
 * and ranges. The mjpeg flag is set afterwards on every camera, based on the prefix that matched.
 */
#include "platform/media/SyntheticCameraSetup.h"

#include <charconv>
#include <cmath>

#include "platform/media/PixelBuffer.h"

namespace cw {

namespace {

constexpr std::string_view kPrefix = "synthetic";
constexpr std::string_view kMjpegPrefix = "synthetic-mjpeg";
// Upper bound for any parsed rate; parseRate also rejects zero, negative and non-finite values.
constexpr double kMaxSyntheticRate = 240;

// Keeps empty parts: "a;;b" gives "a", "" and "b", "x;" ends with an empty part, and an empty text
// gives one empty part. The callers reject those empties.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Strips only spaces and tabs, not other whitespace.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<int> parseInt(std::string_view s) {
  int v = 0;
  // from_chars must consume the whole text, so "12a", " 12" and "" all give none.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseRate(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // "30" gives 30 and "0.5" gives 0.5; "0", "nan", "300" and "30fps" all give none.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0 || v > kMaxSyntheticRate)
    return std::nullopt;
  return v;
}

std::optional<std::pair<int, int>> parseSize(std::string_view s) {
  // Splits at the first lowercase 'x': "1280x720" gives 1280 and 720, while "1280X720" has no
  // split and fails.
  const auto x = s.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = parseInt(s.substr(0, x));
  auto h = parseInt(s.substr(x + 1));
  // Even sides keep every conversion of the frames exact.
  if (!w || !h || *w < 2 || *h < 2 || *w > PixelBuffer::kMaxSide || *h > PixelBuffer::kMaxSide || *w % 2 || *h % 2)
    return std::nullopt;
  return std::pair{*w, *h};
}

std::optional<FrameRateRange> parseRange(std::string_view s) {
  const auto dash = s.find('-');
  // A single rate is a fixed range: "60" gives {60, 60}, and "1-30" gives {1, 30}.
  if (dash == std::string_view::npos) {
    auto r = parseRate(s);
    if (!r) return std::nullopt;
    return FrameRateRange{*r, *r};
  }
  auto lo = parseRate(s.substr(0, dash));
  auto hi = parseRate(s.substr(dash + 1));
  // A reversed range such as "30-1" is refused. A leading '-' leaves an empty low side, which also
  // fails.
  if (!lo || !hi || *lo > *hi) return std::nullopt;
  return FrameRateRange{*lo, *hi};
}

// Error results always carry an empty camera list, as the header promises.
SyntheticCameraSetupResult failure(std::string text) { return {{}, std::move(text)}; }

// What follows the prefix: nothing, or ':' and the cameras.
SyntheticCameraSetupResult parseCameras(std::string_view cameras) {
  // The bare prefix gives one camera with every default.
  if (cameras.empty()) return {{SyntheticCameraSetup{}}, ""};
  SyntheticCameraSetupResult result;
  // substr(1) drops the ':' that prefixOf guaranteed. "synthetic:" leaves an empty text, whose
  // single empty part fails below, as does a trailing ';'.
  for (std::string_view entry : split(cameras.substr(1), ';')) {
    entry = trim(entry);
    if (entry.empty()) return failure("an empty camera entry");
    SyntheticCameraSetup setup;
    std::string_view rest;
    // Without '=' the whole entry is the name. "Desk Cam=" also has an empty rest, and both keep
    // the default sizes and ranges.
    if (auto eq = entry.find('='); eq != std::string_view::npos) {
      setup.name = std::string(trim(entry.substr(0, eq)));
      rest = trim(entry.substr(eq + 1));
    } else {
      setup.name = std::string(entry);
    }
    if (setup.name.empty()) return failure("a camera without a name");
    if (!rest.empty()) {
      std::string_view sizes = rest;
      std::string_view ranges;
      // The '@' separates sizes from rates. "@60" keeps the default sizes at a fixed 60, and
      // "640x480" with no '@' keeps the default ranges.
      if (auto at = rest.find('@'); at != std::string_view::npos) {
        sizes = trim(rest.substr(0, at));
        ranges = trim(rest.substr(at + 1));
        if (ranges.empty()) return failure("no rate after '@' for \"" + setup.name + "\"");
      }
      if (!sizes.empty()) {
        // Sizes that are given replace the defaults instead of adding to them; the same holds for
        // ranges below.
        setup.sizes.clear();
        for (std::string_view s : split(sizes, ',')) {
          auto size = parseSize(trim(s));
          // An empty item such as the one in "640x480," reaches parseSize as "" and fails here.
          if (!size) return failure("bad size \"" + std::string(s) + "\"");
          setup.sizes.push_back(*size);
        }
      }
      if (!ranges.empty()) {
        setup.ranges.clear();
        for (std::string_view r : split(ranges, ',')) {
          auto range = parseRange(trim(r));
          if (!range) return failure("bad rate \"" + std::string(r) + "\"");
          setup.ranges.push_back(*range);
        }
      }
    }
    // Cameras keep the order of the text. Repeated names are not checked.
    result.cameras.push_back(std::move(setup));
  }
  return result;
}

// The prefix `value` starts with, followed by nothing or ':'; empty when none.
std::string_view prefixOf(std::string_view value) {
  // A prefix matches only as the whole value or when ':' follows it, so "synthetic2" and
  // "synthetic-mjpegx" match neither.
  for (std::string_view prefix : {kMjpegPrefix, kPrefix})
    if (value == prefix || (value.size() > prefix.size() && value.substr(0, prefix.size()) == prefix &&
                            value[prefix.size()] == ':'))
      return prefix;
  return {};
}

}  // namespace

bool asksForSyntheticCameras(std::string_view value) { return !prefixOf(value).empty(); }

SyntheticCameraSetupResult parseSyntheticCameraSetup(std::string_view value) {
  const std::string_view prefix = prefixOf(value);
  if (prefix.empty()) return failure("not a synthetic camera request");
  // What is passed on is empty or starts with ':', as parseCameras expects.
  SyntheticCameraSetupResult result = parseCameras(value.substr(prefix.size()));
  // After a failure the list is empty, so only successful results get the flag.
  for (SyntheticCameraSetup& camera : result.cameras) camera.mjpeg = prefix == kMjpegPrefix;
  return result;
}

}  // namespace cw
