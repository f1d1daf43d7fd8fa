// Runs the real enhancement chain on a PNG picture:
//   enhance_image [--preset none|natural|studio] [--brightness B --contrast C --saturation S
//                 --temperature T --smoothing M --sharpening H --vignette V] IN.png OUT.png
// The named values override the preset's (none by default). Exit 1 on a bad argument or file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "app/capture/enhancement/CameraPreset.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "tests/fakes/PngFiles.h"

namespace {

using namespace cw;
using cw::test::readPng;
using cw::test::writePng;

// Prints the reason and the usage text to stderr and returns 1, so every caller can hand the
// result straight back from main.
int usage(const char* why) {
  std::fprintf(stderr,
               "enhance_image: %s\nusage: enhance_image [--preset none|natural|studio] [--brightness B --contrast C "
               "--saturation S --temperature T --smoothing M --sharpening H --vignette V] IN.png OUT.png\n",
               why);
  return 1;
}

// Accepts the text only if strtof uses all of it: "0.4" gives 0.4, while "abc" (nothing read) and
// "0.4x" (characters left over) give nullopt.
std::optional<float> number(const char* text) {
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  if (end == text || *end != '\0') return std::nullopt;
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  CameraPreset preset = CameraPreset::none;
  std::map<std::string, float> overrides;
  const char* paths[2] = {nullptr, nullptr};
  int pathCount = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Any argument that starts with "--" takes the next argument as its value, so a trailing
    // "--contrast" with no value fails here.
    if (arg.rfind("--", 0) == 0) {
      if (i + 1 >= argc) return usage(("no value for " + arg).c_str());
      const std::string name = arg.substr(2);
      const char* value = argv[++i];
      if (name == "preset") {
        const std::string p = value;
        if (p == "none") {
          preset = CameraPreset::none;
        } else if (p == "natural") {
          preset = CameraPreset::natural;
        } else if (p == "studio") {
          preset = CameraPreset::studio;
        } else {
          return usage(("unknown preset " + p).c_str());
        }
        continue;
      }
      // Only these seven names are accepted. A name given twice keeps its last value, because the
      // map entry is overwritten.
      static const char* const kNames[] = {"brightness",  "contrast",   "saturation", "temperature",
                                           "smoothing",   "sharpening", "vignette"};
      bool known = false;
      for (const char* n : kNames) known = known || name == n;
      if (!known) return usage(("unknown option " + arg).c_str());
      const std::optional<float> v = number(value);
      if (!v) return usage(("not a number: " + std::string(value)).c_str());
      overrides[name] = *v;
    } else {
      // The first argument without "--" is the input and the second is the output. A third one is
      // refused.
      if (pathCount == 2) return usage("more than two files");
      paths[pathCount++] = argv[i];
    }
  }
  if (pathCount != 2) return usage("IN.png and OUT.png are needed");

  // The preset's values come first, and the overrides are written over them afterwards. So
  // "--contrast 1.2 --preset studio" still ends with contrast 1.2, whatever the order of the
  // arguments.
  VideoProcessor::Snapshot s(*presetValues(preset));
  // The option name "smoothing" maps to the snapshot's skinSmoothing field.
  const std::pair<const char*, float*> fields[] = {
      {"brightness", &s.brightness}, {"contrast", &s.contrast},    {"saturation", &s.saturation},
      {"temperature", &s.temperature}, {"smoothing", &s.skinSmoothing}, {"sharpening", &s.sharpening},
      {"vignette", &s.vignette}};
  for (const auto& [name, field] : fields)
    if (const auto it = overrides.find(name); it != overrides.end()) *field = it->second;

  // A picture that cannot be read fails before any processing is done.
  const PixelBufferRef in = readPng(paths[0]);
  if (!in) return usage(("cannot read " + std::string(paths[0])).c_str());
  VideoProcessor processor;
  const PixelBufferRef out = processor.process(in, s);
  // Both read and write failures exit with 1 through usage.
  if (!writePng(paths[1], *out)) return usage(("cannot write " + std::string(paths[1])).c_str());
  return 0;
}
