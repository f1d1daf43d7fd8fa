// Moves a finished recording into the save folder without ever losing it. On one file system
// a rename, which replaces a file of the same name in one step. Across file systems: a copy to
// a hidden name in the save folder, synced to disk, renamed over the destination, and only
// then is the original removed. When any step fails, the hidden copy is removed and the
// recording stays where it was. The moved file gets the mode a new file there would get (0666
// less the umask); until it takes its name there it stays private (0600).
//
//   RecordingMove m = moveRecordingIntoFolder(tmp / name, saveFolder);
//   if (!m.moved) show("couldn't move to " + display + ": " + m.error);
#pragma once

#include <filesystem>
#include <string>

namespace cw {

struct RecordingMove {
  bool moved = false;
  std::filesystem::path destination;  // folder / the file's name
  std::string error;                  // why not, when not moved
};

// Any thread; blocks while the file is copied (seconds for a long recording across file systems).
[[nodiscard]] RecordingMove moveRecordingIntoFolder(const std::filesystem::path& file,
                                                    const std::filesystem::path& folder);

}  // namespace cw
