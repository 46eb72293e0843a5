/*
 * Splits a command line into arguments: the program's name by its own simpler rule, and the rest
 * by the quote and backslash rules. Both walk the bytes so that a lead byte carries its trail byte
 * with it.
 */
#include "command_line.h"

#include <algorithm>
#include <cstddef>

namespace fenlodar::batch {

namespace {

// Bytes 0x81 to 0xFE are lead bytes.
bool IsLead(char c) { return static_cast<unsigned char>(c) >= 0x81 && c != '\xff'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program's name: up to the next quote when it starts with one, else up
// to the first blank; no backslash rules.
std::size_t TakeProgramName(const std::string& line, std::vector<std::string>& args) {
  std::string name;
  std::size_t i = 0;
  const bool quoted = !line.empty() && line[0] == '"';
  if (quoted) ++i;
  while (i < line.size()) {
    const char c = line[i];
    if (quoted ? c == '"' : IsBlank(c)) break;
    if (IsLead(c) && i + 1 < line.size()) name += line[i++];
    name += line[i++];
  }
  // Steps past the closing quote; an unclosed quote makes the name run to the end of the line.
  if (quoted && i < line.size()) ++i;
  args.push_back(name);
  return i;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = TakeProgramName(line, args);
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      const char c = line[i];
      if (c == '\\') {
        // find_first_not_of gives npos when the line ends in backslashes, and this clamps it to
        // the line's size. Three backslashes then a quote give one backslash and a literal quote.
        const std::size_t end = std::min(line.find_first_not_of('\\', i), line.size());
        const std::size_t slashes = end - i;
        i = end;
        if (i < line.size() && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (c == '"') {
        // Inside quotes, "" is a literal quote.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        if (IsLead(c) && i + 1 < line.size()) arg += line[i++];
        arg += line[i++];
      }
    }
    // Pushed even when empty: an argument written as "" gives an empty argument.
    args.push_back(arg);
  }
  return args;
}

}  // namespace fenlodar::batch
