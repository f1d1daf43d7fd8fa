// The two-core budget of the camera benchmarks: the process held to two cores, as on a
// two-core machine, the CPU time all its threads spend, and how busy those cores were with
// everything (so that the share other processes took can be told apart).
//
//   int main(...) { pinToTwoCores(); ... }   // before any thread starts: every thread inherits it
//   const double c0 = processCpuSeconds(); ...; cpuMs = (processCpuSeconds() - c0) * 1e3;
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace cw::bench {

// The last two cores this process may use (the first ones are the ones other measurements
// tend to claim). Nothing changes when it may use two or fewer.
inline void pinToTwoCores() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) <= 2) return;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < 2; --cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  sched_setaffinity(0, sizeof two, &two);
}

// The cores this process may run on now.
inline int allowedCores() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return CPU_COUNT(&allowed);
}

// CPU seconds of every thread of the process so far.
inline double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread so far.
inline double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Busy and total time of the cores this process may run on, every process's work together
// (from /proc/stat). Seconds.
struct CoreTimes {
  double busy = 0;
  double total = 0;
};
inline CoreTimes allowedCoreTimes() {
  cpu_set_t allowed;
  CoreTimes t;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return t;
  const double tick = double(sysconf(_SC_CLK_TCK));
  std::ifstream stat("/proc/stat");
  std::string line;
  while (std::getline(stat, line)) {
    if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream in(line.substr(3));
    int cpu = -1;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) continue;
    const double busy = user + nice + system + irq + softirq + steal;
    t.busy += busy / tick;
    t.total += (busy + idle + iowait) / tick;
  }
  return t;
}

}  // namespace cw::bench
