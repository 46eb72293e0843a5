// The command line: usage errors touch nothing and say so on standard
// error with status 2; help and version; `--` ending the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_fixtures.h"
#include "batch_lines.h"
#include "batch_run.h"

namespace fenlodar::batch_e2e {
namespace {

constexpr char kAddress[] = "http://old.example.com/series/ep01.mp4";
constexpr char kOld[] = "http://old.example.com/";
constexpr char kNew[] = "http://new.example.net/";

// Expects rather than asserts that the run finished, since a gtest ASSERT can only be used in a
// function returning void. A run that did not finish yields its captured output, and the callers'
// comparisons then fail.
std::string HelpText(const std::string& folder) {
  const BatchRun help = RunBatch({"--help"}, folder);
  EXPECT_TRUE(help.finished);
  return help.out;
}

TEST(BatchUsageTest, HelpAndVersionGoToStandardOutput) {
  BatchFolder folder;
  const std::string help = HelpText(folder.root());
  // Each command and option listed must appear somewhere in the help text. Order and wording
  // around them are not checked.
  for (const char* command :
       {"fenlodar-batch list", "fenlodar-batch replace", "fenlodar-batch restore",
        "fenlodar-batch check", "fenlodar-batch refresh", "--apply", "--tsv", "--jobs N",
        "--per-host N", "--timeout"})
    EXPECT_NE(help.find(command), std::string::npos) << command;
  for (const char* ask : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(ask);
    const BatchRun run = RunBatch({ask}, folder.root());
    ASSERT_FINISHED(run);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.out, help);
    EXPECT_EQ(run.err, "");
  }
  const BatchRun version = RunBatch({"--version"}, folder.root());
  ASSERT_FINISHED(version);
  EXPECT_EQ(version.exit_code, 0u);
  // The version line is the program name, a space, the build's FENLODAR_VERSION and a CRLF line
  // end, on standard output.
  EXPECT_EQ(version.out, "fenlodar-batch " FENLODAR_VERSION "\r\n");
  EXPECT_EQ(version.err, "");
}

// b has a backup and both files hold an address under kOld, so replace and restore cases would
// find something to write if they got past the usage checks.
TEST(BatchUsageTest, EveryUsageErrorTouchesNothingAndEndsWithStatus2) {
  BatchFolder folder;
  const std::string a = folder.Put("a.td.cfg", TaskBytes(kAddress, ""));
  folder.Put("b.td.cfg", TaskBytes(kAddress, ""));
  folder.Put("b.td.cfg.bak", TaskBytes("http://older.example.com/x", ""));
  const std::string root = folder.root();
  // Help is fetched first so every error's usage text can be checked against its start. The
  // snapshot is taken afterwards, so the help run is not counted as a change.
  const std::string help = HelpText(root);
  const Snapshot before = SnapshotOf(root);

  const struct {
    const char* why;
    std::vector<std::string> args;
  } cases[] = {
      {"no command", {}},
      {"only an option", {"-r", root}},
      {"an option before the command", {"--tsv", "list", root}},
      {"unknown command", {"frob", root}},
      {"unknown option", {"list", "-x", root}},
      {"options are case-sensitive", {"list", "-R", root}},
      {"list takes no --apply", {"list", "--apply", root}},
      {"list without a path", {"list"}},
      {"replace without a path", {"replace", "--apply", kOld, kNew}},
      {"replace without NEW", {"replace", "--apply", kOld}},
      {"restore without a path", {"restore", "--apply"}},
      {"empty OLD", {"replace", "--apply", "", kNew, root}},
      {"OLD equal to NEW", {"replace", "--apply", kOld, kOld, root}},
      {"a path naming nothing", {"list", folder.Path("missing.td.cfg")}},
      // Nothing is written for the paths before the bad one either.
      {"a path naming nothing after good ones",
       {"replace", "--apply", kOld, kNew, root, a, folder.Path("missing")}},
      {"a wildcard matching nothing", {"list", folder.Path("z*")}},
      {"a wildcard matching only backups", {"restore", "--apply", folder.Path("*.bak")}},
      {"a wildcard in a folder that is not there",
       {"replace", "--apply", kOld, kNew, root, folder.Path("missing\\*")}},
      {"check takes no --apply", {"check", "--apply", root}},
      {"list takes no --jobs", {"list", "--jobs", "4", root}},
      {"replace takes no --timeout",
       {"replace", "--apply", "--timeout=5", kOld, kNew, root}},
      {"--jobs out of range", {"check", "--jobs", "65", root}},
      {"--per-host out of range", {"refresh", "--apply", "--per-host=0", root}},
      {"--timeout not a whole number", {"refresh", "--apply", "--timeout", "2.5", root}},
      {"--timeout without its value", {"refresh", "--apply", root, "--timeout"}},
      {"refresh without a path", {"refresh", "--apply"}},
      {"refresh, a path naming nothing",
       {"refresh", "--apply", root, folder.Path("z.td.cfg")}},
  };
  // For each case: status 2, nothing on standard output, and an unchanged folder. Standard error
  // must hold a first line starting "fenlodar-batch: " with a message after it, followed by usage
  // text that begins the help output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const BatchRun run = RunBatch(c.args, root);
    ASSERT_FINISHED(run);
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_EQ(run.out, "");
    // One line of what is wrong, then the usage text that --help begins with.
    const std::size_t first_end = run.err.find("\r\n");
    ASSERT_NE(first_end, std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("fenlodar-batch: ", 0), 0u) << run.err;
    // The first CRLF must come after the prefix, so the error line says something beyond the
    // program name.
    EXPECT_GT(first_end, std::string("fenlodar-batch: ").size());
    const std::string usage = run.err.substr(first_end + 2);
    EXPECT_FALSE(usage.empty());
    // rfind with position 0 only matches at the start, so this holds exactly when help begins with
    // the usage text.
    EXPECT_EQ(help.rfind(usage, 0), 0u) << "usage:\n" << usage << "help:\n" << help;
    EXPECT_EQ(Differences(before, SnapshotOf(root)), "");
  }
}

// "-r.td.cfg" names a real file that looks like an option. Only after "--" is it read as a path:
// without "--" it is rejected with status 2. After "--", "-r" is a path naming nothing. Without
// "--", "-r" is accepted as an option even after a path. In the last case "-x" is OLD, and x's
// address does not begin with it, so x is no-match.
TEST(BatchUsageTest, TwoDashesEndTheOptions) {
  BatchFolder folder;
  const std::string dash = folder.Put("-r.td.cfg", TaskBytes(kAddress, ""));
  folder.MakeFolder("sub");
  const std::string x = folder.Put("sub\\x.td.cfg", TaskBytes(kAddress, ""));

  const struct {
    std::vector<std::string> args;
    DWORD exit_code;
    std::string out;
  } cases[] = {
      {{"list", "--tsv", "--", "-r.td.cfg"}, 0, Tsv("task", dash, kAddress)},
      {{"list", "--tsv", "-r.td.cfg"}, 2, ""},
      // After "--", "-r" is a path, and one that names nothing.
      {{"list", "--tsv", "--", "sub", "-r"}, 2, ""},
      {{"list", "sub", "--tsv", "-r"}, 0, Tsv("task", x, kAddress)},
      {{"replace", "--tsv", "--", "-x", kNew, "sub"}, 0, Tsv("no-match", x, kAddress)},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Joins the arguments with spaces, so a failure names the command line it came from.
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const BatchRun run = RunBatch(c.args, folder.root());
    ASSERT_FINISHED(run);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

}  // namespace
}  // namespace fenlodar::batch_e2e
