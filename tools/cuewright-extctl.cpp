// cuewright-extctl: the status tool of the camera extensions registered for this user.
//
//   cuewright-extctl list
//   com.orbelfin.cuewright.CameraExtension (1.0.0) [activated enabled]
//
// One line per registration: its identifier, its version and "[activated enabled]" when its
// executable can run, else "[activated disabled]". Exit 0; 2 for an unknown command.
#include <cstdio>
#include <string>

#include "platform/vcam/ExtensionRegistry.h"

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command != "list" || argc > 2) {
    std::fprintf(stderr, "usage: cuewright-extctl list\n");
    return 2;
  }
  const cw::vcam::ExtensionRegistry registry(cw::vcam::ExtensionRegistry::defaultFolder());
  for (const auto& reg : registry.list()) {
    const std::string line = cw::vcam::ExtensionRegistry::statusLine(reg, cw::vcam::ExtensionRegistry::isEnabled(reg));
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
