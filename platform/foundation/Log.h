// Log: subsystem, category and level, message texts exactly as given. Stderr by default;
// tests install a CapturingLogSink.
//
//   static const Logger log("com.orbelfin.cuewright", "RemoteServer");
//   log.info("Listener ready on port 9847");
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cw {

enum class LogLevel { debug, info, error };

struct LogRecord {
  std::string subsystem;
  std::string category;
  LogLevel level;
  std::string message;
};

// Any thread; must not block for long.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(const LogRecord& record) = 0;
};

class StderrLogSink final : public LogSink {
 public:
  void write(const LogRecord& record) override;
};

// Keeps every record, for tests. Any thread.
class CapturingLogSink final : public LogSink {
 public:
  void write(const LogRecord& record) override;
  [[nodiscard]] std::vector<LogRecord> records() const;
  [[nodiscard]] bool contains(const std::string& message) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

namespace Log {
// Replaces the process-wide sink; nullptr restores stderr. Returns the previous sink.
std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink);
void write(LogRecord record);
}  // namespace Log

// Installs a capturing sink for the lifetime of a scope (tests).
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  [[nodiscard]] CapturingLogSink& sink() { return *sink_; }

 private:
  std::shared_ptr<CapturingLogSink> sink_;
  std::shared_ptr<LogSink> previous_;
};

inline constexpr const char* kAppLogSubsystem = "com.orbelfin.cuewright";

class Logger {
 public:
  Logger(std::string subsystem, std::string category)
      : subsystem_(std::move(subsystem)), category_(std::move(category)) {}
  void debug(std::string message) const { write(LogLevel::debug, std::move(message)); }
  void info(std::string message) const { write(LogLevel::info, std::move(message)); }
  void error(std::string message) const { write(LogLevel::error, std::move(message)); }

 private:
  void write(LogLevel level, std::string message) const {
    Log::write(LogRecord{subsystem_, category_, level, std::move(message)});
  }
  std::string subsystem_;
  std::string category_;
};

}  // namespace cw
