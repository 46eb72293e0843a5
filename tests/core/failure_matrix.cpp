/*
 * Drives a fault-injection matrix over the file operations. Each case first runs clean to record
 * its sequence of platform calls. It is then rerun once per call and per fault that call's table
 * row allows, failing that call, and in extra rounds also failing a later delete. Hit logs every
 * call into the shared Injection state and fails the calls whose 1-based positions are in its
 * failing map. CheckRun judges the files, notices and results against what the failed step must
 * give, and RunMatrix finally checks that each case reached every function and fault its rows
 * name, printing the totals.
 */
#include "failure_matrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "backup_restore.h"
#include "file_faults.h"
#include "rewrite_fixture.h"
#include "texts.h"

namespace fenlodar::testing::matrix {

// Indexed by the enum's value, so the names must stay in Case's order.
const char* NameOf(Case c) {
  static const char* const kNames[] = {"load",
                                       "rewrite",
                                       "first rewrite",
                                       "restore",
                                       "write over",
                                       "write new",
                                       "first rewrite in place",
                                       "rewrite in place",
                                       "restore in place",
                                       "list",
                                       "first rewrite above",
                                       "rewrite above",
                                       "restore above"};
  return kNames[static_cast<int>(c)];
}

// Indexed by the enum's value, so the names must stay in Fault's order.
const char* NameOf(Fault f) {
  static const char* const kNames[] = {
      "access denied", "sharing violation", "path not found", "file not found",
      "disk full",     "write fault",       "read fault",     "i/o error",
      "short",         "end of file",       "interrupted",    "not same device",
      "replace 1175",  "replace 1176",      "replace 1177",   "no memory"};
  return kNames[static_cast<int>(f)];
}

// One Injection for the whole process, shared by Hit, RoleOf and each MatrixRun, whose constructor
// resets its log and paths.
Injection& State() {
  static Injection state;
  return state;
}

// Paths are compared as exact strings, so any other spelling of the task or backup path counts as
// kOther.
Role RoleOf(const std::string& path) {
  if (path == State().task) return Role::kTask;
  if (path == State().backup) return Role::kBackup;
  return Role::kOther;
}

// Logs every call first, then fails it when its position in the log, counted from 1, is a key of
// failing. For example, the plan {{3, fault}} lets calls 1 and 2 pass and makes the third report
// fault. g.fault keeps the fault of the latest failed call.
bool Hit(Call call) {
  Injection& g = State();
  g.log.push_back(std::move(call));
  const auto found = g.failing.find(g.log.size());
  if (found == g.failing.end()) return false;
  g.fault = found->second;
  return true;
}

namespace {

using Notices = std::vector<std::string>;

enum class Op { kLoad, kRewrite, kRestore, kWriteOver, kWriteNew, kList };

// What a case means for a run: the operation, whether a backup exists beforehand, and the
// long-path layout flags.
struct CaseInfo {
  Op op;
  bool earlier_backup;
  bool near_limit;  // "t" in a folder with no room for a temporary name
  bool in_place;    // ... and none above it on its volume
};

CaseInfo InfoOf(Case c) {
  switch (c) {
    case Case::kLoad:
      return {Op::kLoad, false, false, false};
    case Case::kRewrite:
      return {Op::kRewrite, true, false, false};
    case Case::kFirstRewrite:
      return {Op::kRewrite, false, false, false};
    case Case::kRestore:
      return {Op::kRestore, true, false, false};
    case Case::kWriteOver:
      return {Op::kWriteOver, false, false, false};
    case Case::kWriteNew:
      return {Op::kWriteNew, false, false, false};
    case Case::kFirstRewriteInPlace:
      return {Op::kRewrite, false, true, true};
    case Case::kRewriteInPlace:
      return {Op::kRewrite, true, true, true};
    case Case::kList:
      return {Op::kList, false, false, false};
    case Case::kFirstRewriteAbove:
      return {Op::kRewrite, false, true, false};
    case Case::kRewriteAbove:
      return {Op::kRewrite, true, true, false};
    case Case::kRestoreAbove:
      return {Op::kRestore, true, true, false};
    default:
      // The one case left, restore in place: a restore with an earlier backup, near the limit and
      // in place.
      return {Op::kRestore, true, true, true};
  }
}

// Rewrite cases start from kOriginal and should end at kRewritten. kEarlierBackup differs from
// kOriginal only in Layout's second argument, so a backup left from before can be told apart from
// a fresh one.
const std::string kOriginal = Layout({kOld, kOld});
const std::string kRewritten = Layout({kNew, kNew});
const std::string kEarlierBackup =
    Layout({kOld, kOld}, "http://www.example.com/older.html");
const std::string kRestoreTask = Layout({kNew});
const std::string kRestoreBackup = Layout({kOld});

// The longest path the ANSI calls take, and the room a temporary name needs.
constexpr std::size_t kLongestAnsiPath = 259;
constexpr std::size_t kTemporaryNameRoom = 11;

struct MatrixRun {
  Case c;
  CaseInfo info;
  TempFolder folder;
  TempFolder elsewhere;
  RecordingWindow window;
  std::string dir, name, task, backup;
  std::string leaf;      // the long folder's own name, near the limit
  bool written = false;  // WriteWholeFile's result
  bool listed = false;   // the listing went to its end and the path was formed
  bool threw = false;

