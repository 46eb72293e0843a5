// One HTTP request at a time, as the fetcher sees the network: it starts a
// request and later collects its answer. The real transport (WinHTTP on
// Windows) and the tests' fake both sit behind this, and so does the
// clock, so that a test's backoff of 30 s costs it nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fenlodar::net {

using TimePoint = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// Why a request got no HTTP answer. Each has a fixed word in the reports.
enum class Failure {
  kNone,          // an answer came: see its status
  kTimeout,       // the deadline passed, whatever the phase
  kHostNotFound,  // the name did not resolve
  kRefused,       // nothing listens there
  kReset,         // the connection was reset or closed before an answer
  kTls,           // the secure channel failed: an untrusted certificate too
  kBadAnswer,     // no valid HTTP answer (garbage status line, bad headers)
};

struct Request {
  std::string url;      // absolute http or https address, visible ASCII only
  std::string referer;  // sent as Referer when not empty
  // A probe asks `Range: bytes=0-0` and reads the headers only; a page
  // read keeps up to `max_body` bytes of the body and drops the rest.
  bool probe = true;
  std::size_t max_body = 0;
};

struct Answer {
  Failure failure = Failure::kNone;
  int status = 0;  // the HTTP status when failure is kNone
  // Header values as the server sent them; empty when absent.
  std::string location;
  std::string content_range;
  std::string content_length;
  std::string content_type;
  std::string retry_after;
  std::string body;  // page reads only, at most max_body bytes
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual TimePoint Now() = 0;
  // Starts one request. Its answer comes back from Wait under `id`, at most
  // once. The transport should give up by itself at `deadline`, but the
  // fetcher does not rely on it: a request not answered by then counts as
  // timed out, and an answer that comes later is dropped.
  virtual void Start(std::uint64_t id, const Request& request, TimePoint deadline) = 0;
  // Waits until at least one answer is in, `until` passes, or the run is
  // interrupted, and appends what answers are in.
  virtual void Wait(TimePoint until,
                    std::vector<std::pair<std::uint64_t, Answer>>& answers) = 0;
  // True once the user asked the run to stop (Ctrl+C).
  virtual bool Interrupted() = 0;
};

}  // namespace fenlodar::net
