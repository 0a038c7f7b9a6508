#include "kit/base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace kit {
namespace {

struct LogState {
  std::mutex mutex;
  std::map<int, Log::Sink> sinks;
  int nextId = 1;
  LogLevel minimum = LogLevel::kInfo;
  bool toStderr = true;
  LogState() {
    if (const char* level = std::getenv("KIT_LOG_LEVEL")) {
      if (std::strcmp(level, "debug") == 0) minimum = LogLevel::kDebug;
      if (std::strcmp(level, "warning") == 0) minimum = LogLevel::kWarning;
      if (std::strcmp(level, "error") == 0) minimum = LogLevel::kError;
    }
  }
};

LogState& state() {
  static LogState* s = new LogState;  // Outlives threads that log at exit.
  return *s;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug: return "D";
    case LogLevel::kInfo: return "I";
    case LogLevel::kWarning: return "W";
    case LogLevel::kError: return "E";
  }
  return "?";
}

}  // namespace

void Log::write(LogLevel level, const std::string& message) {
  LogState& s = state();
  std::map<int, Sink> sinks;
  {
    std::lock_guard lock(s.mutex);
    if (level < s.minimum) return;
    if (s.toStderr) std::fprintf(stderr, "[%s] %s\n", levelName(level), message.c_str());
    sinks = s.sinks;
  }
  for (auto& [id, sink] : sinks) sink(level, message);
}

int Log::addSink(Sink sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  const int id = s.nextId++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::removeSink(int id) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

void Log::setMinimumLevel(LogLevel level) {
  std::lock_guard lock(state().mutex);
  state().minimum = level;
}

void Log::setStderrEnabled(bool enabled) {
  std::lock_guard lock(state().mutex);
  state().toStderr = enabled;
}

}  // namespace kit
