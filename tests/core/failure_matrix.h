// The failure matrix, shared by the runs against the Win32 backend (under
// Wine) and the POSIX one (native): for each case (an operation over given
// files), for each platform call it makes, in order, each way the platform
// documents for that call to fail is injected through the call table, and
// after every run:
// - the task file holds exactly its old bytes or exactly the expected new
//   ones (an in-place write that failed may leave it part-written, but
//   only while the backup holds the bytes it must have);
// - whenever it holds anything but its old bytes, the backup holds them
//   (for Restore, whose new bytes are the backup's: the backup is as it was);
// - a refused backup leaves the backup as it was, or absent;
// - a success notice comes only when the files are as on success, and
//   otherwise exactly the notice that the failing step must give;
// - no temporary file is left beside the task file, nothing is thrown.
// Its reach is asserted too: each case fails every function it is known
// to call, with every fault the table gives that function.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "file_io_calls.h"

namespace fenlodar::testing::matrix {

// An operation over given files. A first rewrite has no earlier backup. The
// in-place and "above" cases put a task file named "t" in a folder whose
// path leaves fewer than 11 bytes below the ANSI limit, so no temporary
// name fits beside it: above, the temporary file is made in the folder
// above; in place, that folder is reported to lie on another volume (as
// behind a junction), so no folder can take it.
enum class Case {
  kLoad,
  kRewrite,
  kFirstRewrite,
  kRestore,
  kWriteOver,
  kWriteNew,
  kFirstRewriteInPlace,
  kRewriteInPlace,  // over an earlier backup
  kRestoreInPlace,
  kList,  // a folder listing and a full path, as the console program makes
  kFirstRewriteAbove,
  kRewriteAbove,
  kRestoreAbove,
  kCount
};
const char* NameOf(Case c);

enum class Fault {
  kAccessDenied,
  kSharingViolation,
  kPathNotFound,
  kFileNotFound,
  kDiskFull,
  kWriteFault,  // a failed write or flush, or a delayed write error at close
  kReadFault,
  kIoError,
  kShort,        // a read or write that does half of what was asked
  kEndOfFile,    // a read that gives half, then the end before the file's size
  kInterrupted,  // a read or write interrupted before it moved a byte
  kNotSameDevice,
  kReplace1175,  // ERROR_UNABLE_TO_REMOVE_REPLACED: nothing changed
  kReplace1176,  // ERROR_UNABLE_TO_MOVE_REPLACEMENT: the target removed
  kReplace1177,  // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the target renamed
  kNoMemory,
  kCount
};
const char* NameOf(Fault f);

template <typename... Item>
constexpr unsigned Set(Item... items) {
  return (0u | ... | (1u << static_cast<unsigned>(items)));
}

// One entry of the call table: the cases that must reach it, and the ways
// it fails.
struct FunctionRow {
  const char* function;
  unsigned cases;   // a Set of Case
  unsigned faults;  // a Set of Fault
};

// Every row is reached by some case and has some fault, so that every
// function of the table is failed at least once.
template <std::size_t N>
constexpr bool EveryRowIsFailed(const FunctionRow (&rows)[N]) {
  for (const FunctionRow& row : rows)
    if (row.cases == 0 || row.faults == 0) return false;
  return true;
}

enum class Role { kTask, kBackup, kOther };

// One call the backend made, as the fakes saw it.
struct Call {
  std::string function, path;
  Role role = Role::kOther;
  bool opens_to_read = false;  // the open of a file to read it
  bool on_written = false;     // on a file opened to be created or rewritten
  bool asks_size = false;      // the size check from the directory entry
  bool examines = false;       // the first call of a write: the target's state
  bool on_folder = false;      // the open of a folder, to learn its volume
  bool adds_file = false;      // ... asking to add a file to it
};

// The injection's state: the calls made so far, which to fail and how.
struct Injection {
  std::map<std::size_t, Fault> failing;  // 1-based call numbers
  Fault fault = Fault::kAccessDenied;    // of the call being made
  std::vector<Call> log;
  std::string task, backup;
  std::string elsewhere;  // a folder of the run's own, away from the task file
  std::string task_folder;
  // Every folder but the task file's lies on another volume.
  bool junction = false;
};
Injection& State();
Role RoleOf(const std::string& path);
// Logs the call; true when it is the one to fail (its fault in State()).
bool Hit(Call call);

// Where a call stands in its run.
enum class Step {
  kSizeCheck,
  kTaskRead,
  kExtractRead,  // loading's second read, for the addresses
  kBackupRead,
  kBackupWrite,
  kTaskWrite,
  kReloadCheck,
  kReloadExtract,
};

// What a fake call's failure can mean, for the platform's judgement.
struct Situation {
  Case c;
  Step step;
  bool target_absent;  // no file stood at the call's path before the run
};

// Reads that only show a file, or only learn that it holds a byte, take
// the bytes that arrived.
bool OnlyShows(const Situation& s);
// The read of the earlier backup before a backup is written in place: it
// only keeps that backup to put back if the new one fails half-way.
bool SavesEarlierBackup(const Situation& s);

struct Platform {
  const char* name;
  const FunctionRow* rows;
  std::size_t row_count;
  const char* delete_function;  // its failures are added after each fault
  void (*install)(FileCalls&);
  // Whether the fault leaves the case's result as without it: retried,
  // recovered, or of no consequence for the bytes.
  bool (*harmless)(const Call&, Fault, const Situation&);
};

// Runs the matrix over `cases`, checks every run and the reach, and gives
// its figures as printed.
std::string RunMatrix(const Platform& platform, const std::vector<Case>& cases);

}  // namespace fenlodar::testing::matrix
