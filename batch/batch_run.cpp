#include "batch_run.h"

#include <array>

#include "address_extraction.h"
#include "address_rewrite.h"
#include "batch_report.h"
#include "file_io.h"
#include "invocation.h"
#include "network_commands.h"
#include "outcome_notices.h"
#include "prefix_swap.h"
#include "task_operations.h"
#include "task_paths.h"
#include "texts.h"

namespace fenlodar::batch {

namespace {

// What happened to one file: its status and the two fields of its line.
struct Handled {
  Status status;
  std::string a;
  std::string b;
};

std::string FirstOf(const std::vector<std::string>& addresses) {
  return addresses.empty() ? std::string() : addresses.front();
}

Handled ListOne(const FoundFile& file) {
  const TaskReading reading = ReadTaskFile(file.path, file.size);
  if (reading.verdict != TaskVerdict::kAccepted)
    return {Status::kRefused, NoticeOf(reading.verdict), ""};
  return {Status::kTask, FirstOf(reading.addresses),
          reading.addresses.size() >= 2 ? reading.addresses[1] : std::string()};
}

// The download address a task file's backup holds, or the empty text.
std::string BackupAddressOf(const std::string& task_path) {
  const FileRead backup =
      ReadWholeFileChecked(BackupPathOf(task_path), MaxRewriteFileSize);
  return backup.complete ? FirstOf(AddressListOf(backup.bytes, 1)) : std::string();
}

Handled ReplaceOne(const FoundFile& file, const Invocation& invocation) {
  const TaskReading reading = ReadTaskFile(file.path, file.size);
  if (reading.verdict != TaskVerdict::kAccepted)
    return {Status::kRefused, NoticeOf(reading.verdict), ""};
  const std::string address = FirstOf(reading.addresses);
  // Before the prefix match: where one prefix begins with the other, a
  // moved address can match again, and a rerun must never rewrite twice.
  if (IsDoneBefore(address, BackupAddressOf(file.path), invocation.old_prefix,
                   invocation.new_prefix))
    return {Status::kDoneBefore, address, ""};
  const std::optional<std::string> moved =
      SwapPrefix(address, invocation.old_prefix, invocation.new_prefix);
  if (!moved) return {Status::kNoMatch, address, ""};
  const RewriteOutcome outcome = RewriteTaskFile(
      file.path, address, *moved, invocation.apply ? Mode::kApply : Mode::kDryRun);
  switch (outcome) {
    case RewriteOutcome::kWritten:
      return {Status::kChanged, address, *moved};
    case RewriteOutcome::kWouldWrite:
      return {Status::kWouldChange, address, *moved};
    case RewriteOutcome::kBackupFailed:
    case RewriteOutcome::kWriteFailed:
      return {Status::kFailed, NoticeOf(outcome), ""};
    default:
      return {Status::kRefused, NoticeOf(outcome), ""};
  }
}

Handled RestoreOne(const FoundFile& file, const Invocation& invocation) {
  // Judged by its name like a file the window loads; its size and content
  // by the restore's own checks, so that a task file that a rewrite grew
  // past the loading limit can still be put back.
  if (!HasTaskFileMark(file.path))
    return {Status::kRefused, NoticeOf(TaskVerdict::kNotTaskFile), ""};
  const RestoreResult result =
      RestoreTaskFile(file.path, invocation.apply ? Mode::kApply : Mode::kDryRun);
  switch (result.outcome) {
    case RestoreOutcome::kRestored:
      return {Status::kRestored, result.backup_address, ""};
    case RestoreOutcome::kWouldRestore:
      return {Status::kWouldRestore, result.backup_address, ""};
    case RestoreOutcome::kNoBackup:
      return {Status::kNoBackup, "", ""};
    case RestoreOutcome::kWriteFailed:
      return {Status::kFailed, NoticeOf(result.outcome), ""};
    default:
      return {Status::kRefused, NoticeOf(result.outcome), ""};
  }
}

Handled HandleOne(const FoundFile& file, const Invocation& invocation) {
  switch (invocation.command) {
    case Command::kReplace:
      return ReplaceOne(file, invocation);
    case Command::kRestore:
      return RestoreOne(file, invocation);
    default:
      return ListOne(file);
  }
}

// The statuses a command's summary counts, in the order it shows them.
std::vector<Status> SummaryStatusesOf(Command command) {
  switch (command) {
    case Command::kReplace:
      return {Status::kWouldChange, Status::kChanged, Status::kNoMatch,
              Status::kDoneBefore,  Status::kRefused, Status::kFailed};
    case Command::kRestore:
      return {Status::kWouldRestore, Status::kRestored, Status::kNoBackup,
              Status::kRefused, Status::kFailed};
    default:
      return {Status::kTask, Status::kRefused};
  }
}

int UsageError(const std::string& what, Output& err) {
  err.Write(std::string(texts::kBatchProgramName) + ": " + what + "\r\n");
  err.Write(texts::kBatchUsage);
  return kExitUsage;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, const std::string& version,
             Output& out, Output& err, const Network& network) {
  const Invocation invocation = ParseInvocation(args);
  if (!invocation.usage_error.empty()) return UsageError(invocation.usage_error, err);
  if (invocation.command == Command::kHelp) {
    out.Write(texts::kBatchUsage);
    out.Write(texts::kBatchHelp);
    return kExitAllHandled;
  }
  if (invocation.command == Command::kVersion) {
    out.Write(std::string(texts::kBatchProgramName) + ' ' + version + "\r\n");
    return kExitAllHandled;
  }
  // Every path is found before any file is handled: a path that names
  // nothing stops the run with nothing touched.
  std::vector<FoundFile> files;
  std::vector<std::string> unlisted;
  std::string problem;
  if (!FindTaskFiles(invocation.paths, invocation.recursive, files, unlisted, problem))
    return UsageError(problem, err);
  // Task files in a folder that could not be read are not handled: said
  // on standard error, and the run cannot end as if all were.
  for (const std::string& folder : unlisted)
    err.Write(std::string(texts::kBatchProgramName) + ": " +
              texts::kBatchErrorFolderUnread + folder + "\r\n");
  if (invocation.command == Command::kCheck || invocation.command == Command::kRefresh)
    return RunNetworkCommand(invocation, files, !unlisted.empty(), out, err, network);

  StatusCounts counts{};
  for (const FoundFile& file : files) {
    const Handled handled = HandleOne(file, invocation);
    ++counts[static_cast<std::size_t>(handled.status)];
    out.Write(invocation.tsv
                  ? TsvLine(handled.status, file.path, handled.a, handled.b)
                  : HumanLine(handled.status, file.path, handled.a, handled.b));
  }
  const std::vector<Status> shown = SummaryStatusesOf(invocation.command);
  (invocation.tsv ? err : out).Write(SummaryLine(counts, shown.data(), shown.size()));
  const bool all_handled = unlisted.empty() &&
                           counts[static_cast<std::size_t>(Status::kRefused)] == 0 &&
                           counts[static_cast<std::size_t>(Status::kFailed)] == 0;
  return all_handled ? kExitAllHandled : kExitSomeRefusedOrFailed;
}

}  // namespace fenlodar::batch
