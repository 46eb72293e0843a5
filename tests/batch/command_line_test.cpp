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

TEST(ParseInvocation, ReadsTheNetworkCommandsAndTheirLimits) {
  const Invocation defaults = ParseInvocation({"check", "x"});
  EXPECT_EQ(defaults.usage_error, "");
  EXPECT_EQ(defaults.command, Command::kCheck);
  EXPECT_EQ(defaults.jobs, 16);
  EXPECT_EQ(defaults.per_host, 4);
  EXPECT_EQ(defaults.timeout_seconds, 20);

  struct Case {
    Args args;
    Command command;
    int jobs, per_host, timeout;
    bool apply;
    Args paths;
  } cases[] = {
      {{"check", "--jobs", "1", "--per-host", "16", "--timeout", "600", "a"},
       Command::kCheck,
       1,
       16,
       600,
       false,
       {"a"}},
      {{"check", "--jobs=64", "--per-host=1", "--timeout=1", "a", "b"},
       Command::kCheck,
       64,
       1,
       1,
       false,
       {"a", "b"}},
      // Options and paths mixed; a leading zero is still decimal.
      {{"refresh", "a", "--apply", "--jobs", "016", "-r", "--tsv", "b"},
       Command::kRefresh,
       16,
       4,
       20,
       true,
       {"a", "b"}},
      // The last of a repeated option counts.
      {{"check", "--jobs", "3", "--jobs", "5", "a"},
       Command::kCheck,
       5,
       4,
       20,
       false,
       {"a"}},
      // After "--", options are paths.
      {{"check", "--", "--jobs", "3"},
       Command::kCheck,
       16,
       4,
       20,
       false,
       {"--jobs", "3"}},
  };
  for (const Case& c : cases) {
    const Invocation invocation = ParseInvocation(c.args);
    SCOPED_TRACE(c.args[1]);
    EXPECT_EQ(invocation.usage_error, "");
    EXPECT_EQ(invocation.command, c.command);
    EXPECT_EQ(invocation.jobs, c.jobs);
    EXPECT_EQ(invocation.per_host, c.per_host);
    EXPECT_EQ(invocation.timeout_seconds, c.timeout);
    EXPECT_EQ(invocation.apply, c.apply);
    EXPECT_EQ(invocation.paths, c.paths);
  }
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
      // The network commands: each limit's range and its value's form.
      {"check"},
      {"check", "--apply", "x"},
      {"check", "--jobs", "0", "x"},
      {"check", "--jobs", "65", "x"},
      {"check", "--jobs=65", "x"},
      {"check", "--jobs", "-1", "x"},
      {"check", "--jobs", "+4", "x"},
      {"check", "--jobs", " 4", "x"},
      {"check", "--jobs", "4x", "x"},
      {"check", "--jobs", "", "x"},
      {"check", "--jobs=", "x"},
      {"check", "--jobs", "99999999999999999999", "x"},
      {"check", "x", "--jobs"},
      {"check", "--per-host", "0", "x"},
      {"check", "--per-host", "17", "x"},
      {"check", "--timeout", "0", "x"},
      {"check", "--timeout", "601", "x"},
      {"check", "--timeout", "1.5", "x"},
      {"check", "--jobs4", "x"},
      {"check", "--JOBS", "4", "x"},
      {"refresh", "--timeout", "x"},
      {"refresh", "--apply"},
      // The limits belong to the network commands only.
      {"list", "--jobs", "4", "x"},
      {"list", "--timeout=5", "x"},
      {"replace", "--per-host", "2", "a", "b", "x"},
      {"restore", "--jobs", "4", "x"},
  };
  for (const Args& args : refused) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    EXPECT_NE(ParseInvocation(args).usage_error, "") << shown;
  }
}

}  // namespace
}  // namespace fenlodar::batch
