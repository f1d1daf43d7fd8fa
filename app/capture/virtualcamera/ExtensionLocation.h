// ExtensionLocation: where the application finds the camera extension's executable and its
// tools: in an installed tree the application is PREFIX/bin/cuewright and the others are in
// PREFIX/libexec/cuewright/; in a build tree the extension is in extension/ and the tools in
// tools/ beside the application's app/ folder.
//
//   auto exe = locateBesideApp(appPath, "com.orbelfin.cuewright.CameraExtension");
//
// Any thread; a few stat calls.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cw {

// The first of PREFIX/libexec/cuewright/NAME, APPDIR/NAME, APPDIR/../extension/NAME and
// APPDIR/../tools/NAME that is an executable file.
[[nodiscard]] std::optional<std::filesystem::path> locateBesideApp(const std::filesystem::path& appExecutable,
                                                                   const std::string& name);
// This process's executable (/proc/self/exe).
[[nodiscard]] std::filesystem::path currentExecutable();

}  // namespace cw
