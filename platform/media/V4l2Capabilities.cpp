/*
 * Writes V4l2Capabilities as JSON and reads it back, and chooses the sizes asked about for a
 * stepwise frame-size span. toJson keeps the nesting of formats, sizes and intervals, writes
 * fourccs as four-character text, flag words as "0x%08x" strings and fractions as two-element
 * arrays. v4l2CapabilitiesFromJson reads the same shape, takes a flag word either as a hex string
 * or as an unsigned number, and uses defaults for missing members. stepwiseCandidateSizes filters
 * the capture preset sizes through the span's bounds and steps.
 */
#include "platform/media/V4l2Capabilities.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/media/CaptureSessionPreset.h"

namespace cw {

namespace {

// "0x" and eight hex digits plus the NUL are 11 bytes, within the 16-byte buffer.
std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

// A missing key reads 0. A string goes through std::stoul with base 16, which accepts the "0x"
// written by hex(); text that is no hex number makes stoul throw, and a value wider than 32 bits
// is cut by the cast.
std::uint32_t fromHex(const nlohmann::json& j, const char* key) {
  if (!j.contains(key)) return 0;
  const auto& v = j.at(key);
  if (v.is_number_unsigned()) return v.get<std::uint32_t>();
  return static_cast<std::uint32_t>(std::stoul(v.get<std::string>(), nullptr, 16));
}

// Written as [numerator, denominator]; fractionFrom reads the two elements by position and throws
// when either is missing.
nlohmann::json fraction(const V4l2Fraction& f) { return nlohmann::json::array({f.numerator, f.denominator}); }

V4l2Fraction fractionFrom(const nlohmann::json& j) {
  return V4l2Fraction{j.at(0).get<std::uint32_t>(), j.at(1).get<std::uint32_t>()};
}

std::string text(const nlohmann::json& j, const char* key) {
  return j.contains(key) ? j.at(key).get<std::string>() : std::string();
}

}  // namespace

// The low byte is the first character, so a fourcc packed from 'Y','U','Y','V' prints "YUYV".
// Bytes outside printable ASCII become '?', so such a code does not read back unchanged.
std::string fourccText(std::uint32_t fourcc) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((fourcc >> (8 * i)) & 0xff);
    s[static_cast<std::size_t>(i)] = (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return s;
}

// Packs the four bytes the same way fourccText unpacks them; any four characters are accepted, '?'
// included.
std::optional<std::uint32_t> fourccFromText(const std::string& text) {
  if (text.size() != 4) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[static_cast<std::size_t>(i)])) << (8 * i);
  return v;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> stepwiseCandidateSizes(std::uint32_t minW, std::uint32_t maxW,
                                                                          std::uint32_t stepW, std::uint32_t minH,
                                                                          std::uint32_t maxH, std::uint32_t stepH) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  // A zero minimum or reversed bounds yields no sizes at all, not even the maximum.
  if (minW == 0 || minH == 0 || maxW < minW || maxH < minH) return out;
  auto reachable = [](std::uint32_t v, std::uint32_t lo, std::uint32_t hi, std::uint32_t step) {
    // A step of 0 or 1 reaches every value in the bounds; otherwise the distance from the minimum
    // must be a whole number of steps: 640 with minimum 160 and step 16 is 480 away, 30 steps, so
    // it is reached.
    return v >= lo && v <= hi && (step <= 1 || (v - lo) % step == 0);
  };
  // Sizes come out in the order of kAllCaptureSessionPresets; presets without a size are skipped.
  for (CaptureSessionPreset p : kAllCaptureSessionPresets) {
    auto size = presetSize(p);
    if (!size) continue;
    const auto w = static_cast<std::uint32_t>(size->first), h = static_cast<std::uint32_t>(size->second);
    if (reachable(w, minW, maxW, stepW) && reachable(h, minH, maxH, stepH)) out.emplace_back(w, h);
  }
  // The maximum size always leads the list, inserted unless the first preset already equals it: a
  // span up to 1920x1080 whose presets give 1280x720 and 640x480 yields 1920x1080, 1280x720,
  // 640x480.
  if (out.empty() || out.front() != std::pair{maxW, maxH}) out.insert(out.begin(), {maxW, maxH});
  return out;
}

