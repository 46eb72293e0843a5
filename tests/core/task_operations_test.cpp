// The operations both tools share report what happened, and a dry run
// makes every check of the real one without changing anything on disk.
#include "task_operations.h"

#include <gtest/gtest.h>

#include "address_rewrite.h"
#include "file_io.h"
#include "temp_folder.h"

namespace fenlodar::testing {
namespace {

const std::string kOld = "http://old.example.com/a/f.zip";
const std::string kNew = "http://new.example.org/a/f.zip";
const std::string kReferrer = "http://ref.example.com/page";

// Builds task bytes with the address first and the referrer after a four-byte gap, so a reader
// that returns the first two addresses gives this address and kReferrer.
std::string TaskBytes(const std::string& address) {
  return std::string("\x1a", 1) + address + std::string("\0\0\0\x05", 4) + kReferrer +
         std::string("\0\0\0tail", 7);
}

// Each file is judged on its own. The 102401-byte "big.txt" is refused as too large rather than as
// not a task file, so the size is judged before the name. The uppercase name shows that the name
// must match in exact case.
TEST(ReadTaskFile, JudgesSizeThenContentThenName) {
  TempFolder folder;
  const std::string big(102401, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    TaskVerdict verdict;
  } cases[] = {
      {"a.td.cfg", TaskBytes(kOld), TaskVerdict::kAccepted},
      {"a.td.cfg.bak", TaskBytes(kOld), TaskVerdict::kAccepted},  // the mark anywhere
      {"big.txt", big, TaskVerdict::kTooLarge},                   // size before name
      {"empty.td.cfg", "", TaskVerdict::kUnreadable},
      {"a.txt", TaskBytes(kOld), TaskVerdict::kNotTaskFile},
      {"A.TD.CFG", TaskBytes(kOld), TaskVerdict::kNotTaskFile},  // exact case
  };
  for (const Case& c : cases) {
    const TaskReading reading = ReadTaskFile(folder.Put(c.name, c.bytes));
    EXPECT_EQ(reading.verdict, c.verdict) << c.name;
  }
  // A path with no file behind it gives the same verdict as an empty file.
  EXPECT_EQ(ReadTaskFile(folder.PathOf("missing.td.cfg")).verdict,
            TaskVerdict::kUnreadable);
}

// A third address follows the referrer after three zero bytes, and it must be left out of the
// result.
TEST(ReadTaskFile, GivesTheNameAndTheFirstTwoAddresses) {
  TempFolder folder;
  const TaskReading reading = ReadTaskFile(folder.Put(
      "a.td.cfg", TaskBytes(kOld) + std::string("\0\0\0", 3) + "http://third.example/"));
  ASSERT_EQ(reading.verdict, TaskVerdict::kAccepted);
#ifdef _WIN32
  EXPECT_EQ(reading.name, "a.td.cfg");  // only a backslash separates
#endif
  EXPECT_EQ(reading.addresses, (std::vector<std::string>{kOld, kReferrer}));
}

// The file on disk is small, so only the size passed in can bring about kTooLarge. The limit is
// inclusive: 102400 is accepted and one byte more is refused.
TEST(ReadTaskFile, TakesTheSizeTheCallerFoundInTheDirectoryEntry) {
  TempFolder folder;
  const std::string path = folder.Put("a.td.cfg", TaskBytes(kOld));
  // A listing's size is used as it is, and the file is then not read.
  EXPECT_EQ(ReadTaskFile(path, 102401).verdict, TaskVerdict::kTooLarge);
  EXPECT_EQ(ReadTaskFile(path, 102400).verdict, TaskVerdict::kAccepted);
}

class OperationTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& bytes) {
    return path = folder.Put("t.td.cfg", bytes);
  }
  std::string Backup() const { return ReadWholeFile(BackupPathOf(path)); }
  std::vector<std::string> Entries() const { return folder.Entries(); }

  TempFolder folder;
  std::string path;
};

TEST_F(OperationTest, RewriteReportsEachRefusalAndWritesNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string old_address;
    std::string new_address;
    bool empty_path;
    RewriteOutcome outcome;
  } cases[] = {
      {"12-byte new address", TaskBytes(kOld), kOld, "http://b.com", false,
       RewriteOutcome::kNewAddressTooShort},
      {"no task file", TaskBytes(kOld), kOld, kNew, true, RewriteOutcome::kNoTaskFile},
      {"empty file", "", kOld, kNew, false, RewriteOutcome::kReadFailed},
      {"old address not in the bytes", TaskBytes(kOld), "http://elsewhere.example/", kNew,
       false, RewriteOutcome::kOldAddressNotFound},
  };
  for (const Case& c : cases) {
    // TempFolder::Put creates the file with CREATE_ALWAYS, so each case starts again from its own
    // bytes.
    Put(c.bytes);
    for (const Mode mode : {Mode::kApply, Mode::kDryRun}) {
      EXPECT_EQ(
          RewriteTaskFile(c.empty_path ? "" : path, c.old_address, c.new_address, mode),
          c.outcome)
          << c.what;
      EXPECT_EQ(ReadWholeFile(path), c.bytes) << c.what;
      EXPECT_EQ(Entries(), std::vector<std::string>{"t.td.cfg"}) << c.what;
    }
  }
}

