// The console program's work, apart from the process it runs in: the
// product's main() and the tests both call RunBatch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "transport.h"

namespace fenlodar::batch {

// Where the program's bytes go (standard output or standard error).
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(const std::string& bytes) = 0;
  // Sends on what Write has gathered: a network run's lines must reach a
  // file as they come, so that an interrupted run keeps what it found.
  virtual void Flush() {}
};

// What the network commands (check, refresh) need of the process they run
// in. `transport` makes the run's transport once it is needed (the program
// gives WinHTTP's, whose Interrupt its Ctrl+C handler calls); it stays the
// caller's. `progress` when standard error is a console: a progress line
// is shown there, which a file or a pipe must never get.
struct Network {
  std::function<net::Transport*()> transport;
  bool progress = false;
};

// Exit statuses that scripts can rely on.
inline constexpr int kExitAllHandled = 0;
inline constexpr int kExitSomeRefusedOrFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs the command that `args` (without the program's name) ask for.
// `version` is what --version prints after the program's name.
int RunBatch(const std::vector<std::string>& args, const std::string& version,
             Output& out, Output& err, const Network& network = {});

}  // namespace fenlodar::batch
