// RuntimeFolder: the per-user folder that holds the virtual camera's sockets and the
// notification sockets: $XDG_RUNTIME_DIR/cuewright, else <temp>/cuewright-<uid>. Every folder
// of it is created 0700 when missing and then checked: a real folder (not a link), owned by
// this user, mode 0700; anything else is refused, so no other user can place or read a socket.
//
//   std::string why;
//   auto root = RuntimeFolder::open(&why);           // nullopt: refused, `why` says why
//   auto providers = RuntimeFolder::ensureBelow(*root, "vcam/providers", &why);
//
// Any thread; blocks for a few file-system calls.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace cw::vcam {

enum class FolderProblem { none, missing, notAFolder, isALink, wrongOwner, wrongMode, cannotCreate };

class RuntimeFolder {
 public:
  // Where the folder is for these inputs (pure): an absolute XDG_RUNTIME_DIR wins.
  [[nodiscard]] static std::filesystem::path locate(const char* xdgRuntimeDir, const std::filesystem::path& temp,
                                                    uid_t uid);
  // The folder for this process (environment, temp folder, effective user), made and checked.
  [[nodiscard]] static std::optional<std::filesystem::path> open(std::string* why = nullptr);
  // Checks `path` without changing anything.
  [[nodiscard]] static FolderProblem check(const std::filesystem::path& path, uid_t uid);
  // Creates each missing folder of `relative` below the checked `root`, 0700, and checks every
  // one of them. Nullopt (and `why`) when one is refused.
  [[nodiscard]] static std::optional<std::filesystem::path> ensureBelow(const std::filesystem::path& root,
                                                                        const std::filesystem::path& relative,
                                                                        std::string* why = nullptr);

  // Folders of the contract below the runtime folder.
  [[nodiscard]] static std::filesystem::path providersFolder(const std::filesystem::path& root) {
    return root / "vcam" / "providers";
  }
  [[nodiscard]] static std::filesystem::path notifyFolder(const std::filesystem::path& root) { return root / "notify"; }
  [[nodiscard]] static std::filesystem::path vcamFolder(const std::filesystem::path& root) { return root / "vcam"; }
  // The socket a provider with `identifier` listens on.
  [[nodiscard]] static std::filesystem::path providerSocket(const std::filesystem::path& root,
                                                            const std::string& identifier) {
    return providersFolder(root) / (identifier + ".sock");
  }

  [[nodiscard]] static const char* describe(FolderProblem p);
};

}  // namespace cw::vcam
