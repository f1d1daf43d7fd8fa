// ExtensionRegistry: the registrations of camera extensions for this user, one JSON file
// each in $XDG_DATA_HOME/cuewright/extensions/ (default ~/.local/share/...), with the copy of
// each extension's executable that activation placed in bin/ there (user-owned, 0755). The
// status tool lists them; the direct back-end starts a registered extension from them.
//
//   ExtensionRegistry registry(ExtensionRegistry::defaultFolder());
//   registry.installExecutable(source, id, &why);
//   registry.write({id, "1.0.0", registry.executablePlace(id), "direct"}, &why);
//   std::cout << ExtensionRegistry::statusLine(reg, registry.isEnabled(reg));
//
// Any thread; blocks for file-system calls. Writes replace files atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cw::vcam {

struct ExtensionRegistration {
  std::string identifier;
  std::string version;
  std::filesystem::path executable;
  std::string backend;  // "direct" or "systemd"
  friend bool operator==(const ExtensionRegistration&, const ExtensionRegistration&) = default;
};

class ExtensionRegistry {
 public:
  explicit ExtensionRegistry(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // $XDG_DATA_HOME (absolute) or $HOME/.local/share, then cuewright/extensions.
  [[nodiscard]] static std::filesystem::path defaultFolder();
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

  [[nodiscard]] std::vector<ExtensionRegistration> list() const;
  [[nodiscard]] std::optional<ExtensionRegistration> find(const std::string& identifier) const;
  bool write(const ExtensionRegistration& registration, std::string* why = nullptr) const;
  bool remove(const std::string& identifier, std::string* why = nullptr) const;

  // Where activation puts the extension's executable.
  [[nodiscard]] std::filesystem::path executablePlace(const std::string& identifier) const;
  // Copies `from` to executablePlace(identifier), mode 0755, replacing an older copy atomically.
  bool installExecutable(const std::filesystem::path& from, const std::string& identifier,
                         std::string* why = nullptr) const;
  // The registered executable is there and may be run.
  [[nodiscard]] static bool isEnabled(const ExtensionRegistration& registration);
  // "<identifier> (<version>) [activated enabled]", or "[activated disabled]".
  [[nodiscard]] static std::string statusLine(const ExtensionRegistration& registration, bool enabled);
  // A registration file's contents (pure), nullopt when they are not one.
  [[nodiscard]] static std::optional<ExtensionRegistration> parse(const std::string& text);
  [[nodiscard]] static std::string serialize(const ExtensionRegistration& registration);
  // Identifiers are reverse-domain names: letters, digits, '.', '-' and '_', no "..".
  [[nodiscard]] static bool isIdentifier(const std::string& identifier);

 private:
  std::filesystem::path folder_;
};

}  // namespace cw::vcam
