// The operations on one task file that both tools share. Each one reports
// what happened (what it found, what it wrote, or which refusal), and says
// nothing to anybody: the window turns an outcome into its notice, the
// console program into its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fenlodar {

// Whether a file is an acceptable task file, judged as the window judges a
// file it loads: size from the directory entry, then content, then name.
enum class TaskVerdict { kAccepted, kTooLarge, kUnreadable, kNotTaskFile };

struct TaskReading {
  TaskVerdict verdict = TaskVerdict::kUnreadable;
  // The file's name (last path component); set when accepted.
  std::string name;
  // The first two elements of the address list: the download address, then
  // the referring page. Fewer when the file has fewer.
  std::vector<std::string> addresses;
};

// `size` is what the directory entry records when the caller already has it
// (a folder listing does), or kSizeUnknown to look it up. The file is read
// once; its addresses come from the bytes that passed the checks.
inline constexpr std::int64_t kSizeUnknown = -2;
// The name check alone: the last component of `path` holds ".td.cfg".
bool HasTaskFileMark(const std::string& path);
TaskReading ReadTaskFile(const std::string& path, std::int64_t size = kSizeUnknown);

// Whether an operation writes or only makes every check that comes before
// the first write.
enum class Mode { kApply, kDryRun };

enum class RewriteOutcome {
  kWritten,             // the backup holds the old bytes, the task file the new
  kWouldWrite,          // a dry run whose every check passed
  kNewAddressTooShort,  // refused: fewer than MinNewAddressLength bytes
  kNoTaskFile,          // refused: the empty path
  kTooLarge,            // refused: over MaxRewriteFileSize
  kReadFailed,          // refused: no complete, non-empty read
  kOldAddressNotFound,  // refused: the old address is not in the bytes
  kBackupFailed,        // failed: the backup could not be written
  kWriteFailed,         // failed: the task file keeps its old bytes
};

// Replaces the first occurrence of `old_address` in the task file, and the
// next one behind it, by `new_address`, after writing the file's bytes to
// its backup. Nothing is written unless every check has passed, and the
// task file only once its backup holds exactly the bytes read.
RewriteOutcome RewriteTaskFile(const std::string& task_path,
                               const std::string& old_address,
                               const std::string& new_address, Mode mode = Mode::kApply);

enum class RestoreOutcome {
  kRestored,          // the backup's bytes are now the task file's
  kWouldRestore,      // a dry run whose every check passed
  kNoTaskFile,        // refused: the empty path
  kTooLarge,          // refused: task file or backup over MaxRewriteFileSize
  kTaskUnreadable,    // refused: the task file is missing, unreadable or empty
  kBackupUnreadable,  // refused: the backup was opened but not read whole
  kNoBackup,          // the backup is missing or empty: nothing to restore
  kWriteFailed,       // failed: the task file keeps its old bytes
};

struct RestoreResult {
  RestoreOutcome outcome = RestoreOutcome::kNoTaskFile;
  // The download address the backup holds (empty when it holds none); set
  // whenever the backup was read.
  std::string backup_address;
};

// Writes the backup's bytes over the task file. A missing task file is
// never recreated, and an empty backup never empties a task file.
RestoreResult RestoreTaskFile(const std::string& task_path, Mode mode = Mode::kApply);

}  // namespace fenlodar
