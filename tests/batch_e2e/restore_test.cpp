// `restore`: each task file gets its backup's bytes back, as the window's
// Restore does; a file without a backup is reported, not an error.
#include <gtest/gtest.h>

#include <string>

#include "batch_fixtures.h"
#include "batch_lines.h"
#include "batch_run.h"

namespace fenlodar::batch_e2e {
namespace {

constexpr char kOldAddress[] = "http://old.example.com/series/ep01.mp4";
constexpr char kNewAddress[] = "http://new.example.net/series/ep01.mp4";
constexpr char kReferrer[] = "http://www.example.com/series.html";

// Four task files, one per outcome: a has a backup and is restored; b has none; c's backup is
// empty, which counts as none; d has a backup but is held open by a reader, so the dry run lists
// it and the applied restore fails. Only a is written.
TEST(BatchRestoreTest, PutsBackupsBackWithApplyAndReportsFilesWithoutOne) {
  BatchFolder folder;
  const std::string original = TaskBytes(kOldAddress, kReferrer);
  const std::string changed = TaskBytes(kNewAddress, kReferrer);
  const std::string a = folder.Put("a.td.cfg", changed);
  folder.Put("a.td.cfg.bak", original);
  const std::string b = folder.Put("b.td.cfg", changed);
  // An empty backup is no backup.
  const std::string c = folder.Put("c.td.cfg", changed);
  folder.Put("c.td.cfg.bak", "");
  const std::string d = folder.Put("d.td.cfg", changed);
  folder.Put("d.td.cfg.bak", original);
  // Another program reading d: it cannot be written over.
  HeldOpen reader(d, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(reader.held());

  const Snapshot before = SnapshotOf(folder.root());
  const BatchRun dry = RunBatch({"restore", folder.root()}, folder.root());
  ASSERT_FINISHED(dry);
  EXPECT_EQ(dry.exit_code, 0u) << dry.err;
  // The address shown is the one in the backup's bytes, which is the address the task file would
  // get back, not the one it holds now.
  const std::string shown = std::string("原下载地址 ") + kOldAddress;
  EXPECT_EQ(dry.out,
            Line("将恢复", a, shown) + Line("无备份", b) + Line("无备份", c) +
                Line("将恢复", d, shown) +
                Text("共 4 个任务文件: 将恢复 2, 已恢复 0, 无备份 2, 拒绝 0, 失败 0"));
  const BatchRun dry_tsv = RunBatch({"restore", "--tsv", folder.root()}, folder.root());
  ASSERT_FINISHED(dry_tsv);
  EXPECT_EQ(dry_tsv.out, Tsv("would-restore", a, kOldAddress) + Tsv("no-backup", b) +
                             Tsv("no-backup", c) + Tsv("would-restore", d, kOldAddress));
  EXPECT_EQ(dry_tsv.err,
            Text("共 4 个任务文件: 将恢复 2, 已恢复 0, 无备份 2, 拒绝 0, 失败 0"));
  EXPECT_EQ(Differences(before, SnapshotOf(folder.root())), "");

  const BatchRun apply = RunBatch({"restore", "--apply", folder.root()}, folder.root());
  ASSERT_FINISHED(apply);
  // The status is 1 only because d failed. The dry run above reported two files without a backup
  // and still ended with 0, so a missing backup does not raise the status.
  EXPECT_EQ(apply.exit_code, 1u);
  EXPECT_EQ(apply.out,
            Line("已恢复", a, shown) + Line("无备份", b) + Line("无备份", c) +
                Line("失败", d, "恢复失败,请确定文件是否占用") +
                Text("共 4 个任务文件: 将恢复 0, 已恢复 1, 无备份 2, 拒绝 0, 失败 1"));
  Snapshot expected = before;
  expected["a.td.cfg"].bytes = original;
  Snapshot after = SnapshotOf(folder.root());
  // Only a was written, so only its time stamp is taken from the result. Every other entry must
  // match exactly, including d, which the reader kept unwritten.
  expected["a.td.cfg"].written = after["a.td.cfg"].written;
  EXPECT_EQ(Differences(expected, after), "");
}

}  // namespace
}  // namespace fenlodar::batch_e2e
