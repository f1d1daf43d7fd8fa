/*
 * Routes every record to one process-wide sink, held in a function-local static that starts as a
 * stderr sink. setSink swaps it under gSinkMutex, and write copies the pointer under the same
 * mutex, then writes outside the lock, so a sink replaced mid-write stays alive until that write
 * returns. ScopedLogCapture installs a capturing sink and puts back the one it replaced, so nested
 * captures must end in reverse order of creation.
 */
#include "platform/foundation/Log.h"

#include <cstdio>

namespace cw {
namespace {
std::mutex gSinkMutex;
std::shared_ptr<LogSink>& sinkSlot() {
  static std::shared_ptr<LogSink> sink = std::make_shared<StderrLogSink>();
  return sink;
}
const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::error: return "error";
  }
  // Reached only for a value outside the three enumerators, such as an integer cast to LogLevel.
  return "?";
}
}  // namespace

void StderrLogSink::write(const LogRecord& r) {
  // One fprintf per record keeps lines from different threads whole.
  std::fprintf(stderr, "[%s:%s] %s: %s\n", r.subsystem.c_str(), r.category.c_str(), levelName(r.level),
               r.message.c_str());
}

void CapturingLogSink::write(const LogRecord& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<LogRecord> CapturingLogSink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

bool CapturingLogSink::contains(const std::string& message) const {
  std::lock_guard lock(mutex_);
  for (const auto& r : records_)
    if (r.message == message) return true;
  return false;
}

void CapturingLogSink::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

namespace Log {
std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(gSinkMutex);
  auto previous = sinkSlot();
  // A null argument becomes a fresh stderr sink, so write never finds an empty slot.
  sinkSlot() = sink ? std::move(sink) : std::make_shared<StderrLogSink>();
  return previous;
}

void write(LogRecord record) {
  std::shared_ptr<LogSink> sink;
  {
    std::lock_guard lock(gSinkMutex);
    sink = sinkSlot();
  }
  // Called after the lock is released, so a sink that logs or calls setSink does not deadlock on
  // the non-recursive mutex.
  sink->write(record);
}
}  // namespace Log

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CapturingLogSink>()) { previous_ = Log::setSink(sink_); }
ScopedLogCapture::~ScopedLogCapture() { Log::setSink(previous_); }

}  // namespace cw