  explicit MatrixRun(Case which) : c(which), info(InfoOf(which)) {
    dir = folder.path();
    name = "t.td.cfg";
    if (info.near_limit) {
      // The folder's path, its separator included, 250 bytes: 11 more do
      // not fit, and "t.bak" beside it is 255.
      const std::size_t base = folder.path().size() + 1;
      // The leaf is sized from the parent's path length, so the long folder's full path comes out
      // the same length whatever the temporary folder is.
      leaf = std::string(kLongestAnsiPath - kTemporaryNameRoom - base, 'd');
      dir = folder.MakeFolder(leaf);
      // The short name keeps the task path within reach; being no .td.cfg name, a reload refuses
      // it, as ReloadNotices expects.
      name = "t";
    }
    task = dir + kPathSeparator + name;
    backup = BackupPathOf(task);
    Injection& g = State();
    // Reset before each run, so log positions count from this run's first call.
    g.log.clear();
    g.task = task;
    g.backup = backup;
    g.elsewhere = elsewhere.path();
    g.task_folder = dir;
    // Set for in-place cases and cleared again by the destructor.
    g.junction = info.in_place;
    switch (info.op) {
      case Op::kLoad:
      case Op::kWriteOver:
      case Op::kList:
        Put(task, kOriginal);
        break;
      case Op::kRewrite:
        Put(task, kOriginal);
        if (info.earlier_backup) Put(backup, kEarlierBackup);
        window.boxes[Box::OriginalAddressBox] = kOld;
        window.boxes[Box::NewAddressBox] = kNew;
        break;
      case Op::kRestore:
        Put(task, kRestoreTask);
        Put(backup, kRestoreBackup);
        // The window shows kNew, the address the task file holds before Restore.
        window.boxes[Box::OriginalAddressBox] = kNew;
        break;
      case Op::kWriteNew:
        break;
    }
    // The operations act on CurrentTaskPath, so it is pointed at this run's task file and cleared
    // by the destructor.
    CurrentTaskPath = task;
  }
  ~MatrixRun() {
    CurrentTaskPath.clear();
    State().junction = false;
  }

  // A failed ASSERT_TRUE returns only from this helper, so setup goes on, but the test is still
  // marked failed.
  static void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteWholeFile(path, bytes)) << path;
  }

  // The platform's functions replace the call table for this run only. Any exception is caught
  // into threw, which CheckRun requires to stay false. failing is cleared afterwards so the next
  // run's setup writes are not failed.
  void Go(const Platform& platform, std::map<std::size_t, Fault> failing) {
    CallTableGuard guard;
    platform.install(guard.calls());
    State().failing = std::move(failing);
    try {
      switch (info.op) {
        case Op::kLoad:
          LoadTaskFile(window);
          break;
        case Op::kRewrite:
          OnModifyClicked(window);
          break;
        case Op::kRestore:
          OnRestoreClicked(window);
          break;
        case Op::kWriteOver:
        case Op::kWriteNew:
          written = WriteWholeFile(task, kRewritten);
          break;
        case Op::kList: {
          bool found = false;
          listed = ForEachFolderEntry(
              dir, [&](const FolderEntry& e) { found |= e.name == name; });
          // A relative path, so that it is formed from the working folder.
          listed = listed && found && !FullPathOf(name).empty();
          break;
        }
      }
    } catch (...) {
      threw = true;
    }
    State().failing.clear();
  }
};

