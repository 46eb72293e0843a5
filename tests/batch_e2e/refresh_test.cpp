// `refresh`: a dead download's referring page read from the tests' own
// server on loopback, the link to the same file found on it and checked,
// and written only with --apply, as Modify writes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "batch_fixtures.h"
#include "batch_lines.h"
#include "batch_run.h"
#include "loopback_server.h"

namespace fenlodar::batch_e2e {
namespace {

using fenlodar::testing::LoopbackServer;

// Small: nothing here should wait, and a hang fails at the run's deadline.
constexpr char kTimeout[] = "5";

// Every byte outside visible ASCII as %XX, as a browser sends it.
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c > 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string Html(const std::string& body, const std::string& head = "") {
  return "<!DOCTYPE html><html><head><title>t</title>" + head + "</head><body>\n" + body +
         "\n</body></html>\n";
}

// The tests' server and the folder it serves under /files/, filled after
// the server started, since the pages hold its port.
class Site {
 public:
  bool Start() { return server_.Start(folder_.root()); }
  std::string Error() const { return server_.Error(); }
  std::string Url(const std::string& path) const { return server_.HttpUrl(path); }
  // Puts `bytes` at `relative` ("a/b.html", GBK names), making its folders.
  void Put(const std::string& relative, const std::string& bytes) const {
    std::string windows = relative;
    for (std::size_t slash = windows.find('/'); slash != std::string::npos;
         slash = windows.find('/', slash + 1)) {
      windows[slash] = '\\';
      CreateDirectoryA(folder_.Path(windows.substr(0, slash)).c_str(), nullptr);
    }
    folder_.Put(windows, bytes);
  }
  // A file that answers alive, ten bytes long.
  void File(const std::string& relative) const { Put(relative, "0123456789"); }
  fenlodar::testing::ServerStats Stats(const std::string& path) const {
    const fenlodar::testing::ServerStats stats = server_.StatsOf(path);
    EXPECT_TRUE(stats.ok) << path;
    return stats;
  }
  // Requests the server saw for exactly `path` (no query).
  int Count(const std::string& path) const { return Stats(path).count; }

