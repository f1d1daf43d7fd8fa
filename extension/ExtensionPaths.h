// ExtensionPaths: where the running extension keeps its files in the runtime folder: its
// provider socket, its instance lock and its streaming marker, and the notification folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cw::extension {

struct ExtensionPaths {
  std::filesystem::path runtime;
  std::filesystem::path socket;   // vcam/providers/<identifier>.sock
  std::filesystem::path lock;     // vcam/<identifier>.lock
  std::filesystem::path marker;   // vcam/<identifier>.streaming
  std::filesystem::path notify;   // notify/

  // Makes and checks the folders; nullopt (and `why`) when the runtime folder is refused.
  [[nodiscard]] static std::optional<ExtensionPaths> open(const std::string& identifier, std::string* why);
};

}  // namespace cw::extension