// An earlier backup is in place before the dry run. It must survive the dry run, and only the real
// rewrite that follows may replace it with the original bytes.
TEST_F(OperationTest, RewriteDryRunSaysItWouldWriteAndTouchesNothing) {
  const std::string original = TaskBytes(kOld);
  Put(original);
  folder.Put("t.td.cfg.bak", "earlier backup");
  EXPECT_EQ(RewriteTaskFile(path, kOld, kNew, Mode::kDryRun),
            RewriteOutcome::kWouldWrite);
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(Backup(), "earlier backup");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"t.td.cfg", "t.td.cfg.bak"}));

  EXPECT_EQ(RewriteTaskFile(path, kOld, kNew), RewriteOutcome::kWritten);
  EXPECT_EQ(ReadWholeFile(path), TaskBytes(kNew));
  EXPECT_EQ(Backup(), original);
}

// A backup of zero bytes counts as no backup at all. An empty task file is reported as unreadable
// even when a backup exists, and it stays empty in both modes.
TEST_F(OperationTest, RestoreReportsWhatItFoundAndTheBackupsAddress) {
  const std::string changed = TaskBytes(kNew);
  struct Case {
    const char* what;
    std::string task;
    const char* backup;  // nullptr: none
    RestoreOutcome apply;
    RestoreOutcome dry_run;
    std::string backup_address;
    std::string task_after_apply;
  } cases[] = {
      {"empty backup", changed, "", RestoreOutcome::kNoBackup, RestoreOutcome::kNoBackup,
       "", changed},
      {"no backup", changed, nullptr, RestoreOutcome::kNoBackup,
       RestoreOutcome::kNoBackup, "", changed},
      {"empty task file", "", "backup", RestoreOutcome::kTaskUnreadable,
       RestoreOutcome::kTaskUnreadable, "", ""},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder, so a backup made for one case cannot be found by the next.
    TempFolder case_folder;
    const std::string task = case_folder.Put("t.td.cfg", c.task);
    if (c.backup != nullptr) case_folder.Put("t.td.cfg.bak", c.backup);
    const RestoreResult dry = RestoreTaskFile(task, Mode::kDryRun);
    EXPECT_EQ(dry.outcome, c.dry_run) << c.what;
    EXPECT_EQ(ReadWholeFile(task), c.task) << c.what;
    const RestoreResult applied = RestoreTaskFile(task);
    EXPECT_EQ(applied.outcome, c.apply) << c.what;
    EXPECT_EQ(ReadWholeFile(task), c.task_after_apply) << c.what;
  }
}

// backup_address is the first address in the backup, kOld here. The dry run must report it too,
// without writing anything.
TEST_F(OperationTest, RestorePutsTheBackupBackAndNamesItsAddress) {
  const std::string original = TaskBytes(kOld);
  Put(TaskBytes(kNew));
  folder.Put("t.td.cfg.bak", original);
  const RestoreResult dry = RestoreTaskFile(path, Mode::kDryRun);
  EXPECT_EQ(dry.outcome, RestoreOutcome::kWouldRestore);
  EXPECT_EQ(dry.backup_address, kOld);
  EXPECT_EQ(ReadWholeFile(path), TaskBytes(kNew));

  const RestoreResult applied = RestoreTaskFile(path);
  EXPECT_EQ(applied.outcome, RestoreOutcome::kRestored);
  EXPECT_EQ(applied.backup_address, kOld);
  EXPECT_EQ(ReadWholeFile(path), original);
  // The restore leaves the backup in place with its bytes unchanged.
  EXPECT_EQ(Backup(), original);
  // A missing task file is never made again from its backup.
  const std::string gone = folder.PathOf("gone.td.cfg");
  folder.Put("gone.td.cfg.bak", original);
  EXPECT_EQ(RestoreTaskFile(gone).outcome, RestoreOutcome::kTaskUnreadable);
  EXPECT_EQ(ReadWholeFile(gone), "");
}

}  // namespace
}  // namespace fenlodar::testing