// The step of the `index`-th call of a clean run.
Step StepOf(Op op, const std::vector<Call>& sequence, std::size_t index) {
  // Walks the clean sequence up to index, so a call's step depends on the calls before it. A size
  // query after a write starts the reload check, and an examining call marks the write of the task
  // or backup. Before any write, task reads are the task read, except a load's later reads, which
  // are extraction. After a write, the first task read is the reload check and later ones the
  // reload extraction; for example, a load's open, open gives kTaskRead, then kExtractRead.
  Step step = Step::kSizeCheck;
  bool wrote = false;
  int reads = 0;
  for (std::size_t i = 0; i <= index; ++i) {
    const Call& c = sequence[i];
    if (c.asks_size && wrote) {
      step = Step::kReloadCheck;
      reads = 0;
    } else if (c.examines) {
      step = c.role == Role::kBackup ? Step::kBackupWrite : Step::kTaskWrite;
      wrote = true;
    } else if (c.opens_to_read && c.role == Role::kBackup) {
      step = Step::kBackupRead;
    } else if (c.opens_to_read && c.role == Role::kTask) {
      ++reads;
      if (wrote)
        step = reads == 1 ? Step::kReloadCheck : Step::kReloadExtract;
      else
        step = reads == 1 || op != Op::kLoad ? Step::kTaskRead : Step::kExtractRead;
    }
  }
  return step;
}

// What a reload shows of the task file `bytes`: near the limit, its name
// "t" is refused after the read, and an empty file is a failed read.
Notices ReloadNotices(const CaseInfo& info, const std::string& bytes) {
  // Away from the limit a reload succeeds without a notice.
  if (!info.near_limit) return {};
  return {bytes.empty() ? texts::kNoticeReadFailed : texts::kNoticeNotTaskFile};
}

// What a fault-free run must show. For example, a rewrite near the limit gives the reload's
// not-a-task-file notice and then modify done, while a restore near the limit gives only the
// reload's notice.
Notices SuccessNotices(const CaseInfo& info, const std::string& new_task) {
  Notices notices;
  if (info.op == Op::kRewrite || info.op == Op::kRestore)
    notices = ReloadNotices(info, new_task);
  if (info.op == Op::kRewrite) notices.push_back(texts::kNoticeModifyDone);
  // Restore confirms only an address shown, and "t" shows none.
  if (info.op == Op::kRestore && !info.near_limit)
    notices.push_back(texts::kNoticeRestoreDone);
  return notices;
}

Notices Then(Notices first, const char* last) {
  first.push_back(last);
  return first;
}

// The notices each step must give when the call fails for real; `task`
// is what the task file holds now.
Notices ExpectedNotices(const CaseInfo& info, Step step, const Call& call,
                        const std::string& task) {
  switch (info.op) {
    case Op::kLoad:
      return step == Step::kTaskRead ? Notices{texts::kNoticeReadFailed} : Notices{};
    case Op::kRewrite:
      switch (step) {
        case Step::kTaskRead:
          return {texts::kNoticeReadFailed};
        case Step::kBackupWrite:
          return {texts::kNoticeBackupFailed};
        case Step::kTaskWrite:
          return Then(ReloadNotices(info, task), texts::kNoticeModifyWriteFailed);
        case Step::kReloadCheck:
          // The write landed but the reload's read failed, so the failure is shown first and then
          // the success.
          return {texts::kNoticeReadFailed, texts::kNoticeModifyDone};
        default:
          return {texts::kNoticeModifyDone};  // the extraction shows nothing
      }
    case Op::kRestore:
      switch (step) {
        case Step::kBackupRead:
          // Not opened: no backup to be had; opened but not read whole.
          return {call.opens_to_read ? texts::kNoticeRestoreNoBackup
                                     : texts::kNoticeReadFailed};
        case Step::kTaskRead:
          return {texts::kNoticeRestoreTaskUnreadable};
        case Step::kTaskWrite:
          return Then(ReloadNotices(info, task), texts::kNoticeRestoreWriteFailed);
        case Step::kReloadCheck:
          // For a restore, a failed reload check shows only the read failure, with no
          // confirmation.
          return {texts::kNoticeReadFailed};
        default:
          return {};  // no address found: no confirmation
      }
    default:
      return {};
  }
}

