// Hostile documents (tests/settings/fixtures/import/hostile, made with their table by
// make_hostile_fixtures.py): each is imported by the import_script harness in a process of
// its own, held to 512 MB of address space, and must end as its table says within 8 s of
// processor time and 512 MB resident. Processor time, not the clock: on a loaded machine the
// clock also counts the time other processes had the cores; a hang that spends none is still
// cut at ten times the bound by the clock. Processor time grows with the load too: the largest
// cases (64 MiB of text) take 1.2-1.7 s alone and up to 4.6 s while the suite runs a test on
// every core beside them (memory they share, and the core's other hardware thread). A
// sanitizer build runs several times slower (64 MiB of text a letter at a time takes 5 s
// there) and keeps freed memory in quarantine: it is given eight times the time and twice the
// memory, and limits single allocations to 512 MB instead of the address space (which its
// shadow memory fills).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/import/ScriptImport.h"
#include "tests/foundation/detail/TempDir.h"
#include "tests/settings/import/ImportFixtures.h"

#if defined(__SANITIZE_ADDRESS__)
#define CW_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CW_UNDER_ASAN 1
#endif
#endif

namespace cw::test {
namespace {

#ifdef CW_UNDER_ASAN
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr std::size_t kMemoryBytes = std::size_t{512} << 20;
const auto kTimeBound = std::chrono::milliseconds(kSanitized ? 64000 : 8000);
const std::size_t kResidentBound = kSanitized ? 2 * kMemoryBytes : kMemoryBytes;

struct ChildRun {
  bool exited = false;  // false: killed by a signal, or by us at the deadline
  int code = -1;
  int signal = 0;
  std::string out;
  std::chrono::milliseconds took{};     // by the clock
  std::chrono::milliseconds processor{};  // user and system time
  std::size_t peakResident = 0;  // bytes
};

// Runs `child` in a process held to 512 MB of address space, its standard output into a file;
// the kernel stops it at twice the time bound of processor time, and we at ten times by the clock.
template <class Child>
ChildRun runLimited(Child child) {
  TempDir dir;
  const std::string outPath = (dir.path() / "out").string();
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
    if (!kSanitized) {
      const rlimit limit{kMemoryBytes, kMemoryBytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    const auto cpuSeconds = static_cast<rlim_t>(std::chrono::ceil<std::chrono::seconds>(2 * kTimeBound).count());
    const rlimit cpu{cpuSeconds, cpuSeconds + 1};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(126);
    child();
    _exit(125);
  }
  ChildRun run;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() - begin > 10 * kTimeBound) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.processor = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec));
  run.peakResident = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  run.out = readBytes(outPath);
  return run;
}

ChildRun runHarness(const std::filesystem::path& file) {
  return runLimited([&] {
    std::string options = "max_allocation_size_mb=512:allocator_may_return_null=1";
    if (const char* given = std::getenv("ASAN_OPTIONS")) options = std::string(given) + ":" + options;
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    execl(CW_IMPORT_SCRIPT_PATH, CW_IMPORT_SCRIPT_PATH, file.c_str(), static_cast<char*>(nullptr));
  });
}

struct Row {
  std::string file;
  std::string outcome;  // "fails" or "reads"
  std::string detail;   // the error's text, or the most bytes of text
};

std::vector<Row> table() {
  std::ifstream in(importFixture("hostile/table.tsv"));
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Row row;
    std::getline(fields, row.file, '\t');
    std::getline(fields, row.outcome, '\t');
    std::getline(fields, row.detail);
    rows.push_back(row);
  }
  return rows;
}

TEST(HostileImport, EveryHostileDocumentEndsAsItsTableSaysWithinTimeAndMemory) {
  const std::vector<Row> rows = table();
  ASSERT_GE(rows.size(), 9u) << "the table is read";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const ChildRun run = runHarness(importFixture("hostile/" + row.file));
    std::printf("%s: %lld ms of processor time (%lld ms by the clock), %zu MB resident\n", row.file.c_str(),
                static_cast<long long>(run.processor.count()), static_cast<long long>(run.took.count()),
                run.peakResident >> 20);
    EXPECT_LE(run.processor, kTimeBound);
    if (!run.exited) {
      ADD_FAILURE() << "ended by signal " << run.signal << " after " << run.processor.count()
                    << " ms of processor time, " << run.took.count() << " ms by the clock";
      continue;
    }
    EXPECT_LE(run.peakResident, kResidentBound);
    if (row.outcome == "fails") {
      EXPECT_EQ(run.code, 1) << run.out.substr(0, 200);
      EXPECT_NE(run.out.find(row.detail), std::string::npos) << run.out.substr(0, 200);
    } else {
      if (run.code != 0) {
        ADD_FAILURE() << "exit " << run.code << ": " << run.out.substr(0, 200);
        continue;
      }
      const std::string text = nlohmann::json::parse(run.out).get<std::string>();
      EXPECT_LE(text.size(), std::stoul(row.detail));
      EXPECT_FALSE(text.empty());
    }
  }
}

// Whatever a reader allocates, running out of memory is a failed read, never the end of the
// application.
TEST(HostileImport, RunningOutOfMemoryIsAFailedRead) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer build cannot bound its address space";
  const std::string bytes = readBytes(importFixture("hostile/long-text.docx"));
  const ChildRun run = runLimited([&] {
    // Room for the program, not for the 64 MiB of text the document holds.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (40 << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    const ImportResult r = importScriptBytes(bytes, "docx");
    std::printf("%s\n", r ? "read" : r.error.c_str());
    std::fflush(stdout);
    _exit(r ? 0 : 1);
  });
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "there is not enough memory to read the document\n");
}

}  // namespace
}  // namespace cw::test
