// A transport whose clock only moves when the fetcher waits: Wait() jumps
// to the next scripted answer, so a pause of 30 s costs a test nothing.
// Answers are scripted per address and attempt, each after a delay; every
// request started is recorded with its time, and the most requests in
// flight at once, in all and per host, are counted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "transport.h"

namespace fenlodar::net::testing {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Reply {
  Answer answer;
  Duration delay{};
  bool never = false;  // no answer at all, however long one waits
};

Reply Status(int status, Duration delay = Duration::zero());
Reply Fails(Failure failure, Duration delay = Duration::zero());
Reply RedirectTo(int status, const std::string& location);
Reply RetryAfter(int status, const std::string& retry_after);
Reply Never();

struct Started {
  Duration at;  // since the test began
  Request request;
  Duration timeout;  // the deadline it was given, from its start
};

// Thrown out of Wait when the fetcher would hang on a real clock, so that
// the test fails instead of hanging; the test reports it as an exception.
struct Hang : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeTransport : public Transport {
 public:
  // The replies to `url`'s requests, one per attempt; the last repeats.
  void Script(const std::string& url, std::vector<Reply> replies);
  // From `at` on, Interrupted() says yes (and Wait returns at `at`).
  void InterruptAt(Duration at) { interrupt_at_ = kStart + at; }

  TimePoint Now() override { return now_; }
  void Start(std::uint64_t id, const Request& request, TimePoint deadline) override;
  void Wait(TimePoint until,
            std::vector<std::pair<std::uint64_t, Answer>>& answers) override;
  bool Interrupted() override;

  Duration Elapsed() const { return now_ - kStart; }
  const std::vector<Started>& started() const { return started_; }
  // When `url` was asked, in order.
  std::vector<Duration> StartsOf(const std::string& url) const;
  int most_in_flight() const { return most_in_flight_; }
  int most_to_one_host() const;
  int most_to(const std::string& host_key) const;

 private:
  static constexpr TimePoint kStart = TimePoint{} + std::chrono::hours(1000);
  struct Live {
    std::string host;
    TimePoint deadline;
  };
  void Retire(std::uint64_t id);
  void RetirePastDeadlines();

  TimePoint now_ = kStart;
  std::optional<TimePoint> interrupt_at_;
  static constexpr int kMostSpins = 1000;
  int spins_ = 0;
  int waits_after_interruption_ = 0;
  std::map<std::string, std::vector<Reply>> script_;
  std::map<std::string, std::size_t> attempts_;
  std::multimap<TimePoint, std::pair<std::uint64_t, Answer>> coming_;
  std::vector<Started> started_;
  std::map<std::uint64_t, Live> live_;  // the transport's view: until answer or deadline
  std::map<std::string, int> per_host_;
  std::map<std::string, int> most_per_host_;
  int most_in_flight_ = 0;
};

}  // namespace fenlodar::net::testing