// Judges one failed run against the clean sequence. The call at position k must be the same
// function as in the clean run; then the files, notices and results are checked against the rules
// below.
void CheckRun(const Platform& platform, MatrixRun& run, std::size_t k, Fault fault,
              const std::vector<Call>& sequence, bool delete_failed_too) {
  const std::vector<Call>& log = State().log;
  ASSERT_GE(log.size(), k) << "the run made other calls than the clean one";
  const Call& call = sequence[k - 1];
  ASSERT_EQ(log[k - 1].function, call.function);
  const std::string where = std::string(NameOf(run.c)) + ", call " + std::to_string(k) +
                            " " + call.function + "(" + log[k - 1].path + "), " +
                            NameOf(fault) +
                            (delete_failed_too ? ", then a failed delete" : "");
  SCOPED_TRACE(where);
  EXPECT_FALSE(run.threw);
  const CaseInfo& info = run.info;
  const Op op = info.op;
  const Step step = StepOf(op, sequence, k - 1);
  // A write onto a file that did not exist beforehand: the backup of a first rewrite, or the task
  // of a new-file write. This is passed to the platform's harmless verdict.
  const bool target_absent =
      (call.role == Role::kBackup && !info.earlier_backup && op == Op::kRewrite) ||
      (call.role == Role::kTask && op == Op::kWriteNew);
  // harmless is the platform table's verdict that this fault on this call must leave everything as
  // on success.
  const bool harmless = platform.harmless(call, fault, {run.c, step, target_absent});
  const std::int64_t present = FileSizeOf(run.task);
  const std::string task = ReadWholeFile(run.task);
  const std::int64_t backup_present = FileSizeOf(run.backup);
  const std::string backup = ReadWholeFile(run.backup);
  std::string old_task, new_task;
  switch (op) {
    case Op::kRestore:
      old_task = kRestoreTask;
      new_task = kRestoreBackup;
      break;
    case Op::kWriteNew:
      new_task = kRewritten;
      break;
    default:
      old_task = kOriginal;
      new_task = kRewritten;
      break;
  }
  // 1. Old bytes or new ones (absent counts as old for a new file); a
  // failed write in place may leave anything, the backup holding the rest.
  const bool is_old = op == Op::kWriteNew ? present == -1 : task == old_task;
  const bool is_new = present != -1 && task == new_task;
  // Only a failed task write in place is exempt from the old-or-new rule.
  const bool part_written = info.in_place && !harmless && step == Step::kTaskWrite;
  if (!part_written) {
    EXPECT_TRUE(is_old || is_new) << "the task file holds other bytes";
  }
  if (op == Op::kLoad || op == Op::kList) {
    EXPECT_TRUE(is_old);
  }
  // A listing cut short, or a path not formed, is never called whole.
  if (op == Op::kList) {
    EXPECT_EQ(run.listed, harmless) << "the listing's result is not the truth";
  }
  // 2. Never without the old bytes somewhere.
  if (op == Op::kRewrite && !is_old) {
    // A rewrite that changed the task file must have left the original bytes in the backup.
    EXPECT_EQ(backup, kOriginal);
  }
  if (op == Op::kRestore) {
    EXPECT_EQ(backup, kRestoreBackup) << "the backup changed";
  }
  // 3. A backup not written, or refused, is the earlier one or none, never
  // a half-written one that a later Restore would copy over the task file.
  const bool backup_as_before =
      info.earlier_backup ? backup == kEarlierBackup : backup_present == -1;
  if (op == Op::kRewrite && is_old) {
    EXPECT_TRUE(backup_as_before || backup == kOriginal);
  }
  // A failed task read or backup write must leave the earlier backup, or no backup, exactly as
  // before.
  if (op == Op::kRewrite && !harmless &&
      (step == Step::kTaskRead || step == Step::kBackupWrite)) {
    EXPECT_TRUE(backup_as_before)
        << "a refused backup left " << backup_present << " bytes behind";
  }
  // 4. The notices: success only as on success; else the step's own.
  const Notices notices = run.window.Notices();
  // A harmless fault must look exactly like success, down to the notices.
  if (harmless) {
    EXPECT_EQ(notices, SuccessNotices(info, new_task));
    EXPECT_TRUE(is_new || op == Op::kLoad || op == Op::kList)
        << "a harmless fault, yet not done";
    if (op == Op::kWriteOver || op == Op::kWriteNew) {
      EXPECT_TRUE(run.written);
    }
  } else {
    EXPECT_EQ(notices, ExpectedNotices(info, step, call, task))
        << "step " << static_cast<int>(step);
    // Only a failure during the reload may leave the new bytes in place; after any earlier failed
    // step the task file must still be old.
    const bool done_after_all =
        step == Step::kReloadCheck || step == Step::kReloadExtract;
    if ((op == Op::kRewrite || op == Op::kRestore) && !part_written) {
      EXPECT_EQ(is_new, done_after_all) << "the files and the notice disagree";
    }
    if (op == Op::kWriteOver || op == Op::kWriteNew) {
      EXPECT_FALSE(run.written);
      EXPECT_TRUE(is_old);
    }
  }
  if (op == Op::kWriteOver || op == Op::kWriteNew) {
    EXPECT_EQ(run.written, is_new) << "WriteWholeFile's result is not the truth";
  }
  // 5. Nothing beside the task file but the task file and its backup.
  for (const std::string& entry : EntriesOf(run.dir))
    EXPECT_TRUE(entry == run.name || entry == run.name + ".bak")
        << entry << " left behind";
  // Near the limit, nothing in the folder above but the task file's folder.
  if (info.near_limit) {
    EXPECT_EQ(EntriesOf(run.folder.path()), std::vector<std::string>{run.leaf})
        << "left behind in the folder above";
  }
}

