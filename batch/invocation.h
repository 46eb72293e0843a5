// What the user asked for on the command line, or why it cannot be done.
#pragma once

#include <string>
#include <vector>

namespace fenlodar::batch {

enum class Command { kList, kReplace, kRestore, kCheck, kRefresh, kHelp, kVersion };

// The network commands' limits, with their ranges.
inline constexpr int kDefaultJobs = 16;
inline constexpr int kMaxJobs = 64;
inline constexpr int kDefaultPerHost = 4;
inline constexpr int kMaxPerHost = 16;
inline constexpr int kDefaultTimeoutSeconds = 20;
// Ten minutes: longer than any server worth waiting for, short enough that
// a mistyped value does not hold a run for hours per address.
inline constexpr int kMaxTimeoutSeconds = 600;

struct Invocation {
  Command command = Command::kHelp;
  bool recursive = false;  // -r
  bool tsv = false;        // --tsv
  bool apply = false;      // --apply
  std::string old_prefix;  // replace only
  std::string new_prefix;
  int jobs = kDefaultJobs;  // check and refresh only
  int per_host = kDefaultPerHost;
  int timeout_seconds = kDefaultTimeoutSeconds;
  std::vector<std::string> paths;
  // Set when the command line is not usable: what is wrong (GBK).
  std::string usage_error;
};

// Reads the arguments that follow the program's name. The command word
// comes first; options are case-sensitive, may stand anywhere after it, and
// "--" ends them. An option's value is the next argument, or follows "=".
// Paths are not looked at here.
Invocation ParseInvocation(const std::vector<std::string>& args);

}  // namespace fenlodar::batch
