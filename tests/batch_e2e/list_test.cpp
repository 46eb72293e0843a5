// `list`: what is shown for each task file, which files are task files, in
// which order, and how wildcards, -r and refusals select and report them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_fixtures.h"
#include "batch_lines.h"
#include "batch_run.h"

namespace fenlodar::batch_e2e {
namespace {

// The download address that every task in this file stores; the replace runs below rewrite its
// leading scheme-and-host part to a new host.
constexpr char kAddress[] = "http://old.example.com/series/ep01.mp4";
constexpr char kReferrer[] = "http://www.example.com/series.html";

// Task b has an empty referring page and task c has neither field. The human form shows each
// missing field as (无). The TSV expectations pass only the fields that hold something.
TEST(BatchListTest, ShowsTheDownloadAddressAndTheReferringPage) {
  BatchFolder folder;
  const std::string a = folder.Put("a.td.cfg", TaskBytes(kAddress, kReferrer));
  const std::string b =
      folder.Put("b.td.cfg", TaskBytes("ftp://files.example.org/x.iso", ""));
  // A task file with no field that holds "//": nothing to show.
  const std::string c = folder.Put("c.td.cfg", TaskBytes("no address here", ""));

  // RunBatch takes the arguments and the working folder, and returns the exit code, stdout and
  // stderr of a run that has finished.
  const BatchRun human = RunBatch({"list", folder.root()}, folder.root());
  ASSERT_FINISHED(human);
  EXPECT_EQ(human.exit_code, 0u);
  EXPECT_EQ(
      human.out,
      Line("任务", a,
           std::string("原下载地址 ") + kAddress + "  原下载引用页 " + kReferrer) +
          Line("任务", b, "原下载地址 ftp://files.example.org/x.iso  原下载引用页 (无)") +
          Line("任务", c, "原下载地址 (无)  原下载引用页 (无)") +
          Text("共 3 个任务文件: 任务 3, 拒绝 0"));
  EXPECT_EQ(human.err, "");

  // With --tsv, stdout carries only the rows and the count line moves to stderr, so that rows can
  // be read without the summary mixed in.
  const BatchRun tsv = RunBatch({"list", "--tsv", folder.root()}, folder.root());
  ASSERT_FINISHED(tsv);
  EXPECT_EQ(tsv.exit_code, 0u);
  EXPECT_EQ(tsv.out, Tsv("task", a, kAddress, kReferrer) +
                         Tsv("task", b, "ftp://files.example.org/x.iso") +
                         Tsv("task", c));
  EXPECT_EQ(tsv.err, Text("共 3 个任务文件: 任务 3, 拒绝 0"));
}

// Byte order of the full paths: upper case before lower, '.' (0x2E) and
// '0' before '\\' (0x5C), GBK bytes (0x81 and up) after all ASCII.
TEST(BatchListTest, TaskFilesInByteOrderOfTheirFullPathsEachOnce) {
  // The expected order traced by bytes: "B" (0x42) sorts before "a" (0x61). "s.td.cfg" sorts
  // before "s0.td.cfg" because '.' is 0x2E and '0' is 0x30. "s0" sorts before "s\\deep" because
  // '0' is below '\\' (0x5C). "s\\deep\\y" sorts before "s\\x" because 'd' is below 'x'. The GBK
  // name comes last.
  BatchFolder folder;
  const std::string task = TaskBytes(kAddress, kReferrer);
  for (const char* name : {"a.td.cfg", "B.td.cfg", "s.td.cfg", "s0.td.cfg", "t.td.cfg"})
    folder.Put(name, task);
  // Names are written here in UTF-8 and pass through Gbk before they reach the folder, so the file
  // names on disk are GBK bytes.
  folder.Put(Gbk("第一集.td.cfg"), task);
  folder.MakeFolder("s");
  folder.MakeFolder("s\\deep");
  folder.Put("s\\x.td.cfg", task);
  folder.Put("s\\deep\\y.td.cfg", task);
  // Not task files: a backup, a file without the mark, a folder with it.
  folder.Put("a.td.cfg.bak", task);
  folder.Put("readme.txt", task);
  folder.MakeFolder("f.td.cfg");

  // listed builds the expected TSV in the order given. Every file holds the same task, so each row
  // carries the same address and referrer.
  const auto listed = [&](const std::vector<std::string>& names) {
    std::string lines;
    for (const std::string& name : names)
      lines += Tsv("task", folder.Path(name), kAddress, kReferrer);
    return lines;
  };
  // Without -r the walk stays in the root, so the two files under s are absent.
  const std::string top = listed({"B.td.cfg", "a.td.cfg", "s.td.cfg", "s0.td.cfg",
                                  "t.td.cfg", Gbk("第一集.td.cfg")});
  const std::string all =
      listed({"B.td.cfg", "a.td.cfg", "s.td.cfg", "s0.td.cfg", "s\\deep\\y.td.cfg",
              "s\\x.td.cfg", "t.td.cfg", Gbk("第一集.td.cfg")});
  // Each case is a command line and the exact stdout it must produce.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"list", "--tsv", folder.root()}, top},
      {{"list", "--tsv", "-r", folder.root()}, all},
      // Options may stand after the paths.
      {{"list", folder.root(), "-r", "--tsv"}, all},
      // Named again, directly or by another spelling of the same path.
      {{"list", "--tsv", "-r", folder.Path("t.td.cfg"), folder.root(),
        folder.Path("s\\..\\a.td.cfg"), folder.Path("s\\deep\\y.td.cfg")},
       all},
      // Relative to the working folder.
      {{"list", "--tsv", "s", "."},
       listed({"B.td.cfg", "a.td.cfg", "s.td.cfg", "s0.td.cfg", "s\\x.td.cfg", "t.td.cfg",
               Gbk("第一集.td.cfg")})},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The joined arguments label any failure with the command line of its case.
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    // The working folder is the root, so the relative paths "s" and "." resolve there.
    const BatchRun run = RunBatch(c.args, folder.root());
    ASSERT_FINISHED(run);
    EXPECT_EQ(run.exit_code, 0u) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

// Files that must never match: the .bak, the .txt and the folder named ep5.td.cfg, because they
// are not task files. The files under sub must not match either unless -r is given.
TEST(BatchListTest, WildcardsSelectAmongTheTaskFilesOfTheirFolder) {
  BatchFolder folder;
  const std::string task = TaskBytes(kAddress, "");
  for (const std::string& name :
       {std::string("ep1.td.cfg"), std::string("EP2.td.cfg"), std::string("ep10.td.cfg"),
        Gbk("第一集.td.cfg"), Gbk("第12集.td.cfg"), std::string("ep1.td.cfg.bak"),
        std::string("ep4.txt")})
    folder.Put(name, task);
  folder.MakeFolder("ep5.td.cfg");
  folder.MakeFolder("sub");
  folder.Put("sub\\ep6.td.cfg", task);
  folder.Put(Gbk("sub\\第二集.td.cfg"), task);

  const struct {
    const char* why;
    std::vector<std::string> options;
    // The pattern is converted with Gbk and appended to the root, so it is always the last path
    // component.
    std::string pattern;  // the last component, in UTF-8
    std::vector<std::string> names;
  } cases[] = {
      {"every task file",
       {},
       "*",
       {"EP2.td.cfg", "ep1.td.cfg", "ep10.td.cfg", "第12集.td.cfg", "第一集.td.cfg"}},
      {"one character, any case", {}, "ep?.td.cfg", {"EP2.td.cfg", "ep1.td.cfg"}},
      {"upper case pattern", {}, "EP1*", {"ep1.td.cfg", "ep10.td.cfg"}},
      {"a double-byte character is one", {}, "第?集.td.cfg", {"第一集.td.cfg"}},
      {"two characters are two", {}, "第??集.td.cfg", {"第12集.td.cfg"}},
      {"GBK around a star", {}, "*集*", {"第12集.td.cfg", "第一集.td.cfg"}},
      {"the same pattern in every subfolder",
       {"-r"},
       "ep?.td.cfg",
       {"EP2.td.cfg", "ep1.td.cfg", "sub\\ep6.td.cfg"}},
      // "sub" (0x73) sorts before the GBK bytes (0xB5).
      {"GBK pattern in subfolders",
       {"-r"},
       "第?集*",
       {"sub\\第二集.td.cfg", "第一集.td.cfg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> args = {"list", "--tsv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(folder.Path(Gbk(c.pattern)));
    std::string expected;
    for (const std::string& name : c.names)
      expected += Tsv("task", folder.Path(Gbk(name)), kAddress);
    const BatchRun run = RunBatch(args, folder.root());
    ASSERT_FINISHED(run);
    EXPECT_EQ(run.exit_code, 0u) << run.err;
    EXPECT_EQ(run.out, expected);
  }
}

// The window's loading checks, file by file; the run goes on after each
// refusal and ends with status 1.
TEST(BatchListTest, RefusedFilesAreReportedWithTheWindowsNoticeAndTheRunGoesOn) {
  BatchFolder folder;
  const std::string task = TaskBytes(kAddress, kReferrer);
  // The size boundary: 102401 bytes is refused as too large, while edge.td.cfg at exactly 102400
  // bytes is accepted.
  const std::string big = folder.Put("big.td.cfg", PaddedTo(task, 102401));
  const std::string edge = folder.Put("edge.td.cfg", PaddedTo(task, 102400));
  // An empty file is reported as unreadable, not as too large or as not a task.
  const std::string empty = folder.Put("empty.td.cfg", "");
  const std::string held = folder.Put("held.td.cfg", task);
  // notes.txt lacks the mark and would be skipped by a folder walk. Because it is named on the
  // command line, it is checked and refused. It sorts between held and z, and is counted among the
  // 6 task files.
  const std::string named = folder.Put("notes.txt", task);
  const std::string fine = folder.Put("z.td.cfg", task);
  // The download manager writing to it.
  HeldOpen writer(held, GENERIC_WRITE, FILE_SHARE_READ);
  ASSERT_TRUE(writer.held());
  // This snapshot is taken before any run, so that after replace every untouched file can be
  // compared byte for byte.
  const Snapshot before = SnapshotOf(folder.root());

  const std::string too_large = "文件过大,请确定文件是否正确";
  const std::string unreadable = "读取失败,请确定文件是否占用";
  const std::string not_task = "文件非法,请确定是否迅雷文件";
  const std::string shown =
      std::string("原下载地址 ") + kAddress + "  原下载引用页 " + kReferrer;
  const BatchRun run = RunBatch({"list", folder.root(), named}, folder.root());
  ASSERT_FINISHED(run);
  // Four refusals and two tasks. Any refusal makes the status 1 even though the run went on to
  // z.td.cfg.
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.out, Line("拒绝", big, too_large) + Line("任务", edge, shown) +
                         Line("拒绝", empty, unreadable) +
                         Line("拒绝", held, unreadable) + Line("拒绝", named, not_task) +
                         Line("任务", fine, shown) +
                         Text("共 6 个任务文件: 任务 2, 拒绝 4"));

  const BatchRun tsv = RunBatch({"list", "--tsv", folder.root(), named}, folder.root());
  ASSERT_FINISHED(tsv);
  EXPECT_EQ(tsv.exit_code, 1u);
  // In the TSV expectations the notices go through Gbk; in the human expectations they are given
  // as written.
  EXPECT_EQ(
      tsv.out,
      Tsv("refused", big, Gbk(too_large)) + Tsv("task", edge, kAddress, kReferrer) +
          Tsv("refused", empty, Gbk(unreadable)) + Tsv("refused", held, Gbk(unreadable)) +
          Tsv("refused", named, Gbk(not_task)) + Tsv("task", fine, kAddress, kReferrer));
  EXPECT_EQ(tsv.err, Text("共 6 个任务文件: 任务 2, 拒绝 4"));

  // The same checks refuse a rewrite, and nothing is written.
  const BatchRun replace =
      RunBatch({"replace", "--apply", "--tsv", "http://old.example.com/",
                "http://new.example.net/", folder.root(), named},
               folder.root());
  ASSERT_FINISHED(replace);
  EXPECT_EQ(replace.exit_code, 1u);
  EXPECT_EQ(replace.out,
            Tsv("refused", big, Gbk(too_large)) +
                Tsv("changed", edge, kAddress, "http://new.example.net/series/ep01.mp4") +
                Tsv("refused", empty, Gbk(unreadable)) +
                Tsv("refused", held, Gbk(unreadable)) +
                Tsv("refused", named, Gbk(not_task)) +
                Tsv("changed", fine, kAddress, "http://new.example.net/series/ep01.mp4"));
  // The expected folder is the same as before, except that the two accepted files hold the new
  // address and each gains a .bak with its prior bytes. big, empty, held and notes stay byte for
  // byte as they were.
  Snapshot expected = before;
  const std::string changed =
      TaskBytes("http://new.example.net/series/ep01.mp4", kReferrer);
  expected["edge.td.cfg"].bytes = PaddedTo(changed, 102400);
  expected["edge.td.cfg.bak"].bytes = PaddedTo(task, 102400);
  expected["z.td.cfg"].bytes = changed;
  expected["z.td.cfg.bak"].bytes = task;
  Snapshot after = SnapshotOf(folder.root());
  // Times of the written files are the run's; every other one is compared.
  for (const char* written :
       {"edge.td.cfg", "edge.td.cfg.bak", "z.td.cfg", "z.td.cfg.bak"})
    if (after.count(written)) after[written].written = expected[written].written = 0;
  EXPECT_EQ(Differences(expected, after), "");
}

// A folder whose name ends in a character with the trail byte 0x5C, the
// byte of '\\': on the command line, in the walk and in the paths shown.
TEST(BatchListTest, GbkFolderAndFileNamesWithABackslashTrailByte) {
  // Gbk yields bytes whose final trail byte equals '\\'. A path splitter that scans bytes would
  // cut the name there.
  const std::string folder_name = Gbk("新衆");
  ASSERT_EQ(folder_name.back(), '\\') << "衆 must end in the byte 0x5C";
  BatchFolder folder;
  folder.MakeFolder(folder_name);
  const std::string file_name = Gbk("第衆集.td.cfg");
  const std::string task = TaskBytes(kAddress, kReferrer);
  const std::string path = folder.Put(folder_name + "\\" + file_name, task);

  // Three ways to name the same file: its folder, its full path, and a pattern inside the folder.
  // Each must list exactly that one file.
  for (const std::string& arg :
       {folder.Path(folder_name), path, folder.Path(folder_name + "\\" + Gbk("*衆*"))}) {
    SCOPED_TRACE(arg);
    const BatchRun run = RunBatch({"list", "--tsv", arg}, folder.root());
    ASSERT_FINISHED(run);
    EXPECT_EQ(run.exit_code, 0u) << run.err;
    EXPECT_EQ(run.out, Tsv("task", path, kAddress, kReferrer));
  }
  // The recursive walk from the root must also descend into the folder whose name ends in 0x5C.
  const BatchRun recursive =
      RunBatch({"list", "--tsv", "-r", folder.root()}, folder.root());
  ASSERT_FINISHED(recursive);
  EXPECT_EQ(recursive.out, Tsv("task", path, kAddress, kReferrer));

  const std::string changed = "http://new.example.net/series/ep01.mp4";
  const BatchRun replace = RunBatch({"replace", "--apply", "http://old.example.com/",
                                     "http://new.example.net/", folder.Path(folder_name)},
                                    folder.root());
  ASSERT_FINISHED(replace);
  EXPECT_EQ(replace.exit_code, 0u) << replace.err;
  // The human form of replace shows old -> new on one line, then a count line with every outcome,
  // including the zeros.
  EXPECT_EQ(replace.out,
            Line("已修改", path, std::string(kAddress) + " -> " + changed) +
                Text("共 1 个任务文件: 将修改 0, 已修改 1, 不匹配 0, 已修改过 0, "
                     "拒绝 0, 失败 0"));
  EXPECT_EQ(BytesOf(path), TaskBytes(changed, kReferrer));
  EXPECT_EQ(BytesOf(path + ".bak"), task);
}

// A task path of 255 bytes, whose backup path is 259: the longest an
// ANSI file call takes.
TEST(BatchListTest, ATaskPathOf255Bytes) {
  BatchFolder folder;
  const std::string name = "x.td.cfg";
  // Example: a root of 40 bytes gives fill = 255 - 50 = 205. The path is then 40 + 1 + 205 + 1 + 8
  // = 255 bytes. If the root alone is too long, the size_t subtraction wraps to a huge value and
  // the assertion below fails.
  const std::size_t fill = 255 - (folder.root().size() + 2 + name.size());
  ASSERT_LT(fill, 255u) << folder.root();
  const std::string sub(fill, 'd');
  folder.MakeFolder(sub);
  const std::string task = TaskBytes(kAddress, kReferrer);
  const std::string path = folder.Put(sub + "\\" + name, task);
  ASSERT_EQ(path.size(), 255u);

  const BatchRun list = RunBatch({"list", "--tsv", "-r", folder.root()}, folder.root());
  ASSERT_FINISHED(list);
  EXPECT_EQ(list.exit_code, 0u) << list.err;
  EXPECT_EQ(list.out, Tsv("task", path, kAddress, kReferrer));

  const std::string changed = "http://new.example.net/series/ep01.mp4";
  const BatchRun replace =
      RunBatch({"replace", "--apply", "--tsv", "http://old.example.com/",
                "http://new.example.net/", path},
               folder.root());
  ASSERT_FINISHED(replace);
  EXPECT_EQ(replace.exit_code, 0u) << replace.err;
  EXPECT_EQ(replace.out, Tsv("changed", path, kAddress, changed));
  EXPECT_EQ(BytesOf(path), TaskBytes(changed, kReferrer));
  EXPECT_EQ(BytesOf(path + ".bak"), task);

  // restore puts the .bak bytes back into the task file and reports the address it restored.
  const BatchRun restore = RunBatch({"restore", "--apply", "--tsv", path}, folder.root());
  ASSERT_FINISHED(restore);
  EXPECT_EQ(restore.exit_code, 0u) << restore.err;
  EXPECT_EQ(restore.out, Tsv("restored", path, kAddress));
  EXPECT_EQ(BytesOf(path), task);
  // Nothing but the task file and its backup: no temporary file left.
  EXPECT_EQ(SnapshotOf(folder.root()).size(), 3u);
}

}  // namespace
}  // namespace fenlodar::batch_e2e
