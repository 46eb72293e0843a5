#include "batch_report.h"

#include "texts.h"

namespace fenlodar::batch {

namespace {

const std::string kEndOfLine = "\r\n";

std::string Shown(const std::string& value) {
  return value.empty() ? std::string(texts::kBatchEmptyValue) : value;
}

}  // namespace

// The two words of each status, in the order of the Status enumeration.
struct StatusWords {
  const char* tsv;
  const char* human;
};
constexpr StatusWords kWords[kStatusCount] = {
    {"task", texts::kBatchStatusTask},
    {"would-change", texts::kBatchStatusWouldChange},
    {"changed", texts::kBatchStatusChanged},
    {"no-match", texts::kBatchStatusNoMatch},
    {"done-before", texts::kBatchStatusDoneBefore},
    {"would-restore", texts::kBatchStatusWouldRestore},
    {"restored", texts::kBatchStatusRestored},
    {"no-backup", texts::kBatchStatusNoBackup},
    {"refused", texts::kBatchStatusRefused},
    {"failed", texts::kBatchStatusFailed},
};

const char* TsvWordOf(Status status) {
  return kWords[static_cast<std::size_t>(status)].tsv;
}

const char* HumanWordOf(Status status) {
  return kWords[static_cast<std::size_t>(status)].human;
}

std::string TsvLine(Status status, const std::string& path, const std::string& a,
                    const std::string& b) {
  return std::string(TsvWordOf(status)) + '\t' + path + '\t' + a + '\t' + b + kEndOfLine;
}

std::string HumanLine(Status status, const std::string& path, const std::string& a,
                      const std::string& b) {
  std::string detail;
  switch (status) {
    case Status::kTask:
      detail = std::string(texts::kCaptionOriginalAddress) + ' ' + Shown(a) + "  " +
               texts::kCaptionReferrer + ' ' + Shown(b);
      break;
    case Status::kWouldChange:
    case Status::kChanged:
      detail = Shown(a) + " -> " + Shown(b);
      break;
    case Status::kNoMatch:
    case Status::kDoneBefore:
    case Status::kWouldRestore:
    case Status::kRestored:
      detail = std::string(texts::kCaptionOriginalAddress) + ' ' + Shown(a);
      break;
    case Status::kRefused:
    case Status::kFailed:
      detail = a;
      break;
    case Status::kNoBackup:
      break;
  }
  std::string line = std::string(HumanWordOf(status)) + "  " + path;
  if (!detail.empty()) line += "  " + detail;
  return line + kEndOfLine;
}

std::string SummaryLine(const StatusCounts& counts, const Status* shown,
                        std::size_t size) {
  std::size_t total = 0;
  for (const std::size_t count : counts) total += count;
  std::string line =
      texts::kBatchSummaryBefore + std::to_string(total) + texts::kBatchSummaryAfter;
  for (std::size_t i = 0; i < size; ++i) {
    if (i > 0) line += ", ";
    line += std::string(HumanWordOf(shown[i])) + ' ' +
            std::to_string(counts[static_cast<std::size_t>(shown[i])]);
  }
  return line + kEndOfLine;
}

}  // namespace fenlodar::batch
