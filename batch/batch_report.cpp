#include "batch_report.h"

#include "texts.h"

namespace fenlodar::batch {

namespace {

const std::string kEndOfLine = "\r\n";

std::string Shown(const std::string& value) {
  return value.empty() ? std::string(texts::kBatchEmptyValue) : value;
}

}  // namespace

const char* TsvWordOf(Status status) {
  switch (status) {
    case Status::kTask:
      return "task";
    case Status::kWouldChange:
      return "would-change";
    case Status::kChanged:
      return "changed";
    case Status::kNoMatch:
      return "no-match";
    case Status::kDoneBefore:
      return "done-before";
    case Status::kWouldRestore:
      return "would-restore";
    case Status::kRestored:
      return "restored";
    case Status::kNoBackup:
      return "no-backup";
    case Status::kRefused:
      return "refused";
    case Status::kFailed:
      return "failed";
  }
  return "failed";
}

const char* HumanWordOf(Status status) {
  switch (status) {
    case Status::kTask:
      return texts::kBatchStatusTask;
    case Status::kWouldChange:
      return texts::kBatchStatusWouldChange;
    case Status::kChanged:
      return texts::kBatchStatusChanged;
    case Status::kNoMatch:
      return texts::kBatchStatusNoMatch;
    case Status::kDoneBefore:
      return texts::kBatchStatusDoneBefore;
    case Status::kWouldRestore:
      return texts::kBatchStatusWouldRestore;
    case Status::kRestored:
      return texts::kBatchStatusRestored;
    case Status::kNoBackup:
      return texts::kBatchStatusNoBackup;
    case Status::kRefused:
      return texts::kBatchStatusRefused;
    case Status::kFailed:
      return texts::kBatchStatusFailed;
  }
  return texts::kBatchStatusFailed;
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

std::string SummaryLine(const StatusCounts& counts, const Status* shown, std::size_t size) {
  std::size_t total = 0;
  for (const std::size_t count : counts) total += count;
  std::string line = texts::kBatchSummaryBefore + std::to_string(total) + texts::kBatchSummaryAfter;
  for (std::size_t i = 0; i < size; ++i) {
    if (i > 0) line += ", ";
    line += std::string(HumanWordOf(shown[i])) + ' ' +
            std::to_string(counts[static_cast<std::size_t>(shown[i])]);
  }
  return line + kEndOfLine;
}

}  // namespace fenlodar::batch
