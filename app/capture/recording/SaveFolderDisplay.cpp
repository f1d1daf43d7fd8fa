/*
 * Replaces each whole-folder occurrence of the home path with "~" and copies the text between
 * matches unchanged.
 */
#include "app/capture/recording/SaveFolderDisplay.h"

namespace cw {

std::string saveFolderDisplay(const std::filesystem::path& folder, const std::filesystem::path& home) {
  const std::string text = folder.string();
  std::string needle = home.string();
  while (needle.size() > 1 && needle.back() == '/') needle.pop_back();
  // An empty home would match everywhere, "/" would turn every separator into "~".
  if (needle.empty() || needle == "/") return text;
  std::string out;
  std::size_t pos = 0;
  // A hit that overlaps the previous replacement, or that is followed by anything but "/" or the
  // end, is skipped. With home "/h", "/h/x/h" becomes "~/x~".
  for (std::size_t hit = text.find(needle); hit != std::string::npos; hit = text.find(needle, hit + 1)) {
    const std::size_t end = hit + needle.size();
    if (hit < pos || (end != text.size() && text[end] != '/')) continue;
    out.append(text, pos, hit - pos).append("~");
    pos = end;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace cw
