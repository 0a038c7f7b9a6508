#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kit::testing {

// A program run by a test: its standard output and error come back through one
// pipe, read line by line with a real-time limit. Destroying it kills the
// program if it still runs.
class ChildProcess {
 public:
  ChildProcess(const std::string& path, const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The program's process id while it runs (until waitForExit() saw it end).
  int pid() const { return pid_; }
  // Reads until a line containing `text` arrives; that line, or nullopt when
  // the output ends or `timeout` passes first.
  std::optional<std::string> waitForLine(const std::string& text, std::chrono::milliseconds timeout);
  // Everything read so far.
  const std::string& output() const { return output_; }
  void sendSignal(int signal);
  // The exit code, or nullopt when it did not exit normally within `timeout`.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);

 private:
  // Reads what is there within `timeout`; false at the end of the output.
  bool readSome(std::chrono::milliseconds timeout);

  int pid_ = -1;
  int outputFd_ = -1;
  std::string output_;
  size_t scanned_ = 0;
};

}  // namespace kit::testing
