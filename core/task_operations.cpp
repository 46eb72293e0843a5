#include "task_operations.h"

#include "address_extraction.h"
#include "address_rewrite.h"
#include "file_io.h"
#include "task_loading.h"
#include "text_ops.h"

namespace fenlodar {

bool HasTaskFileMark(const std::string& path) {
  return FindText(TaskFileNameOf(path), TaskFileMark) != kNotFound;
}

TaskReading ReadTaskFile(const std::string& path, std::int64_t size) {
  TaskReading reading;
  // The size comes first and from the directory entry, so a huge file is
  // refused without being read.
  if (size == kSizeUnknown) size = FileSizeOf(path);
  if (size > MaxTaskFileSize) {
    reading.verdict = TaskVerdict::kTooLarge;
    return reading;
  }
  const std::string bytes = ReadWholeFile(path);
  if (bytes.empty()) {
    reading.verdict = TaskVerdict::kUnreadable;
    return reading;
  }
  if (!HasTaskFileMark(path)) {
    reading.verdict = TaskVerdict::kNotTaskFile;
    return reading;
  }
  reading.verdict = TaskVerdict::kAccepted;
  reading.name = TaskFileNameOf(path);
  // Only the first two elements are ever shown.
  reading.addresses = AddressListOf(bytes, 2);
  return reading;
}

RewriteOutcome RewriteTaskFile(const std::string& task_path,
                               const std::string& old_address,
                               const std::string& new_address, Mode mode) {
  if (new_address.size() < MinNewAddressLength)
    return RewriteOutcome::kNewAddressTooShort;
  // Without a task file there is nothing to back up; going on would create
  // a stray ".bak" in the working directory.
  if (task_path.empty()) return RewriteOutcome::kNoTaskFile;
  // Refused before it is read: a huge file would freeze the window.
  if (FileSizeOf(task_path) > MaxRewriteFileSize) return RewriteOutcome::kTooLarge;
  // Everything is decided before the first write, so a refused rewrite
  // leaves both the task file and an earlier backup as they were. Only a
  // complete read is ever written anywhere.
  const FileRead read = ReadWholeFileChecked(task_path, MaxRewriteFileSize);
  if (!read.complete || read.bytes.empty()) return RewriteOutcome::kReadFailed;
  // Both passes in memory, the second only behind the first replacement,
  // so a new address that contains the old one is never rewritten inside
  // itself; the task file is then written once, so no failure can leave
  // one occurrence rewritten and the other not.
  const RewriteResult rewritten = ReplaceFirstTwo(read.bytes, old_address, new_address);
  if (rewritten.replaced == 0) return RewriteOutcome::kOldAddressNotFound;
  if (mode == Mode::kDryRun) return RewriteOutcome::kWouldWrite;
  // No rewrite without a backup of exactly the bytes it changes.
  const std::string backup_path = BackupPathOf(task_path);
  // Written in place (where no folder of the path can take a temporary
  // file), a backup that fails half-way is neither the earlier one nor the
  // new one, and a later restore would put it over the task file; so the
  // earlier one is kept in memory and put back.
  const FileRead earlier = WritesAtomically(backup_path)
                               ? FileRead{}
                               : ReadWholeFileChecked(backup_path, MaxRewriteFileSize);
  if (!WriteWholeFile(backup_path, read.bytes)) {
    if (earlier.complete) WriteWholeFile(backup_path, earlier.bytes);
    return RewriteOutcome::kBackupFailed;
  }
  if (!WriteWholeFile(task_path, rewritten.content)) return RewriteOutcome::kWriteFailed;
  return RewriteOutcome::kWritten;
}

RestoreResult RestoreTaskFile(const std::string& task_path, Mode mode) {
  RestoreResult result;
  if (task_path.empty()) {
    result.outcome = RestoreOutcome::kNoTaskFile;
    return result;
  }
  const std::string backup_path = BackupPathOf(task_path);
  // Refused before either is read: a huge file would freeze the window.
  if (FileSizeOf(task_path) > MaxRewriteFileSize ||
      FileSizeOf(backup_path) > MaxRewriteFileSize) {
    result.outcome = RestoreOutcome::kTooLarge;
    return result;
  }
  const FileRead backup = ReadWholeFileChecked(backup_path, MaxRewriteFileSize);
  const std::vector<std::string> addresses = AddressListOf(backup.bytes, 1);
  if (!addresses.empty()) result.backup_address = addresses.front();
  // A missing task file is never recreated from its backup.
  if (ReadWholeFileChecked(task_path, MaxRewriteFileSize).bytes.empty()) {
    result.outcome = RestoreOutcome::kTaskUnreadable;
    return result;
  }
  // A backup that was opened but not read whole is never written out.
  if (backup.opened && !backup.complete) {
    result.outcome = RestoreOutcome::kBackupUnreadable;
    return result;
  }
  // An empty backup would empty a good task file.
  if (backup.bytes.empty()) {
    result.outcome = RestoreOutcome::kNoBackup;
    return result;
  }
  if (mode == Mode::kDryRun) {
    result.outcome = RestoreOutcome::kWouldRestore;
    return result;
  }
  result.outcome = WriteWholeFile(task_path, backup.bytes) ? RestoreOutcome::kRestored
                                                           : RestoreOutcome::kWriteFailed;
  return result;
}

}  // namespace fenlodar
