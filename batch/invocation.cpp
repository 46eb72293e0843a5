/*
 * Reads the console program's arguments into an Invocation. The first argument picks the command;
 * then options and operands are walked in order, each option checked against the command. The
 * operands become the prefixes and the paths. Any error returns an Invocation that carries only
 * its usage_error text.
 */
#include "invocation.h"

#include "texts.h"

namespace fenlodar::batch {

namespace {

bool IsHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "/?";
}

Invocation Refused(std::string what) {
  Invocation invocation;
  invocation.usage_error = std::move(what);
  return invocation;
}

bool IsNetworkCommand(Command command) {
  return command == Command::kCheck || command == Command::kRefresh;
}

// An option that takes a number, and where that number goes.
struct NumberOption {
  const char* name;
  // A pointer to member, so one loop writes whichever of the three int fields the option names.
  int Invocation::*field;
  int max;
};
constexpr NumberOption kNumberOptions[] = {
    {"--jobs", &Invocation::jobs, kMaxJobs},
    {"--per-host", &Invocation::per_host, kMaxPerHost},
    {"--timeout", &Invocation::timeout_seconds, kMaxTimeoutSeconds},
};

// A whole number from 1 to `max` written in decimal digits only: no sign,
// no blanks, nothing after it.
bool ReadNumber(const std::string& text, int max, int& value) {
  // Nine digits at most keep number * 10 within int: the largest, 999999999, fits.
  if (text.empty() || text.size() > 9) return false;
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  // 0 is refused like an over-large value, so "--jobs 0" fails.
  if (number < 1 || number > max) return false;
  value = number;
  return true;
}

// The number option `arg` names ("--jobs" or "--jobs=8"), or nullptr.
const NumberOption* NumberOptionOf(const std::string& arg) {
  for (const NumberOption& option : kNumberOptions) {
    const std::string name = option.name;
    // "--jobs=8" and "--jobs=" both match, and "--jobsx" does not. An empty value after "=" is
    // then refused by ReadNumber.
    if (arg == name || arg.compare(0, name.size() + 1, name + "=") == 0) return &option;
  }
  return nullptr;
}

}  // namespace

Invocation ParseInvocation(const std::vector<std::string>& args) {
  if (args.empty()) return Refused(texts::kBatchErrorNoCommand);
  Invocation invocation;
  const std::string& word = args[0];
  if (IsHelp(word)) {
    invocation.command = Command::kHelp;
    return invocation;
  }
  if (word == "--version") {
    invocation.command = Command::kVersion;
    return invocation;
  }
  if (word == "list") {
    invocation.command = Command::kList;
  } else if (word == "replace") {
    invocation.command = Command::kReplace;
  } else if (word == "restore") {
    invocation.command = Command::kRestore;
  } else if (word == "check") {
    invocation.command = Command::kCheck;
  } else if (word == "refresh") {
    invocation.command = Command::kRefresh;
  } else if (!word.empty() && word[0] == '-') {
    return Refused(texts::kBatchErrorUnknownOption + word);
  } else {
    return Refused(texts::kBatchErrorUnknownCommand + word);
  }

  std::vector<std::string> operands;
  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and anything after "--" are operands.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "-r") {
      invocation.recursive = true;
    } else if (arg == "--tsv") {
      invocation.tsv = true;
    } else if (arg == "--apply") {
      // Refused for list and check rather than ignored.
      if (invocation.command == Command::kList || invocation.command == Command::kCheck)
        return Refused(texts::kBatchErrorOptionNotTaken + arg);
      invocation.apply = true;
    } else if (const NumberOption* option = NumberOptionOf(arg)) {
      if (!IsNetworkCommand(invocation.command))
        return Refused(texts::kBatchErrorOptionNotTaken + std::string(option->name));
      const std::size_t name_size = std::char_traits<char>::length(option->name);
      std::string value;
      if (arg.size() > name_size) {
        value = arg.substr(name_size + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is taken as the value, whatever it is, and skipped: "--jobs --tsv"
        // makes "--tsv" the value, which ReadNumber refuses.
        value = args[++i];
      } else {
        return Refused(texts::kBatchErrorMissingValue + arg);
      }
      // The field is written only on success, so a repeated option keeps the last value given.
      if (!ReadNumber(value, option->max, invocation.*option->field))
        return Refused(texts::kBatchErrorBadValue + std::string(option->name) + ' ' +
                       value);
    } else if (IsHelp(arg)) {
      // Help or version after the command ends parsing at once, with later arguments unread;
      // errors met before it still win.
      invocation.command = Command::kHelp;
      return invocation;
    } else if (arg == "--version") {
      invocation.command = Command::kVersion;
      return invocation;
    } else {
      return Refused(texts::kBatchErrorUnknownOption + arg);
    }
  }

  std::size_t first_path = 0;
  if (invocation.command == Command::kReplace) {
    // For "replace a b x", a is the old prefix, b the new one and x the only path. The new prefix
    // may be empty; the old may not.
    if (operands.size() < 2) return Refused(texts::kBatchErrorMissingPrefixes);
    invocation.old_prefix = operands[0];
    invocation.new_prefix = operands[1];
    if (invocation.old_prefix.empty()) return Refused(texts::kBatchErrorEmptyOld);
    if (invocation.old_prefix == invocation.new_prefix)
      return Refused(texts::kBatchErrorSamePrefixes);
    first_path = 2;
  }
  // Every command needs at least one path after its other operands.
  if (operands.size() <= first_path) return Refused(texts::kBatchErrorMissingPath);
  invocation.paths.assign(operands.begin() + static_cast<std::ptrdiff_t>(first_path),
                          operands.end());
  return invocation;
}

}  // namespace fenlodar::batch
