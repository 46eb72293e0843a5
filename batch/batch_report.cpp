/*
 * Turns one task file's outcome into a line of the console program's output, either in fixed
 * tab-separated words or in Chinese words, and counts outcomes into a summary line. Both kinds of
 * line look up the status in one table indexed by the Status value. The human line also builds a
 * detail from `a` and `b` that depends on the status, and puts the network's reason words into
 * words through a second table.
 */
#include "batch_report.h"

#include "texts.h"

namespace fenlodar::batch {

namespace {

const std::string kEndOfLine = "\r\n";

// An empty field is shown as a fixed text, so the reader sees that a value is missing rather than
// two blanks run together.
std::string Shown(const std::string& value) {
  return value.empty() ? std::string(texts::kBatchEmptyValue) : value;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "原下载地址 A  " before what the network found.
std::string AddressThen(const std::string& a, const std::string& what) {
  return std::string(texts::kCaptionOriginalAddress) + ' ' + Shown(a) + "  " + what;
}

// An alive task's b: its size, empty when unknown; or, where refresh
// leaves a moved task alone, the address that answered.
std::string AliveDetail(const std::string& b) {
  // The three cases are told apart by the text alone: "" gives the unknown-size words, "2048" is
  // all digits and is shown as a size, and any other text, such as an address, gets the moved-to
  // words before it.
  if (b.empty()) return texts::kBatchSizeUnknown;
  if (IsNumber(b)) return texts::kBatchSizeBefore + b + texts::kBatchSizeAfter;
  return texts::kBatchMovedTo + b;
}

std::string UncheckedDetail(const std::string& a, const std::string& scheme) {
  // With no stored address there is no scheme to speak of, so the line carries only the caption
  // and the empty-value text.
  if (a.empty()) return std::string(texts::kCaptionOriginalAddress) + ' ' + Shown(a);
  return AddressThen(a, texts::kBatchUncheckedScheme + Shown(scheme));
}

std::string NotFoundDetail(const std::string& count) {
  // Only the exact text "0" means no candidate; any other count is shown between the candidates
  // text and kBatchCandidatesDeadAfter.
  if (count == "0") return texts::kBatchNoCandidate;
  return texts::kBatchCandidatesBefore + count + texts::kBatchCandidatesDeadAfter;
}

}  // namespace

// The two words of each status, in the order of the Status enumeration.
struct StatusWords {
  const char* tsv;
  const char* human;
};
// Indexed by the Status value cast to a number, so entry n must describe the enumeration's nth
// value. A status added to the enumeration needs a row at the same position here.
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
    {"alive", texts::kBatchStatusAlive},
    {"moved", texts::kBatchStatusMoved},
    {"dead", texts::kBatchStatusDead},
    {"forbidden", texts::kBatchStatusForbidden},
    {"busy", texts::kBatchStatusBusy},
    {"error", texts::kBatchStatusError},
    {"unchecked", texts::kBatchStatusUnchecked},
    {"no-page", texts::kBatchStatusNoPage},
    {"would-refresh", texts::kBatchStatusWouldRefresh},
    {"refreshed", texts::kBatchStatusRefreshed},
    {"not-found", texts::kBatchStatusNotFound},
    {"ambiguous", texts::kBatchStatusAmbiguous},
};

// The reason words of the network's statuses and what a human line says.
struct ReasonWords {
  const char* word;
  const char* human;
};
constexpr ReasonWords kReasons[] = {
    {"timeout", texts::kBatchReasonTimeout},
    {"host-not-found", texts::kBatchReasonHostNotFound},
    {"refused", texts::kBatchReasonRefused},
    {"reset", texts::kBatchReasonReset},
    {"tls", texts::kBatchReasonTls},
    {"too-many-redirects", texts::kBatchReasonTooManyRedirects},
    {"bad-redirect", texts::kBatchReasonBadRedirect},
    {"bad-answer", texts::kBatchReasonBadAnswer},
};

std::string HumanReasonOf(const std::string& word) {
  const std::string http = "http-";
  // Any "http-" followed by digits becomes the HTTP words plus the number, so "http-404" gives
  // those words then "404". "http-" alone or "http-4x" is not a number, so it goes on to the table
  // and then comes back as the word itself.
  if (word.compare(0, http.size(), http) == 0 && IsNumber(word.substr(http.size())))
    return texts::kBatchReasonHttp + word.substr(http.size());
  for (const ReasonWords& reason : kReasons)
    if (word == reason.word) return reason.human;
  return word;
}

const char* TsvWordOf(Status status) {
  return kWords[static_cast<std::size_t>(status)].tsv;
}

const char* HumanWordOf(Status status) {
  return kWords[static_cast<std::size_t>(status)].human;
}

std::string TsvLine(Status status, const std::string& path, const std::string& a,
                    const std::string& b) {
  // Four fields joined by tabs, with no quoting: status word, path, a and b. An empty a or b
  // leaves two tabs side by side, so the columns stay in place.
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
    case Status::kWouldRefresh:
    case Status::kRefreshed:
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
      // The reason is shown as it came, not through Shown, so an empty reason adds no detail at
      // all.
      detail = a;
      break;
    case Status::kNoBackup:
      break;
    case Status::kAlive:
      detail = AddressThen(a, AliveDetail(b));
      break;
    case Status::kMoved:
      detail = AddressThen(a, texts::kBatchMovedTo + Shown(b));
      break;
    case Status::kDead:
    case Status::kForbidden:
    case Status::kBusy:
    case Status::kError:
      detail = AddressThen(a, HumanReasonOf(b));
      break;
    case Status::kUnchecked:
      detail = UncheckedDetail(a, b);
      break;
    case Status::kNoPage:
      detail = AddressThen(a, b.empty() ? std::string(texts::kBatchNoPageNone)
                                        : texts::kBatchNoPageBefore + HumanReasonOf(b));
      break;
    case Status::kNotFound:
      detail = AddressThen(a, NotFoundDetail(b));
      break;
    case Status::kAmbiguous:
      detail = AddressThen(
          a, texts::kBatchCandidatesBefore + b + texts::kBatchCandidatesAmbiguousAfter);
      break;
  }
  std::string line = std::string(HumanWordOf(status)) + "  " + path;
  // A status with no detail, such as kNoBackup, ends right after the path, with no trailing
  // blanks.
  if (!detail.empty()) line += "  " + detail;
  return line + kEndOfLine;
}

std::string SummaryLine(const StatusCounts& counts, const Status* shown,
                        std::size_t size) {
  std::size_t total = 0;
  // The total sums every status, not only the shown ones: changed 3, no-match 2 and nothing else
  // give a total of 5.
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
