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
      if (invocation.command == Command::kList)
        return Refused(texts::kBatchErrorOptionNotTaken + arg);
      invocation.apply = true;
    } else if (IsHelp(arg)) {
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
    if (operands.size() < 2) return Refused(texts::kBatchErrorMissingPrefixes);
    invocation.old_prefix = operands[0];
    invocation.new_prefix = operands[1];
    if (invocation.old_prefix.empty()) return Refused(texts::kBatchErrorEmptyOld);
    if (invocation.old_prefix == invocation.new_prefix)
      return Refused(texts::kBatchErrorSamePrefixes);
    first_path = 2;
  }
  if (operands.size() <= first_path) return Refused(texts::kBatchErrorMissingPath);
  invocation.paths.assign(operands.begin() + static_cast<std::ptrdiff_t>(first_path),
                          operands.end());
  return invocation;
}

}  // namespace fenlodar::batch
