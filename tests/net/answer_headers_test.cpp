/*
 * Checks two header readers against tables of cases: SizeOf, which takes a resource's full size
 * from a status, a Content-Range and a Content-Length, and RetryAfterOf, which turns a Retry-After
 * value into a pause counted from a given now. Each row runs under a trace that names its inputs,
 * so a failing row can be found in the output.
 */
#include "answer_headers.h"

#include <gtest/gtest.h>

namespace fenlodar::net {
namespace {

TEST(SizeOf, FromTheRangeTotalOrTheLengthOfAWholeAnswer) {
  // In these rows, 206 and 416 take the size from the total after the slash of Content-Range, with
  // "bytes" matched in any case and outer spaces trimmed, and a whole 200 answer takes
  // Content-Length instead. The range must be well formed, with the first byte not above the last,
  // and the total must fit 64 bits: 18446744073709551615 passes and one more yields nothing.
  const struct {
    int status;
    const char* content_range;
    const char* content_length;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {206, "bytes 0-0/12345", "1", 12345},
      {206, "Bytes 0-0/12345", "", 12345},
      {206, " bytes 0-0/12345 ", "", 12345},
      {416, "bytes */12345", "", 12345},
      {206, "bytes 0-0/18446744073709551615", "", 18446744073709551615u},
      {200, "", "500", 500},
      {200, "", " 500 ", 500},
      {200, "", "0", 0},
      // A partial answer's length is the part's.
      {206, "", "1", std::nullopt},
      {206, "bytes 0-0/*", "1", std::nullopt},
      // Malformed ranges and lengths say nothing.
      {206, "bytes 0-0/", "", std::nullopt},
      {206, "bytes 0-0/12x", "", std::nullopt},
      {206, "bytes 5-1/100", "", std::nullopt},
      {206, "bytes 0-0", "", std::nullopt},
      {206, "items 0-0/100", "", std::nullopt},
      {206, "bytes 0-0/18446744073709551616", "", std::nullopt},
      {200, "", "-1", std::nullopt},
      {200, "", "12, 12", std::nullopt},
      {200, "", "0x10", std::nullopt},
      {200, "", "", std::nullopt},
      // A whole answer with an unreadable range still has its length.
      {200, "bytes x", "500", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status << " [" << c.content_range << "] ["
                                      << c.content_length << "]");
    EXPECT_EQ(SizeOf(c.status, c.content_range, c.content_length), c.size);
  }
}

TEST(RetryAfterOf, SecondsOrAnHttpDate) {
  // Sun, 06 Nov 1994 08:49:37 GMT
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(784111777));
  // A bare number is read as seconds and a date as the time left until it, in the three HTTP date
  // forms; a date already passed gives zero. An overlong digit string is expected to give 366
  // days, while the 2004 dates give their full distance from now, 288803423 seconds.
  const struct {
    const char* value;
    std::optional<int> seconds;
  } cases[] = {
      {"0", 0},
      {"5", 5},
      {" 120 ", 120},
      {"99999999999999999999999", 366 * 24 * 3600},  // too long either way
      {"Sun, 06 Nov 1994 08:50:07 GMT", 30},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 0},
      {"Sat, 05 Nov 1994 08:49:37 GMT", 0},  // passed: no pause
      {"Mon, 07 Nov 1994 08:49:37 GMT", 24 * 3600},
      {"Sunday, 06-Nov-94 08:50:07 GMT", 30},
      {"Thursday, 01-Jan-04 00:00:00 GMT", 288803423},  // two digits: 2004
      {"Sun Nov  6 08:50:07 1994", 30},
      {"Thu, 01 Jan 2004 00:00:00 GMT", 288803423},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"5.5", std::nullopt},
      {"soon", std::nullopt},
      {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},  // no such day
      {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto pause = RetryAfterOf(c.value, now);
    // ASSERT stops a row with a mismatched presence before the optional is dereferenced.
    ASSERT_EQ(pause.has_value(), c.seconds.has_value());
    if (pause) {
      EXPECT_EQ(pause->count(), *c.seconds);
    }
  }
}

}  // namespace
}  // namespace fenlodar::net
