/*
 * Turns the network layer's answers into the program's output: EntriesOf reads every task file
 * first, then CheckAll or RefreshAll asks the network with the limits from the invocation, calling
 * back with one line per file. Each line becomes a Handled (status and two fields), is counted,
 * and is written in human or TSV form between clearing and redrawing the progress line. A refresh
 * that finds a new link rewrites the task file through RewriteTaskFile, or only checks it on a dry
 * run. The summary and exit status come last, once the run has finished or been interrupted.
 */
#include "network_commands.h"

#include <optional>

#include "batch_report.h"
#include "check_run.h"
#include "outcome_notices.h"
#include "progress_line.h"
#include "refresh_run.h"
#include "task_operations.h"
#include "texts.h"

namespace fenlodar::batch {

namespace {

// One file's line: its status and the two fields.
struct Handled {
  Status status;
  std::string a;
  std::string b;
};

// What the network layer gets for each file: the stored download address
// and referring page, or nothing for a file that is no task file, whose
// refusal the run already knows.
struct Entries {
  std::vector<std::optional<net::CheckEntry>> entries;
  std::vector<std::string> refusals;  // the notice, for the files given as nothing
};

// Both vectors are indexed like `files`: every file adds exactly one entry, and a refused file's
// notice sits at the same index in `refusals`.
Entries EntriesOf(const std::vector<FoundFile>& files) {
  Entries result;
  result.entries.reserve(files.size());
  result.refusals.resize(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    TaskReading reading = ReadTaskFile(files[i].path, files[i].size);
    if (reading.verdict != TaskVerdict::kAccepted) {
      result.refusals[i] = NoticeOf(reading.verdict);
      result.entries.emplace_back();
      continue;
    }
    net::CheckEntry entry;
    // The first address-list element is the download address and the second the referring page; a
    // file with one element keeps the entry's default referer, and one with none keeps its default
    // address.
    if (!reading.addresses.empty()) entry.address = std::move(reading.addresses[0]);
    if (reading.addresses.size() >= 2) entry.referer = std::move(reading.addresses[1]);
    result.entries.emplace_back(std::move(entry));
  }
  return result;
}

// kUnchecked, and any value the switch does not name, come out as kUnchecked.
Status StatusOf(net::CheckStatus status) {
  switch (status) {
    case net::CheckStatus::kAlive:
      return Status::kAlive;
    case net::CheckStatus::kMoved:
      return Status::kMoved;
    case net::CheckStatus::kDead:
      return Status::kDead;
    case net::CheckStatus::kForbidden:
      return Status::kForbidden;
    case net::CheckStatus::kBusy:
      return Status::kBusy;
    case net::CheckStatus::kError:
      return Status::kError;
    case net::CheckStatus::kUnchecked:
      break;
  }
  return Status::kUnchecked;
}

Handled CheckHandled(const net::CheckLine& line, const std::string& address) {
  return {StatusOf(line.status), address, line.b};
}

// A found link written as the window's Modify writes it; a dry run makes
// the same checks and writes nothing.
Handled RefreshWritten(const FoundFile& file, const std::string& old_address,
                       const std::string& new_address, bool apply) {
  // Backup and write failures count as kFailed, every other outcome as kRefused; both carry the
  // outcome's notice as the first field and leave the second empty.
  const RewriteOutcome outcome = RewriteTaskFile(file.path, old_address, new_address,
                                                 apply ? Mode::kApply : Mode::kDryRun);
  switch (outcome) {
    case RewriteOutcome::kWritten:
      return {Status::kRefreshed, old_address, new_address};
    case RewriteOutcome::kWouldWrite:
      return {Status::kWouldRefresh, old_address, new_address};
    case RewriteOutcome::kBackupFailed:
    case RewriteOutcome::kWriteFailed:
      return {Status::kFailed, NoticeOf(outcome), ""};
    default:
      return {Status::kRefused, NoticeOf(outcome), ""};
  }
}

Handled RefreshHandled(const net::RefreshLine& line, const FoundFile& file,
                       const std::string& address, bool apply) {
  switch (line.kind) {
    case net::RefreshKind::kLeftAlone: {
      Handled handled = CheckHandled(line.check, address);
      // A download that answers is left alone, moved or not.
      if (handled.status == Status::kMoved) handled.status = Status::kAlive;
      return handled;
    }
    case net::RefreshKind::kNoPage:
      return {Status::kNoPage, address, line.b};
    case net::RefreshKind::kFound:
      // Only a found link ever touches the task file; every other kind just reports.
      return RefreshWritten(file, address, line.new_address, apply);
    case net::RefreshKind::kNotFound:
      return {Status::kNotFound, address, line.b};
    case net::RefreshKind::kAmbiguous:
      break;
  }
  return {Status::kAmbiguous, address, line.b};
}

// The statuses that let a run end with 0, and those its summary shows.
bool IsWell(Status status) {
  return status == Status::kAlive || status == Status::kMoved ||
         status == Status::kUnchecked || status == Status::kWouldRefresh ||
         status == Status::kRefreshed;
}

std::vector<Status> SummaryStatusesOf(Command command) {
  // kMoved is left out of refresh's list because RefreshHandled turns every moved download into
  // kAlive.
  if (command == Command::kRefresh)
    return {Status::kAlive,    Status::kWouldRefresh, Status::kRefreshed,
            Status::kBusy,     Status::kUnchecked,    Status::kNoPage,
            Status::kNotFound, Status::kAmbiguous,    Status::kRefused,
            Status::kFailed};
  return {Status::kAlive, Status::kMoved, Status::kDead,      Status::kForbidden,
          Status::kBusy,  Status::kError, Status::kUnchecked, Status::kRefused};
}

}  // namespace

int RunNetworkCommand(const Invocation& invocation, const std::vector<FoundFile>& files,
                      bool some_unlisted, Output& out, Output& err,
                      const Network& network) {
  // With no factory, or one that gives no transport, the run ends with 1 before any file is read
  // or any line written.
  net::Transport* transport = network.transport ? network.transport() : nullptr;
  if (transport == nullptr) return kExitSomeRefusedOrFailed;
  // Every task file is read before the first request, so the network layer gets the whole list at
  // once.
  const Entries entries = EntriesOf(files);
  net::Limits limits;
  limits.jobs = invocation.jobs;
  limits.per_host = invocation.per_host;
  limits.timeout = std::chrono::seconds(invocation.timeout_seconds);

  StatusCounts counts{};
  // A folder that could not be listed whole makes the run fail from the start, whatever the lines
  // say.
  bool all_well = !some_unlisted;
  ProgressLine progress(err, network.progress, files.size());
  progress.Show(0);
  // Every line is written out whole before the next one is asked for.
  const auto write = [&](std::size_t i, const Handled& handled) {
    ++counts[static_cast<std::size_t>(handled.status)];
    all_well = all_well && IsWell(handled.status);
    // Blanking the progress first keeps it from sharing a line with a result; it is redrawn with i
    // + 1 as the count done.
    progress.Clear();
    out.Write(invocation.tsv
                  ? TsvLine(handled.status, files[i].path, handled.a, handled.b)
                  : HumanLine(handled.status, files[i].path, handled.a, handled.b));
    out.Flush();
    progress.Show(i + 1);
  };
  const auto refused = [&](std::size_t i) {
    return Handled{Status::kRefused, entries.refusals[i], ""};
  };

  bool finished;
  if (invocation.command == Command::kRefresh) {
    finished = net::RefreshAll(
        entries.entries, *transport, limits,
        [&](std::size_t i, const std::optional<net::RefreshLine>& line) {
          // The entry's stored address is read only when the layer gives a line; an empty line
          // writes the file as refused, with the notice EntriesOf kept for it.
          write(i, line ? RefreshHandled(*line, files[i], entries.entries[i]->address,
                                         invocation.apply)
                        : refused(i));
        });
  } else {
    finished = net::CheckAll(
        entries.entries, *transport, limits,
        [&](std::size_t i, const std::optional<net::CheckLine>& line) {
          write(i, line ? CheckHandled(*line, entries.entries[i]->address) : refused(i));
        });
  }
  // Cleared once more so that the interrupted notice and the summary do not land on the progress
  // text.
  progress.Clear();
  if (!finished)
    err.Write(std::string(texts::kBatchProgramName) + ": " + texts::kBatchInterrupted +
              "\r\n");
  const std::vector<Status> shown = SummaryStatusesOf(invocation.command);
  (invocation.tsv ? err : out).Write(SummaryLine(counts, shown.data(), shown.size()));
  // For example, a run that finished with every status well and no unlisted folder gives 0; an
  // interrupted one gives 1 even if each line it wrote was well.
  return finished && all_well ? kExitAllHandled : kExitSomeRefusedOrFailed;
}

}  // namespace fenlodar::batch
