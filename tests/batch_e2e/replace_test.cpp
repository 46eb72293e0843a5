// `replace`: which task files it changes and how, what a dry run says and
// leaves, what a rerun does, and how refusals and failed writes end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch_fixtures.h"
#include "batch_lines.h"
#include "batch_run.h"

namespace fenlodar::batch_e2e {
namespace {

constexpr char kOld[] = "http://old.example.com/";
constexpr char kNew[] = "http://new.example.net/";
constexpr char kReferrer[] = "http://www.example.com/series.html";

std::string Shown(const std::string& address) { return "原下载地址 " + address; }
std::string Change(const std::string& from, const std::string& to) {
  return from + " -> " + to;
}

// Last write times of the files a run wrote are its own; they are set to
// 0 in both snapshots, and every other entry is compared whole.
void ForgetTimes(Snapshot* a, Snapshot* b, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (a->count(name)) (*a)[name].written = 0;
    if (b->count(name)) (*b)[name].written = 0;
  }
}

TEST(BatchReplaceTest,
     ChangesEveryTaskFileWhoseAddressBeginsWithOldOnceAndOnlyWithApply) {
  BatchFolder folder;
  const std::string a_old = std::string(kOld) + "series/ep01.mp4";
  const std::string a_new = std::string(kNew) + "series/ep01.mp4";
  const std::string b_address = "http://other.example.org/x.zip";
  // Shown without its GBK bytes, so the shown address is not in the file.
  const std::string c_raw = std::string(kOld) + Gbk("第1集.mp4");
  const std::string c_shown = std::string(kOld) + "1.mp4";
  const std::string e_old = std::string(kOld) + "ep02.mp4";
  const std::string e_new = std::string(kNew) + "ep02.mp4";
  const std::string a = folder.Put("a.td.cfg", TaskBytes(a_old, kReferrer));
  const std::string b = folder.Put("b.td.cfg", TaskBytes(b_address, kReferrer));
  const std::string c = folder.Put("c.td.cfg", TaskBytes(c_raw, kReferrer));
  const std::string e = folder.Put("e.td.cfg", TaskBytes(e_old, ""));
  // A backup of some earlier edit: Modify backs up over it.
  folder.Put("e.td.cfg.bak", TaskBytes("http://stale.example.com/ep02.mp4", ""));
  const std::string not_found = "修改失败,未找到原下载地址";

  const Snapshot before = SnapshotOf(folder.root());
  const BatchRun dry = RunBatch({"replace", kOld, kNew, folder.root()}, folder.root());
  ASSERT_FINISHED(dry);
  EXPECT_EQ(dry.exit_code, 1u);
  EXPECT_EQ(dry.out,
            Line("将修改", a, Change(a_old, a_new)) +
                Line("不匹配", b, Shown(b_address)) + Line("拒绝", c, not_found) +
                Line("将修改", e, Change(e_old, e_new)) +
                Text("共 4 个任务文件: 将修改 2, 已修改 0, 不匹配 1, 已修改过 0, 拒绝 1, "
                     "失败 0"));
  EXPECT_EQ(dry.err, "");
  const BatchRun dry_tsv =
      RunBatch({"replace", "--tsv", kOld, kNew, folder.root()}, folder.root());
  ASSERT_FINISHED(dry_tsv);
  EXPECT_EQ(dry_tsv.exit_code, 1u);
  EXPECT_EQ(dry_tsv.out,
            Tsv("would-change", a, a_old, a_new) + Tsv("no-match", b, b_address) +
                Tsv("refused", c, Gbk(not_found)) + Tsv("would-change", e, e_old, e_new));
  EXPECT_EQ(dry_tsv.err,
            Text("共 4 个任务文件: 将修改 2, 已修改 0, 不匹配 1, 已修改过 0, "
                 "拒绝 1, 失败 0"));
  // Not a byte, not a time stamp, no file created.
  EXPECT_EQ(Differences(before, SnapshotOf(folder.root())), "");

  const BatchRun apply =
      RunBatch({"replace", "--apply", kOld, kNew, folder.root()}, folder.root());
  ASSERT_FINISHED(apply);
  EXPECT_EQ(apply.exit_code, 1u);
  EXPECT_EQ(apply.out,
            Line("已修改", a, Change(a_old, a_new)) +
                Line("不匹配", b, Shown(b_address)) + Line("拒绝", c, not_found) +
                Line("已修改", e, Change(e_old, e_new)) +
                Text("共 4 个任务文件: 将修改 0, 已修改 2, 不匹配 1, 已修改过 0, "
                     "拒绝 1, 失败 0"));
  Snapshot expected = before;
  expected["a.td.cfg"].bytes = TaskBytes(a_new, kReferrer);
  expected["a.td.cfg.bak"].bytes = TaskBytes(a_old, kReferrer);
  expected["e.td.cfg"].bytes = TaskBytes(e_new, "");
  expected["e.td.cfg.bak"].bytes = TaskBytes(e_old, "");
  Snapshot applied = SnapshotOf(folder.root());
  ForgetTimes(&expected, &applied,
              {"a.td.cfg", "a.td.cfg.bak", "e.td.cfg", "e.td.cfg.bak"});
  EXPECT_EQ(Differences(expected, applied), "");

  // Run again: done before, so nothing is written, backups included.
  const Snapshot after_first = SnapshotOf(folder.root());
  const BatchRun again =
      RunBatch({"replace", "--apply", "--tsv", kOld, kNew, folder.root()}, folder.root());
  ASSERT_FINISHED(again);
  EXPECT_EQ(again.exit_code, 1u);
  EXPECT_EQ(again.out, Tsv("done-before", a, a_new) + Tsv("no-match", b, b_address) +
                           Tsv("refused", c, Gbk(not_found)) +
                           Tsv("done-before", e, e_new));
  EXPECT_EQ(again.err, Text("共 4 个任务文件: 将修改 0, 已修改 0, 不匹配 1, 已修改过 2, "
                            "拒绝 1, 失败 0"));
  EXPECT_EQ(Differences(after_first, SnapshotOf(folder.root())), "");
  // The dry run says the same.
  const BatchRun dry_again =
      RunBatch({"replace", "--tsv", kOld, kNew, folder.root()}, folder.root());
  ASSERT_FINISHED(dry_again);
  EXPECT_EQ(dry_again.out, again.out);
}

// A second run must find every file done before, whichever of OLD and NEW
// begins the other.
TEST(BatchReplaceTest, ARerunFindsTheFileDoneBeforeAndWritesNothing) {
  const struct {
    const char* why;
    std::string old_prefix, new_prefix, address, changed;
  } cases[] = {
      // The changed address still begins with OLD.
      {"OLD a prefix of NEW", "http://old.example.com/", "http://old.example.com/mirror/",
       "http://old.example.com/series/ep01.mp4",
       "http://old.example.com/mirror/series/ep01.mp4"},
      // The changed address no longer begins with OLD.
      {"NEW a prefix of OLD", "http://old.example.com/files/", "http://old.example.com/",
       "http://old.example.com/files/ep01.mp4", "http://old.example.com/ep01.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BatchFolder folder;
    const std::string task = TaskBytes(c.address, kReferrer);
    const std::string path = folder.Put(Gbk("第一集.td.cfg"), task);
    const std::vector<std::string> args = {"replace",    "--tsv",      "--apply",
                                           c.old_prefix, c.new_prefix, folder.root()};
    const BatchRun first = RunBatch(args, folder.root());
    ASSERT_FINISHED(first);
    EXPECT_EQ(first.exit_code, 0u) << first.err;
    EXPECT_EQ(first.out, Tsv("changed", path, c.address, c.changed));
    EXPECT_EQ(BytesOf(path), TaskBytes(c.changed, kReferrer));
    EXPECT_EQ(BytesOf(path + ".bak"), task);

    const Snapshot between = SnapshotOf(folder.root());
    const BatchRun second = RunBatch(args, folder.root());
    ASSERT_FINISHED(second);
    EXPECT_EQ(second.exit_code, 0u) << second.err;
    EXPECT_EQ(second.out, Tsv("done-before", path, c.changed));
    EXPECT_EQ(Differences(between, SnapshotOf(folder.root())), "");
  }
}

// The new address is held to the window's 13-byte minimum; a file may
// grow past the size limit of a file to load.
TEST(BatchReplaceTest, TheNewAddressMinimumAndGrowingPastTheSizeLimit) {
  BatchFolder folder;
  const std::string t12 = folder.Put("t12.td.cfg", TaskBytes("http://o.cn/abcd", ""));
  const std::string t13 = folder.Put("t13.td.cfg", TaskBytes("http://o.cn/abcde", ""));
  const BatchRun run =
      RunBatch({"replace", "--apply", "--tsv", "http://o.cn/", "ftp://x/", folder.root()},
               folder.root());
  ASSERT_FINISHED(run);
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.out, Tsv("refused", t12, Gbk("请输入修改后的地址!")) +
                         Tsv("changed", t13, "http://o.cn/abcde", "ftp://x/abcde"));
  EXPECT_EQ(BytesOf(t12), TaskBytes("http://o.cn/abcd", ""));
  EXPECT_FALSE(BytesOf(t12 + ".bak").has_value());
  EXPECT_EQ(BytesOf(t13), TaskBytes("ftp://x/abcde", ""));

  const std::string full = TaskBytes("http://o.cn/abcde", "");
  const std::string grow = folder.Put("grow.td.cfg", PaddedTo(full, 102400));
  const BatchRun grown = RunBatch(
      {"replace", "--apply", "--tsv", "http://o.cn/", "http://mirror.example.org/", grow},
      folder.root());
  ASSERT_FINISHED(grown);
  EXPECT_EQ(grown.exit_code, 0u) << grown.err;
  EXPECT_EQ(grown.out,
            Tsv("changed", grow, "http://o.cn/abcde", "http://mirror.example.org/abcde"));
  // Compared apart from the message: 100 KiB of bytes would fill the log.
  const std::optional<std::string> grown_bytes = BytesOf(grow);
  ASSERT_TRUE(grown_bytes.has_value());
  EXPECT_EQ(grown_bytes->size(), 102400u + 14);
  EXPECT_TRUE(*grown_bytes ==
              PaddedTo(TaskBytes("http://mirror.example.org/abcde", ""), 102400 + 14));
}

// A write that is tried and fails: the task file keeps its bytes, the run
// goes on, and the status is 1. A dry run tries no write.
TEST(BatchReplaceTest, FailedWritesLeaveTheTaskFileAsItWas) {
  BatchFolder folder;
  const std::string address = std::string(kOld) + "x.zip";
  const std::string changed = std::string(kNew) + "x.zip";
  const std::string task = TaskBytes(address, kReferrer);
  const std::string f1 = folder.Put("f1.td.cfg", task);
  // A folder where the backup would go: the backup cannot be written.
  folder.MakeFolder("f1.td.cfg.bak");
  const std::string f2 = folder.Put("f2.td.cfg", task);
  const std::string f3 = folder.Put("f3.td.cfg", task);
  // Another program reading f2: it cannot be replaced.
  HeldOpen reader(f2, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(reader.held());

  const BatchRun dry =
      RunBatch({"replace", "--tsv", kOld, kNew, folder.root()}, folder.root());
  ASSERT_FINISHED(dry);
  EXPECT_EQ(dry.exit_code, 0u) << dry.err;
  EXPECT_EQ(dry.out, Tsv("would-change", f1, address, changed) +
                         Tsv("would-change", f2, address, changed) +
                         Tsv("would-change", f3, address, changed));

  const BatchRun apply =
      RunBatch({"replace", "--apply", kOld, kNew, folder.root()}, folder.root());
  ASSERT_FINISHED(apply);
  EXPECT_EQ(apply.exit_code, 1u);
  EXPECT_EQ(apply.out,
            Line("失败", f1, "备份失败,未修改文件") +
                Line("失败", f2, "修改失败,请确定文件是否占用") +
                Line("已修改", f3, Change(address, changed)) +
                Text("共 3 个任务文件: 将修改 0, 已修改 1, 不匹配 0, 已修改过 0, "
                     "拒绝 0, 失败 2"));
  EXPECT_EQ(BytesOf(f1), task);
  EXPECT_EQ(BytesOf(f2), task);
  // The backup comes first, so it holds the bytes from before.
  EXPECT_EQ(BytesOf(f2 + ".bak"), task);
  EXPECT_EQ(BytesOf(f3), TaskBytes(changed, kReferrer));
}

}  // namespace
}  // namespace fenlodar::batch_e2e
