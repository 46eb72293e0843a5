// What the user asked for on the command line, or why it cannot be done.
#pragma once

#include <string>
#include <vector>

namespace fenlodar::batch {

enum class Command { kList, kReplace, kRestore, kHelp, kVersion };

struct Invocation {
  Command command = Command::kHelp;
  bool recursive = false;  // -r
  bool tsv = false;        // --tsv
  bool apply = false;      // --apply
  std::string old_prefix;  // replace only
  std::string new_prefix;
  std::vector<std::string> paths;
  // Set when the command line is not usable: what is wrong (GBK).
  std::string usage_error;
};

// Reads the arguments that follow the program's name. The command word
// comes first; options are case-sensitive, may stand anywhere after it, and
// "--" ends them. Paths are not looked at here.
Invocation ParseInvocation(const std::vector<std::string>& args);

}  // namespace fenlodar::batch
