/*
 * Implements the scripted fake transport: Start records each request and queues its scripted
 * answer at now plus the reply's delay, and Wait moves the clock straight to the earliest of the
 * caller's limit, the next queued answer and the interrupt time, then hands back every answer due.
 * A request counts as live until it is answered or its deadline passes, and those live counts feed
 * the in-flight and per-host maxima.
 */
#include "fake_transport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "url.h"

namespace fenlodar::net::testing {

Reply Status(int status, Duration delay) {
  Reply reply;
  reply.answer.status = status;
  reply.delay = delay;
  return reply;
}

Reply Fails(Failure failure, Duration delay) {
  Reply reply;
  reply.answer.failure = failure;
  reply.delay = delay;
  return reply;
}

Reply RedirectTo(int status, const std::string& location) {
  Reply reply = Status(status);
  reply.answer.location = location;
  return reply;
}

Reply RetryAfter(int status, const std::string& retry_after) {
  Reply reply = Status(status);
  reply.answer.retry_after = retry_after;
  return reply;
}

Reply Never() {
  Reply reply;
  reply.never = true;
  return reply;
}

void FakeTransport::Script(const std::string& url, std::vector<Reply> replies) {
  script_[url] = std::move(replies);
}

void FakeTransport::Start(std::uint64_t id, const Request& request, TimePoint deadline) {
  // Deadlines are retired before counting, so a request that timed out no longer takes a place
  // when the next one starts.
  RetirePastDeadlines();
  started_.push_back({now_ - kStart, request, deadline - now_});
  const std::string host = HostKeyOf(request.url);
  live_[id] = {host, deadline};
  most_in_flight_ = std::max(most_in_flight_, static_cast<int>(live_.size()));
  const int to_host = ++per_host_[host];
  most_per_host_[host] = std::max(most_per_host_[host], to_host);

  const auto script = script_.find(request.url);
  if (script == script_.end() || script->second.empty()) {
    ADD_FAILURE() << "no answer scripted for " << request.url;
    // An unscripted address fails the test but still gets a bad answer at once, so the fetcher is
    // not left waiting for nothing.
    coming_.emplace(now_, std::make_pair(id, Fails(Failure::kBadAnswer).answer));
    return;
  }
  std::size_t& attempt = attempts_[request.url];
  // Attempts past the end of the script reuse its last reply: with {503, 200}, a third attempt
  // gets 200 again.
  const Reply& reply = script->second[std::min(attempt, script->second.size() - 1)];
  ++attempt;
  if (!reply.never) coming_.emplace(now_ + reply.delay, std::make_pair(id, reply.answer));
}

void FakeTransport::Wait(TimePoint until,
                         std::vector<std::pair<std::uint64_t, Answer>>& answers) {
  // A real transport returns at once once interrupted.
  if (Interrupted()) {
    // An interrupted fetcher must stop waiting; after kMostSpins further waits the test throws
    // Hang instead of looping.
    if (++waits_after_interruption_ > kMostSpins) {
      throw Hang("the fetcher waits on after the interruption");
    }
    return;
  }
  TimePoint next = until;
  if (!coming_.empty()) next = std::min(next, coming_.begin()->first);
  if (interrupt_at_) next = std::min(next, *interrupt_at_);
  if (next == TimePoint::max()) throw Hang("the fetcher waits for nothing");
  // Waiting again and again for a time already come, with nothing to
  // hand back, is a busy loop.
  const bool idle = next <= now_ && (coming_.empty() || coming_.begin()->first > now_);
  // Only consecutive idle waits count; any wait that moves the clock or has an answer due resets
  // the count.
  spins_ = idle ? spins_ + 1 : 0;
  if (spins_ > kMostSpins)
    throw Hang("the fetcher waits for a time already come, on and on");
  now_ = std::max(now_, next);
  // Due answers are handed back before deadlines are retired, so an answer arriving exactly at its
  // deadline counts; one arriving later is still handed back, and Retire then finds no live entry.
  while (!coming_.empty() && coming_.begin()->first <= now_) {
    auto answer = coming_.begin()->second;
    coming_.erase(coming_.begin());
    Retire(answer.first);
    answers.push_back(std::move(answer));
  }
  RetirePastDeadlines();
}

bool FakeTransport::Interrupted() { return interrupt_at_ && now_ >= *interrupt_at_; }

void FakeTransport::Retire(std::uint64_t id) {
  const auto it = live_.find(id);
  // Already retired at its deadline: the host count was lowered then and must not be lowered
  // twice.
  if (it == live_.end()) return;
  --per_host_[it->second.host];
  live_.erase(it);
}

// The transport gives up on a request at its deadline, as the real one
// does; an answer scripted later still comes, late.
void FakeTransport::RetirePastDeadlines() {
  for (auto it = live_.begin(); it != live_.end();) {
    if (it->second.deadline <= now_) {
      --per_host_[it->second.host];
      it = live_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<Duration> FakeTransport::StartsOf(const std::string& url) const {
  std::vector<Duration> times;
  for (const auto& start : started_) {
    if (start.request.url == url) times.push_back(start.at);
  }
  return times;
}

int FakeTransport::most_to_one_host() const {
  int most = 0;
  for (const auto& [host, count] : most_per_host_) most = std::max(most, count);
  return most;
}

// Keys are as HostKeyOf gives them, with the port; a host never asked gives 0.
int FakeTransport::most_to(const std::string& host_key) const {
  const auto it = most_per_host_.find(host_key);
  return it == most_per_host_.end() ? 0 : it->second;
}

}  // namespace fenlodar::net::testing
