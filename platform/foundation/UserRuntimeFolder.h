// UserRuntimeFolder: the per-user folder for the channels between one user's processes,
// $XDG_RUNTIME_DIR/cuewright/, else cuewright-<uid> in the temporary folder. It is made 0700
// and used only while it is a real folder (not a link), owned by the user, with mode 0700.
// Anything else is refused, never repaired: in a shared temporary folder another user may
// have put it there.
//
//   const std::filesystem::path folder = userRuntimeFolder();
//   if (std::string why = ensurePrivateFolder(folder); !why.empty()) log.error(why);
#pragma once

#include <filesystem>
#include <string>

namespace cw {

// Any thread; never blocks. Reads XDG_RUNTIME_DIR.
[[nodiscard]] std::filesystem::path userRuntimeFolder();
// The same for a given value of XDG_RUNTIME_DIR; null, empty or relative counts as unset.
[[nodiscard]] std::filesystem::path userRuntimeFolder(const char* xdgRuntimeDir);

// Any thread; blocks on the file system. Makes the folder (not its parents) when it is
// missing. Empty when the folder may be used, otherwise why not.
[[nodiscard]] std::string ensurePrivateFolder(const std::filesystem::path& folder);

}  // namespace cw