 private:
  BatchFolder folder_;
  LoopbackServer server_;
};

// One task: its file name, what it stores, and its expected line.
struct TaskCase {
  std::string file;
  std::string address;
  std::string referrer;
  std::string status;
  std::string b;
};

void PutTasks(const BatchFolder& tasks, const std::vector<TaskCase>& cases) {
  for (const TaskCase& c : cases) tasks.Put(c.file, TaskBytes(c.address, c.referrer));
}

std::string ExpectedTsv(const BatchFolder& tasks, const std::vector<TaskCase>& cases) {
  std::string out;
  for (const TaskCase& c : cases)
    out += Tsv(c.status, tasks.Path(c.file), c.address, c.b);
  return out;
}

std::vector<std::string> RefreshArgs(const std::vector<std::string>& options,
                                     const std::string& path) {
  std::vector<std::string> args = {"refresh", "--tsv", "--timeout", kTimeout};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(path);
  return args;
}

// The pages and files of the table test, each case under a folder of its
// own so that the server's counts are the case's. File names sort in the
// order of the table.
std::vector<TaskCase> BuildTable(const Site& site) {
  const auto url = [&site](const std::string& path) { return site.Url(path); };
  const std::string ep1 = Gbk("第1集.mp4");
  const std::string ep2 = Gbk("第2集.mp4");
  std::vector<TaskCase> cases;

  // A GBK page (its Content-Type says so) linking a GBK name: the task
  // holds the name's GBK escapes, the link is asked and written in UTF-8.
  site.Put("gbk/page.html", Gbk(Html("<p>第1集</p><a href=\"new/第1集.mp4\">下载</a>")));
  site.File("gbk/new/" + ep1);
  cases.push_back({"01.td.cfg", url("/files/gbk/old/" + Escaped(ep1)),
                   url("/files/gbk/page.html?type=text/html;charset=gbk"),
                   "would-refresh", url("/files/gbk/new/" + Escaped("第1集.mp4"))});

  // A UTF-8 page (no charset said: its bytes are valid UTF-8) with a
  // percent-encoded UTF-8 name.
  site.Put("utf8/page.html", Html("<p>第2集</p><a href=\"/files/utf8/new/" +
                                  Escaped("第2集.mp4") + "\">下载</a>"));
  site.File("utf8/new/" + ep2);
  cases.push_back({"02.td.cfg", url("/files/utf8/old/" + Escaped(ep2)),
                   url("/files/utf8/page.html"), "would-refresh",
                   url("/files/utf8/new/" + Escaped("第2集.mp4"))});

  // Relative links: "../" against the page, and a <base href>.
  site.Put("rel/sub/page.html", Html("<a href=\"../files/a.zip\">a</a>"));
  site.File("rel/files/a.zip");
  cases.push_back({"03.td.cfg", url("/files/rel/old/a.zip"),
                   url("/files/rel/sub/page.html"), "would-refresh",
                   url("/files/rel/files/a.zip")});
  site.Put("base/page.html",
           Html("<a href=\"b.zip\">b</a>", "<base href=\"/files/base/mirror/\">"));
  site.File("base/mirror/b.zip");
  cases.push_back({"04.td.cfg", url("/files/base/old/b.zip"),
                   url("/files/base/page.html"), "would-refresh",
                   url("/files/base/mirror/b.zip")});

  // "&amp;" in the query is "&" in the address asked and written.
  site.Put("amp/page.html",
           Html("<a href=\"/files/amp/new/c.zip?id=1&amp;sig=x\">c</a>"));
  site.File("amp/new/c.zip");
  cases.push_back({"05.td.cfg", url("/files/amp/old/c.zip"), url("/files/amp/page.html"),
                   "would-refresh", url("/files/amp/new/c.zip?id=1&sig=x")});

  // An unquoted attribute, a single-quoted one and a bare address in the
  // text, on one page.
  site.Put(
      "quote/page.html",
      Html("<a href=/files/quote/new/d.zip>d</a>\n<img src='/files/quote/new/e.zip'>\n"
           "<p>mirror: " +
           url("/files/quote/new/f.zip") + " </p>"));
  for (const char* name : {"d.zip", "e.zip", "f.zip"}) {
    site.File(std::string("quote/new/") + name);
    cases.push_back({std::string("06") + name[0] + ".td.cfg",
                     url(std::string("/files/quote/old/") + name),
                     url("/files/quote/page.html"), "would-refresh",
                     url(std::string("/files/quote/new/") + name)});
  }

  // The only candidate is dead; the dead address itself on the page and
  // an alive file of another name are no candidates.
  site.Put("nf/page.html", Html("<a href=\"old/g.zip\">g</a><a href=\"new/g.zip\">g</a>"
                                "<a href=\"new/other.zip\">other</a>"));
  site.File("nf/old/other.zip");
  site.File("nf/new/other.zip");
  cases.push_back({"07.td.cfg", url("/files/nf/old/g.zip"), url("/files/nf/page.html"),
                   "not-found", "1"});

  // Two different alive candidates: nothing is chosen.
  site.Put("amb/page.html", Html("<a href=\"m1/h.zip\">1</a><a href=\"m2/h.zip\">2</a>"));
  site.File("amb/m1/h.zip");
  site.File("amb/m2/h.zip");
  cases.push_back({"08.td.cfg", url("/files/amb/old/h.zip"), url("/files/amb/page.html"),
                   "ambiguous", "2"});

  // A page reached through a redirect: its relative links resolve against
  // the address that answered.
  site.Put("redir/page.html", Html("<a href=\"new/i.zip\">i</a>"));
  site.File("redir/new/i.zip");
  cases.push_back({"09.td.cfg", url("/files/redir/old/i.zip"),
                   url("/redirect/302/files/redir/page.html"), "would-refresh",
                   url("/files/redir/new/i.zip")});

  // A page that is gone, and a task with no referring page.
  cases.push_back({"10a.td.cfg", url("/files/gone/old/x.zip"),
                   url("/files/gone/page.html"), "no-page", "http-404"});
  cases.push_back({"10b.td.cfg", url("/files/gone/old/y.zip"), "", "no-page", ""});

  // A page of 10 MiB: read as far as 4 MiB, so the second alive link,
  // past that, is never seen.
  std::string big = "<html><body><a href=\"new/j.zip\">j</a>\n";
  while (big.size() < (5u << 20)) big += "<p>filler filler filler filler filler</p>\n";
  big += "<a href=\"late/j.zip\">j</a>\n";
  while (big.size() < (10u << 20)) big += "<p>filler filler filler filler filler</p>\n";
  site.Put("big/page.html", big + "</body></html>\n");
  site.File("big/new/j.zip");
  site.File("big/late/j.zip");
  cases.push_back({"11.td.cfg", url("/files/big/old/j.zip"), url("/files/big/page.html"),
                   "would-refresh", url("/files/big/new/j.zip")});

  // An alive download is left alone, with check's size.
  site.Put("alive/page.html", Html("<a href=\"new/k.zip\">k</a>"));
  site.File("alive/k.zip");
  site.File("alive/new/k.zip");
  cases.push_back({"12.td.cfg", url("/files/alive/k.zip"), url("/files/alive/page.html"),
                   "alive", "10"});

  // Many tasks on one page; two of them whose candidate is the same link.
  std::string many;
  for (const char* name : {"n1.zip", "n2.zip", "n3.zip"}) {
    many += std::string("<a href=\"new/") + name + "\">n</a>\n";
    site.File(std::string("many/new/") + name);
    cases.push_back({std::string("13") + name[1] + ".td.cfg",
                     url(std::string("/files/many/old/") + name),
                     url("/files/many/page.html"), "would-refresh",
                     url(std::string("/files/many/new/") + name)});
  }
  for (const char* old : {"old1", "old2"}) {
    cases.push_back({std::string("14") + old + ".td.cfg",
                     url(std::string("/files/many/") + old + "/n1.zip"),
                     url("/files/many/page.html"), "would-refresh",
                     url("/files/many/new/n1.zip")});
  }
  site.Put("many/page.html", Html(many));
  return cases;
}

TEST(BatchRefreshTest, FindsTheSameFileOnTheReferringPageAndWritesNothingWithoutApply) {
  Site site;
  ASSERT_TRUE(site.Start()) << site.Error();
  const std::vector<TaskCase> cases = BuildTable(site);
  BatchFolder tasks;
  PutTasks(tasks, cases);

  const Snapshot before = SnapshotOf(tasks.root());
  const BatchRun run = RunBatch(RefreshArgs({}, tasks.root()), tasks.root());
  ASSERT_FINISHED(run);
  EXPECT_EQ(run.exit_code, 1u) << run.err;
  EXPECT_EQ(run.out, ExpectedTsv(tasks, cases));
  // A dry run: not a byte, not a time stamp, no file created.
  EXPECT_EQ(Differences(before, SnapshotOf(tasks.root())), "");

  // Each page once, however many tasks share it; each candidate once.
  EXPECT_EQ(site.Count("/files/many/page.html"), 1);
  EXPECT_EQ(site.Count("/files/many/new/n1.zip"), 1);
  EXPECT_EQ(site.Count("/files/quote/page.html"), 1);
  // The alive download's page is never read.
  EXPECT_EQ(site.Count("/files/alive/page.html"), 0);
  EXPECT_EQ(site.Count("/files/alive/k.zip"), 1);
  // A candidate is asked with its page as the Referer; the download with
  // the task's.
  EXPECT_EQ(site.Stats("/files/amp/new/c.zip").referer, site.Url("/files/amp/page.html"));
  EXPECT_EQ(site.Stats("/files/amp/old/c.zip").referer, site.Url("/files/amp/page.html"));
}

// What --apply writes is what restore undoes, byte for byte.
TEST(BatchRefreshTest, ApplyWritesTheNewAddressWithABackupAndRestorePutsTheOldBytesBack) {
  Site site;
  ASSERT_TRUE(site.Start()) << site.Error();
  const std::string ep1 = Gbk("第1集.mp4");
  site.Put("page.html",
           Gbk(Html("<a href=\"new/第1集.mp4\">1</a><a href=\"new/a.zip\">a</a>")));
  site.File("new/" + ep1);
  site.File("new/a.zip");
  site.File("alive.zip");
  const std::string page = site.Url("/files/page.html");
  const std::vector<TaskCase> cases = {
      {"a.td.cfg", site.Url("/files/old/" + Escaped(ep1)), page, "refreshed",
       site.Url("/files/new/" + Escaped("第1集.mp4"))},
      {"b.td.cfg", site.Url("/files/old/a.zip"), page, "refreshed",
       site.Url("/files/new/a.zip")},
      {"c.td.cfg", site.Url("/files/alive.zip"), page, "alive", "10"},
  };
  BatchFolder tasks;
  PutTasks(tasks, cases);
  const Snapshot before = SnapshotOf(tasks.root());

  const BatchRun apply = RunBatch(RefreshArgs({"--apply"}, tasks.root()), tasks.root());
  ASSERT_FINISHED(apply);
  EXPECT_EQ(apply.exit_code, 0u) << apply.err;
  EXPECT_EQ(apply.out, ExpectedTsv(tasks, cases));
  for (const TaskCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = tasks.Path(c.file);
    if (c.status == "refreshed") {
      EXPECT_EQ(BytesOf(path), TaskBytes(c.b, c.referrer));
      EXPECT_EQ(BytesOf(path + ".bak"), TaskBytes(c.address, c.referrer));
    } else {
      EXPECT_EQ(BytesOf(path), TaskBytes(c.address, c.referrer));
      EXPECT_FALSE(BytesOf(path + ".bak").has_value());
    }
  }

  const BatchRun restore = RunBatch({"restore", "--apply", tasks.root()}, tasks.root());
  ASSERT_FINISHED(restore);
  EXPECT_EQ(restore.exit_code, 0u) << restore.err;
  for (const TaskCase& c : cases)
    EXPECT_EQ(BytesOf(tasks.Path(c.file)), before.at(c.file).bytes) << c.file;
}

// Killed after some lines, a run has written every task whose line it
// printed, and each task file holds its old bytes or its new ones with
// the old ones in its backup: a write is whole or not at all.
TEST(BatchRefreshTest, AKilledApplyLeavesEachTaskAsItWasOrRefreshedWithItsBackup) {
  Site site;
  ASSERT_TRUE(site.Start()) << site.Error();
  // One second per candidate, one request at a time: the run is still
  // busy when it is killed.
  constexpr int kTasks = 5;
  std::string links;
  std::vector<TaskCase> cases;
  for (int i = 0; i < kTasks; ++i) {
    const std::string name = "x" + std::to_string(i) + ".zip";
    links += "<a href=\"/delay/1000/files/new/" + name + "\">x</a>\n";
    site.File("new/" + name);
    cases.push_back({"t" + std::to_string(i) + ".td.cfg", site.Url("/files/old/" + name),
                     site.Url("/files/page.html"), "refreshed",
                     site.Url("/delay/1000/files/new/" + name)});
  }
  site.Put("page.html", Html(links));

  for (const std::size_t lines : {1u, 3u}) {
    SCOPED_TRACE("killed after " + std::to_string(lines) + " lines");
    BatchFolder tasks;
    PutTasks(tasks, cases);
    const BatchRun run = RunBatchKilledAfterLines(
        RefreshArgs({"--apply", "--jobs", "1"}, tasks.root()), tasks.root(), lines);
    EXPECT_FALSE(run.finished) << "ended before it was killed";
    std::size_t refreshed = 0;
    for (const TaskCase& c : cases) {
      SCOPED_TRACE(c.file);
      const std::string path = tasks.Path(c.file);
      const std::string old_bytes = TaskBytes(c.address, c.referrer);
      const std::optional<std::string> now = BytesOf(path);
      const std::optional<std::string> backup = BytesOf(path + ".bak");
      if (now == TaskBytes(c.b, c.referrer)) {
        ++refreshed;
        EXPECT_EQ(backup, old_bytes);
      } else {
        EXPECT_EQ(now, old_bytes);
        // The backup is written first: it may be there already.
        if (backup) {
          EXPECT_EQ(*backup, old_bytes);
        }
      }
    }
    EXPECT_GE(refreshed, lines);
  }
}

}  // namespace
}  // namespace fenlodar::batch_e2e
