/*
 * Reads two response headers into values the fetcher uses: a file size from Content-Range or
 * Content-Length, and a pause from Retry-After given as delta seconds or as one of three HTTP date
 * forms. Small ASCII helpers trim text, test for digits and compare without case. Every number
 * goes through NumberOf, so any non-digit or any overflow makes the whole value absent. A date is
 * split into tokens, and the token count picks its form; it is then checked and built as a UTC
 * calendar day plus seconds.
 */
#include "answer_headers.h"

#include <array>
#include <string>
#include <vector>

namespace fenlodar::net {
namespace {

// Strips only spaces and tabs, at both ends; text made only of those becomes empty.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  // Empty text is no number, so an empty header value parses to nothing.
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Decimal digits only; nothing on overflow.
std::optional<std::uint64_t> NumberOf(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying. With value 1844674407370955161, a last digit of 5 still fits and
    // gives UINT64_MAX, but a 6 gives nothing.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Folds ASCII letters only; strings of different lengths never match.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "bytes 0-0/12345" or "bytes */12345": the total; "*" as the total or
// anything malformed gives nothing.
std::optional<std::uint64_t> TotalOfContentRange(std::string_view value) {
  value = Trimmed(value);
  constexpr std::string_view kUnit = "bytes";
  // The unit must be followed by exactly one space, so "bytes" alone or "bytes=0-0/5" gives
  // nothing.
  if (value.size() <= kUnit.size() ||
      !EqualsNoCase(value.substr(0, kUnit.size()), kUnit) || value[kUnit.size()] != ' ') {
    return std::nullopt;
  }
  value = Trimmed(value.substr(kUnit.size()));
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view range = value.substr(0, slash);
  // A range must be two numbers with the last not below the first; "*", an unsatisfied range,
  // skips this check. Spaces around the dash or the slash make a part non-numeric, and so give
  // nothing.
  if (range != "*") {
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto first = NumberOf(range.substr(0, dash));
    const auto last = NumberOf(range.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
  }
  // "bytes 0-0/12345" gives 12345; a total of "*" is no number and gives nothing.
  return NumberOf(value.substr(slash + 1));
}

std::vector<std::string_view> DateTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // Spaces, commas and dashes all separate, and empty runs are dropped. So "Sun, 06 Nov 1994
    // 08:49:37 GMT" gives six tokens, and the padded "Nov  6" gives "Nov" and "6". The colon is no
    // separator, so the time stays one token.
    if (i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '-') {
      if (i > start) tokens.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return tokens;
}

int MonthOf(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    // Gives 1 for "jan" up to 12 for "dec", in any case; anything else gives 0, which callers
    // treat as no month.
    if (EqualsNoCase(name, kMonths[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool AllLetters(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// "08:49:37" as seconds since midnight.
std::optional<int> TimeOfDay(std::string_view text) {
  // Accepts only the fixed "HH:MM:SS" shape. A second of 60 is allowed, so "23:59:60" gives 86400
  // and lands on the next midnight.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto h = NumberOf(text.substr(0, 2));
  const auto m = NumberOf(text.substr(3, 2));
  const auto s = NumberOf(text.substr(6, 2));
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
  // "08:49:37" gives 8*3600 + 49*60 + 37 = 31777.
  return static_cast<int>(*h * 3600 + *m * 60 + *s);
}

// The three forms HTTP allows: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994".
std::optional<std::chrono::system_clock::time_point> HttpDateOf(std::string_view text) {
  const auto tokens = DateTokens(text);
  // The first token is the weekday, checked only for being letters, not against day names.
  if (tokens.empty() || !AllLetters(tokens[0])) return std::nullopt;
  std::string_view day, month, year, time;
  // Five tokens with a month second are the third form, which carries no "GMT". Six tokens ending
  // in "GMT" are the first two forms, which share one order once dashes split. Any other count
  // gives nothing.
  if (tokens.size() == 5 && MonthOf(tokens[1]) != 0) {
    month = tokens[1], day = tokens[2], time = tokens[3], year = tokens[4];
  } else if (tokens.size() == 6 && EqualsNoCase(tokens[5], "GMT")) {
    day = tokens[1], month = tokens[2], year = tokens[3], time = tokens[4];
  } else {
    return std::nullopt;
  }
  const int month_number = MonthOf(month);
  const auto seconds = TimeOfDay(time);
  if (month_number == 0 || day.size() > 2 || (year.size() != 2 && year.size() != 4) ||
      !AllDigits(day) || !AllDigits(year) || !seconds) {
    return std::nullopt;
  }
  // stoi cannot fail here, because day and year are already checked to be one to four digits.
  const unsigned day_number = static_cast<unsigned>(std::stoi(std::string(day)));
  int year_number = std::stoi(std::string(year));
  // Two-digit years below 70 mean 20xx and the rest mean 19xx: "94" is 1994 and "05" is 2005.
  if (year.size() == 2) year_number += year_number < 70 ? 2000 : 1900;
  const std::chrono::year_month_day date{std::chrono::year(year_number),
                                         std::chrono::month(month_number),
                                         std::chrono::day(day_number)};
  // Rejects days the month lacks, such as 31 Apr or a day of "00".
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::seconds(*seconds);
}

}  // namespace

std::optional<std::uint64_t> SizeOf(int status, std::string_view content_range,
                                    std::string_view content_length) {
  // A Content-Range total that parses wins whatever the status. A blank one is skipped, and a
  // malformed one falls back to Content-Length.
  if (!Trimmed(content_range).empty()) {
    if (auto total = TotalOfContentRange(content_range)) return total;
  }
  // A partial answer's length is that of the part, not of the file.
  if (status != 200) return std::nullopt;
  // Content-Length is trimmed and then must be all digits.
  return NumberOf(Trimmed(content_length));
}

std::optional<std::chrono::seconds> RetryAfterOf(
    std::string_view value, std::chrono::system_clock::time_point now) {
  value = Trimmed(value);
  // A plain number is delta seconds; anything else is tried as a date.
  if (AllDigits(value)) {
    // Anything longer than a year is as good as a year: too long to wait.
    constexpr std::uint64_t kYear = 366ull * 24 * 3600;
    const auto seconds = NumberOf(value);
    // A number too large for 64 bits also becomes a year, which is 31622400 seconds.
    return std::chrono::seconds(seconds && *seconds < kYear ? *seconds : kYear);
  }
  const auto date = HttpDateOf(value);
  // Empty or unparsable text gives nothing.
  if (!date) return std::nullopt;
  if (*date <= now) return std::chrono::seconds(0);
  // Rounded up, so that the pause never ends before the date.
  return std::chrono::ceil<std::chrono::seconds>(*date - now);
}

}  // namespace fenlodar::net