nlohmann::json toJson(const V4l2Capabilities& c) {
  nlohmann::json formats = nlohmann::json::array();
  for (const auto& f : c.formats) {
    nlohmann::json sizes = nlohmann::json::array();
    for (const auto& s : f.sizes) {
      nlohmann::json intervals = nlohmann::json::array();
      for (const auto& i : s.intervals) {
        switch (i.type) {
          // Each interval is an object with one key naming its type: discrete holds a fraction,
          // continuous holds min and max, and stepwise adds step.
          case V4l2FrameInterval::Type::discrete: intervals.push_back({{"discrete", fraction(i.discrete)}}); break;
          case V4l2FrameInterval::Type::continuous:
            intervals.push_back({{"continuous", {{"min", fraction(i.min)}, {"max", fraction(i.max)}}}});
            break;
          case V4l2FrameInterval::Type::stepwise:
            intervals.push_back(
                {{"stepwise", {{"min", fraction(i.min)}, {"max", fraction(i.max)}, {"step", fraction(i.step)}}}});
            break;
        }
      }
      sizes.push_back({{"width", s.width}, {"height", s.height}, {"intervals", intervals}});
    }
    formats.push_back({{"pixelFormat", fourccText(f.pixelFormat)},
                       {"description", f.description},
                       {"flags", hex(f.flags)},
                       {"sizes", sizes}});
  }
  // The current format is nested under "current" with the same fourcc text form as the formats.
  return {{"node", c.node},
          {"byId", c.byIdName},
          {"driver", c.driver},
          {"card", c.card},
          {"busInfo", c.busInfo},
          {"capabilities", hex(c.capabilities)},
          {"deviceCaps", hex(c.deviceCaps)},
          {"current", {{"pixelFormat", fourccText(c.currentPixelFormat)}, {"width", c.currentWidth}, {"height", c.currentHeight}}},
          {"formats", formats}};
}

V4l2Capabilities v4l2CapabilitiesFromJson(const nlohmann::json& j) {
  V4l2Capabilities c;
  c.node = text(j, "node");
  c.byIdName = text(j, "byId");
  c.driver = text(j, "driver");
  c.card = text(j, "card");
  c.busInfo = text(j, "busInfo");
  c.capabilities = fromHex(j, "capabilities");
  c.deviceCaps = fromHex(j, "deviceCaps");
  if (j.contains("current")) {
    const auto& cur = j.at("current");
    // A pixel format text that is not exactly four characters reads as 0.
    c.currentPixelFormat = fourccFromText(text(cur, "pixelFormat")).value_or(0);
    c.currentWidth = cur.value("width", 0u);
    c.currentHeight = cur.value("height", 0u);
  }
  if (j.contains("formats")) {
    for (const auto& jf : j.at("formats")) {
      V4l2FormatDescription f;
      f.pixelFormat = fourccFromText(text(jf, "pixelFormat")).value_or(0);
      f.description = text(jf, "description");
      f.flags = fromHex(jf, "flags");
      if (jf.contains("sizes")) {
        for (const auto& js : jf.at("sizes")) {
          V4l2FrameSize s;
          s.width = js.value("width", 0u);
          s.height = js.value("height", 0u);
          if (js.contains("intervals")) {
            for (const auto& ji : js.at("intervals")) {
              V4l2FrameInterval i;
              // The type follows the key present: "discrete" first, then "stepwise", otherwise
              // "continuous" must be there or at() throws. A span without "step" leaves step at
              // {0, 0}.
              if (ji.contains("discrete")) {
                i.type = V4l2FrameInterval::Type::discrete;
                i.discrete = fractionFrom(ji.at("discrete"));
              } else {
                const bool stepwise = ji.contains("stepwise");
                const auto& span = ji.at(stepwise ? "stepwise" : "continuous");
                i.type = stepwise ? V4l2FrameInterval::Type::stepwise : V4l2FrameInterval::Type::continuous;
                i.min = fractionFrom(span.at("min"));
                i.max = fractionFrom(span.at("max"));
                if (span.contains("step")) i.step = fractionFrom(span.at("step"));
              }
              s.intervals.push_back(i);
            }
          }
          f.sizes.push_back(std::move(s));
        }
      }
      c.formats.push_back(std::move(f));
    }
  }
  return c;
}

}  // namespace cw
