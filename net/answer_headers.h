// What the fetcher reads from an answer's headers: the size of the file
// and how long the server asked to be left alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fenlodar::net {

// The file's size: the total of `Content-Range` ("bytes 0-0/12345"), or,
// for a 200, `Content-Length`. Nothing when the server does not say or
// says it in a form that does not parse.
std::optional<std::uint64_t> SizeOf(int status, std::string_view content_range,
                                    std::string_view content_length);

// A `Retry-After` value, delta seconds or an HTTP date, as a pause from
// `now` (a date in the past is no pause). Nothing when it does not parse.
// The date is compared with the wall clock, so `now` is the caller's.
std::optional<std::chrono::seconds> RetryAfterOf(
    std::string_view value, std::chrono::system_clock::time_point now);

}  // namespace fenlodar::net
