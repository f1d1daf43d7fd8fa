/*
 * Finds the runtime folder, makes sure its provider and notification subfolders exist, and derives
 * the extension's socket, lock and streaming-marker paths from one identifier.
 */
#include "extension/ExtensionPaths.h"

#include "platform/vcam/RuntimeFolder.h"

namespace cw::extension {

std::optional<ExtensionPaths> ExtensionPaths::open(const std::string& identifier, std::string* why) {
  auto root = vcam::RuntimeFolder::open(why);
  if (!root) return std::nullopt;
  auto providers = vcam::RuntimeFolder::ensureBelow(*root, "vcam/providers", why);
  auto notify = vcam::RuntimeFolder::ensureBelow(*root, "notify", why);
  if (!providers || !notify) return std::nullopt;
  const auto vcamFolder = vcam::RuntimeFolder::vcamFolder(*root);
  // For identifier "x" this gives vcam/providers/x.sock, vcam/x.lock and vcam/x.streaming, plus
  // the notify folder.
  return ExtensionPaths{*root, *providers / (identifier + ".sock"), vcamFolder / (identifier + ".lock"),
                        vcamFolder / (identifier + ".streaming"), *notify};
}

}  // namespace cw::extension
