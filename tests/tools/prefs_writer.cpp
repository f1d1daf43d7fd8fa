// prefs_writer: the child process of the preferences durability test. Opens the preferences
// file named on the command line and, until it is killed, stores an increasing counter with
// a large text that carries the same number, flushes, and reports each flushed counter on
// stdout as one decimal line. It continues from the counter it finds in the file.
//
//   prefs_writer /tmp/dir/preferences.json      # prints 1, 2, 3, ... one per flush
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Preferences.h"

namespace {

// Large enough that each file replacement takes a while; the test builds the same text.
constexpr std::size_t kPayloadBytes = 128 * 1024;

std::string payloadFor(std::int64_t counter) {
  return std::string(kPayloadBytes, static_cast<char>('a' + counter % 26)) + ":" + std::to_string(counter);
}


}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: prefs_writer PATH\n");
    return 2;
  }
  auto prefs = cw::Preferences::openFile(argv[1]);
  std::int64_t counter = prefs->integerValue("counter").value_or(0);
  for (;;) {
    ++counter;
    prefs->setString("payload", payloadFor(counter));
    prefs->setInteger("counter", counter);
    if (!prefs->flush()) return 1;
    if (!cw::writeAll(STDOUT_FILENO, std::to_string(counter) + "\n")) return 1;
  }
}