// Linear search by function name; nullptr when the table has no row for it, which RunMatrix
// reports as a failure.
const FunctionRow* RowOf(const Platform& platform, const std::string& function) {
  for (std::size_t i = 0; i < platform.row_count; ++i)
    if (function == platform.rows[i].function) return &platform.rows[i];
  return nullptr;
}

// Counts set bits by clearing the lowest one on each pass; for example, 0b1011 takes three passes.
int Count(unsigned set) {
  int n = 0;
  for (; set; set &= set - 1) ++n;
  return n;
}

}  // namespace

// True for a load, either reload step, and a restore's task read.
bool OnlyShows(const Situation& s) {
  const Op op = InfoOf(s.c).op;
  return op == Op::kLoad || s.step == Step::kReloadCheck ||
         s.step == Step::kReloadExtract ||
         (op == Op::kRestore && s.step == Step::kTaskRead);
}

// True only for a rewrite at its backup-read step.
bool SavesEarlierBackup(const Situation& s) {
  return InfoOf(s.c).op == Op::kRewrite && s.step == Step::kBackupRead;
}

// For each case, a clean run records the call sequence and must show the success notices. Each
// call k is then failed with each fault its row allows. The first round of each (k, fault) also
// finds the first delete after k and adds one plan per fault of that delete, so the plans grow
// while they are run. Every fault given is recorded per case and row for the reach checks.
std::string RunMatrix(const Platform& platform, const std::vector<Case>& cases) {
  // The faults each case gave each function, by the row's place.
  std::map<Case, std::vector<unsigned>> failed;
  std::size_t calls = 0, runs = 0;
  unsigned case_set = 0;
  for (Case c : cases) {
    case_set |= Set(c);
    std::vector<unsigned>& given = failed[c];
    given.assign(platform.row_count, 0);
    const auto Failing = [&](const std::string& function, Fault fault) {
      const FunctionRow* row = RowOf(platform, function);
      // The row's place, found by pointer difference from the start of the table.
      given[static_cast<std::size_t>(row - platform.rows)] |= Set(fault);
    };
    std::vector<Call> sequence;
    {
      MatrixRun clean(c);
      clean.Go(platform, {});
      // The clean log is the sequence that positions k and StepOf refer to.
      sequence = State().log;
      EXPECT_FALSE(clean.threw);
      const std::string new_task = ReadWholeFile(clean.task);
      EXPECT_EQ(clean.window.Notices(), SuccessNotices(clean.info, new_task))
          << NameOf(c);
    }
    calls += sequence.size();
    for (std::size_t k = 1; k <= sequence.size(); ++k) {
      const FunctionRow* row = RowOf(platform, sequence[k - 1].function);
      if (row == nullptr) {
        ADD_FAILURE() << sequence[k - 1].function << " is not in the table";
        continue;
      }
      for (int f = 0; f < static_cast<int>(Fault::kCount); ++f) {
        const auto fault = static_cast<Fault>(f);
        if (!(row->faults & Set(fault))) continue;
        Failing(row->function, fault);
        // The fault alone, then (where the run deletes a file after it)
        // with each failure of that delete as well: the outcome must be
        // the same.
        std::vector<std::map<std::size_t, Fault>> plans = {{{k, fault}}};
        // plans.size() is read again on each pass because round 0 appends the delete plans.
        for (std::size_t round = 0; round < plans.size(); ++round) {
          ++runs;
          MatrixRun run(c);
          run.Go(platform, plans[round]);
          const std::vector<Call>& log = State().log;
          if (round == 0) {
            // Searched in the failed run's own log, since the failure can change what follows it;
            // only the first delete after k is varied.
            for (std::size_t d = k + 1; d <= log.size(); ++d) {
              if (log[d - 1].function != platform.delete_function) continue;
              const FunctionRow* deletes = RowOf(platform, platform.delete_function);
              for (int df = 0; df < static_cast<int>(Fault::kCount); ++df) {
                if (!(deletes->faults & (1u << df))) continue;
                Failing(platform.delete_function, static_cast<Fault>(df));
                plans.push_back({{k, fault}, {d, static_cast<Fault>(df)}});
              }
              break;
            }
          }
          CheckRun(platform, run, k, fault, sequence, round > 0);
        }
      }
    }
  }
  // The reach: each case failed each function it must reach with each of
  // its faults; the totals follow from the table.
  std::set<std::string> functions;
  unsigned fault_kinds = 0, defined_kinds = 0;
  int pairs = 0, defined_pairs = 0, defined_functions = 0;
  // Each case a row names must have received exactly that row's faults. The totals of functions,
  // fault kinds and pairs actually given must also match those defined for the cases run.
  for (std::size_t i = 0; i < platform.row_count; ++i) {
    const FunctionRow& row = platform.rows[i];
    unsigned given_any = 0;
    for (Case c : cases) {
      given_any |= failed[c][i];
      if (row.cases & Set(c)) {
        EXPECT_EQ(failed[c][i], row.faults)
            << NameOf(c) << " did not fail " << row.function << " in every way";
      }
    }
    // A row counts as defined when it names any case of this run.
    if (row.cases & case_set) {
      ++defined_functions;
      defined_kinds |= row.faults;
      defined_pairs += Count(row.faults);
    }
    if (given_any) functions.insert(row.function);
    fault_kinds |= given_any;
    pairs += Count(given_any);
  }
  EXPECT_EQ(static_cast<int>(functions.size()), defined_functions);
  EXPECT_EQ(fault_kinds, defined_kinds);
  EXPECT_EQ(pairs, defined_pairs);
  const std::string figures =
      std::string("failure matrix, ") + platform.name + ": " +
      std::to_string(cases.size()) + " cases, " + std::to_string(calls) + " calls (" +
      std::to_string(functions.size()) + " functions), " +
      std::to_string(Count(fault_kinds)) + " faults, " + std::to_string(pairs) +
      " function-fault pairs, " + std::to_string(runs) + " runs";
  // Printed as well as returned, so the figures appear in the test output.
  std::printf("%s\n", figures.c_str());
  return figures;
}

}  // namespace fenlodar::testing::matrix
