// The lines the console program prints: one per task file, then a summary
// of counts. Human lines are Chinese; --tsv lines are for scripts.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace fenlodar::batch {

// What happened to one task file. Every command uses a few of these.
enum class Status {
  kTask,
  kWouldChange,
  kChanged,
  kNoMatch,
  kDoneBefore,
  kWouldRestore,
  kRestored,
  kNoBackup,
  kRefused,
  kFailed,
  // check, and refresh where it leaves a task alone
  kAlive,
  kMoved,
  kDead,
  kForbidden,
  kBusy,
  kError,
  kUnchecked,
  // refresh
  kNoPage,
  kWouldRefresh,
  kRefreshed,
  kNotFound,
  kAmbiguous,
};
inline constexpr std::size_t kStatusCount = 22;

// The fixed English word of --tsv output.
const char* TsvWordOf(Status status);
// The Chinese word of a human line (GBK).
const char* HumanWordOf(Status status);

// One line, CR LF included. `a` and `b` as the --tsv fields give them: the
// addresses, or the reason of a refused or failed file in `a`; for the
// network's statuses `a` is the stored address and `b` the size, the
// address that answered, a count or a fixed reason word, which the human
// line says in Chinese words.
std::string TsvLine(Status status, const std::string& path, const std::string& a,
                    const std::string& b);
std::string HumanLine(Status status, const std::string& path, const std::string& a,
                      const std::string& b);

// The Chinese words of a fixed reason word of the network's statuses
// ("timeout", "http-404", ...); a word it does not know as it is.
std::string HumanReasonOf(const std::string& word);

using StatusCounts = std::array<std::size_t, kStatusCount>;

// "共 N 个任务文件: " and then each of `shown` with its count.
std::string SummaryLine(const StatusCounts& counts, const Status* shown,
                        std::size_t size);

}  // namespace fenlodar::batch
