#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace kit {

enum class LogLevel { kDebug, kInfo, kWarning, kError };

// The process log. Lines go to standard error and to every added sink (the
// app's log file, a test's capture). Thread-safe.
class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;

  static void write(LogLevel level, const std::string& message);
  // Returns an id for removeSink().
  static int addSink(Sink sink);
  static void removeSink(int id);
  // Lines below this level are dropped (default kInfo; KIT_LOG_LEVEL=debug lowers it).
  static void setMinimumLevel(LogLevel level);
  static void setStderrEnabled(bool enabled);
};

namespace internal {
class LogMessage {
 public:
  explicit LogMessage(LogLevel level) : level_(level) {}
  ~LogMessage() { Log::write(level_, stream_.str()); }
  std::ostream& stream() { return stream_; }

 private:
  LogLevel level_;
  std::ostringstream stream_;
};
}  // namespace internal

}  // namespace kit

// KIT_LOG(kInfo) << "opened " << path;
#define KIT_LOG(level) ::kit::internal::LogMessage(::kit::LogLevel::level).stream()
