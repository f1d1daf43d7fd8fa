/*
 * Finds the home folder and the videos folder. The user-dirs text is scanned line by line for
 * XDG_VIDEOS_DIR, and its quoted value is expanded against home and normalized. userVideosFolder
 * reads that file from the config folder and falls back to home/Videos.
 */
#include "app/capture/recording/UserVideosFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cw {

std::filesystem::path userHomeFolder() {
  // An absolute $HOME wins. Otherwise the password entry of the real user id is used; a failed
  // lookup, including an entry too large for buf, gives an empty path.
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

std::optional<std::filesystem::path> videosFolderFromUserDirs(std::string_view text,
                                                              const std::filesystem::path& home) {
  std::optional<std::filesystem::path> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // end + 1 past the last character ends the loop, also when the text has no final newline.
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view key = "XDG_VIDEOS_DIR=";
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    // The value needs an opening and a closing quote, and anything after the closing quote is
    // ignored.
    if (line.size() < 2 || line.front() != '"') continue;
    const std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string value(line.substr(1, close - 1));
    std::filesystem::path path;
    if (value.starts_with("$HOME")) {
      if (home.empty()) continue;
      std::string rest = value.substr(5);
      // $HOME must be followed by "/" or nothing, so "$HOMEx" is skipped, while "$HOME//Movies"
      // becomes home/Movies.
      if (!rest.empty() && rest.front() != '/') continue;
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      path = rest.empty() ? home : home / rest;
    } else if (value.starts_with("/")) {
      path = value;
    } else {
      continue;
    }
    path = path.lexically_normal();
    std::string s = path.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    path = s;
    // A value naming home itself, such as "$HOME/", clears any earlier match.
    found = path == home.lexically_normal() ? std::nullopt : std::optional(path);  // the last line wins
  }
  return found;
}

std::filesystem::path userVideosFolder(const std::filesystem::path& home) {
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else if (!home.empty()) {
    config = home / ".config";
  }
  if (!config.empty()) {
    std::ifstream in(config / "user-dirs.dirs");
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // A missing file reads as empty text, which finds nothing and falls through to home/Videos.
    if (auto videos = videosFolderFromUserDirs(text.str(), home)) return *videos;
  }
  return home.empty() ? std::filesystem::path() : home / "Videos";
}

}  // namespace cw
