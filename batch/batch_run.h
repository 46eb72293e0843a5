// The console program's work, apart from the process it runs in: the
// product's main() and the tests both call RunBatch.
#pragma once

#include <string>
#include <vector>

namespace fenlodar::batch {

// Where the program's bytes go (standard output or standard error).
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(const std::string& bytes) = 0;
};

// Exit statuses that scripts can rely on.
inline constexpr int kExitAllHandled = 0;
inline constexpr int kExitSomeRefusedOrFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs the command that `args` (without the program's name) ask for.
// `version` is what --version prints after the program's name.
int RunBatch(const std::vector<std::string>& args, const std::string& version,
             Output& out, Output& err);

}  // namespace fenlodar::batch
