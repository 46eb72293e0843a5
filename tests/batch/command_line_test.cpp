// The console program reads its own command line: cut as the C runtime of
// Windows programs cuts it, then read as a command with its options.
#include "command_line.h"

#include <gtest/gtest.h>

#include "invocation.h"

namespace fenlodar::batch {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, CutsAsTheCRuntimeDoes) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {"prog list a b", {"prog", "list", "a", "b"}},
      {"\"C:\\Program Files\\f.exe\" list", {"C:\\Program Files\\f.exe", "list"}},
      {"p  \t x   y ", {"p", "x", "y"}},
      {"p \"a b\" c\"d e\"f", {"p", "a b", "cd ef"}},
      {"p \"\"", {"p", ""}},  // an empty OLD must stay an argument
      {"p C:\\dir\\ x", {"p", "C:\\dir\\", "x"}},
      {"p \"C:\\dir\\\\\" x", {"p", "C:\\dir\\", "x"}},  // 2n backslashes, quote
      {"p a\\\"b", {"p", "a\"b"}},                       // 2n+1 backslashes, quote
      {"p \"a\"\"b\"", {"p", "a\"b"}},                   // "" inside quotes
      // A trail byte 0x5C is part of its character, never a backslash
      // before a quote.
      {"p \"\xb1\x5c\" x", {"p", "\xb1\x5c", "x"}},
      {"p D:\\\xb1\x5c\\a.td.cfg", {"p", "D:\\\xb1\x5c\\a.td.cfg"}},
      {"p", {"p"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(ParseInvocation, ReadsCommandOptionsAndOperands) {
  Invocation replace = ParseInvocation(
      {"replace", "a", "--apply", "-r", "OLD", "NEW", "--tsv", "--", "-r", "p2"});
  EXPECT_EQ(replace.usage_error, "");
  EXPECT_EQ(replace.command, Command::kReplace);
  EXPECT_TRUE(replace.apply && replace.recursive && replace.tsv);
  EXPECT_EQ(replace.old_prefix, "a");
  EXPECT_EQ(replace.new_prefix, "OLD");
  EXPECT_EQ(replace.paths, (Args{"NEW", "-r", "p2"}));

  const Invocation list = ParseInvocation({"list", "x"});
  EXPECT_FALSE(list.apply || list.recursive || list.tsv);
  EXPECT_EQ(list.paths, Args{"x"});
  EXPECT_EQ(ParseInvocation({"/?"}).command, Command::kHelp);
  EXPECT_EQ(ParseInvocation({"-h"}).command, Command::kHelp);
  EXPECT_EQ(ParseInvocation({"--version"}).command, Command::kVersion);
}

TEST(ParseInvocation, RefusesWhatCannotBeDone) {
  const Args refused[] = {
      {},
      {"lister", "x"},
      {"LIST", "x"},  // case-sensitive
      {"--apply"},
      {"list", "--apply", "x"},
      {"list", "-R", "x"},
      {"list", "--TSV", "x"},
      {"list"},
      {"list", "-r"},
      {"restore", "--apply"},
      {"replace", "a", "b"},
      {"replace", "a"},
      {"replace", "", "http://b/", "x"},
      {"replace", "http://a/", "http://a/", "x"},
  };
  for (const Args& args : refused) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    EXPECT_NE(ParseInvocation(args).usage_error, "") << shown;
  }
}

}  // namespace
}  // namespace fenlodar::batch
