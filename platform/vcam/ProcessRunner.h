// ProcessRunner: runs a helper program without a shell. A bare name is looked for in the
// absolute folders of PATH, never in the current folder. runTool collects its standard
// output and standard error through one pipe, read while the program runs (so an output
// larger than the pipe cannot stall it), and kills it when it outlives its time-out.
// spawnDetached starts a program in a session of its own that is not our child.
//
//   ToolRun run = runTool("/usr/libexec/cuewright/cuewright-extctl", {"list"}, std::chrono::seconds(3));
//   if (!run.started) log(run.error); else if (run.timedOut) ...; else parse(run.output);
//
// Any thread; runTool blocks until the program has ended (at most the time-out, then the
// kill); spawnDetached blocks only for the intermediate process.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cw::vcam {

struct ToolRun {
  bool started = false;
  bool timedOut = false;   // killed at the time-out
  int exitStatus = -1;     // the exit code, or -1 when it did not exit normally
  std::string output;      // standard output and standard error, as they came (capped)
  std::string error;       // why it could not be started
};

// `program` itself when it holds a slash; else the first executable file of that name in an
// absolute folder of `searchPath` (PATH's form); none when there is no such file.
[[nodiscard]] std::optional<std::filesystem::path> findProgram(const std::filesystem::path& program,
                                                               const char* searchPath);

[[nodiscard]] ToolRun runTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                              std::chrono::milliseconds timeout, std::size_t maxOutput = 1 << 20);

// False (and `why`) when the program could not be started.
bool spawnDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                   std::string* why = nullptr);

}  // namespace cw::vcam
