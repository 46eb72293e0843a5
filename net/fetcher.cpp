/*
 * Runs HTTP probes and page fetches through a Transport, asking each distinct pair of kind and
 * address only once however many callers want it. Each Job waits in its host's ready map under the
 * order in which it was first asked. Hosts with room and no block stand in `startable`, so the
 * earliest-asked job that can go starts first, within the total and per-host limits. Answers pass
 * through Settle to Judge, which finishes the job, follows a redirect by enqueuing it again, or
 * pauses it for a retry; a 429 with Retry-After blocks the whole host. Results are queued and the
 * callbacks run only inside Run, which loops until no job is unfinished or the transport is
 * interrupted.
 */
#include "fetcher.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "answer_headers.h"
#include "url.h"

namespace fenlodar::net {
namespace {

// Ten hops are followed; an eleventh redirect ends the job as "too-many-redirects".
constexpr int kMaxRedirects = 10;
// Gives three tries per address: the first, then retries after 1 s and 2 s unless Retry-After sets
// the pause.
constexpr int kMaxRetries = 2;
// The longest Retry-After worth waiting for; a longer one makes the
// address busy at once.
constexpr Duration kLongestPause = std::chrono::seconds(30);

struct Job;

// One host and port: its requests in flight, the jobs ready to go to it
// in the order they were asked, and how long it asked to be left alone.
struct Host {
  int in_flight = 0;
  TimePoint blocked_until{};
  // Keyed by Job::order, so begin() is the job asked first.
  std::map<std::uint64_t, Job*> ready;
  // The key under which it stands in the startable set, when it does.
  std::optional<std::uint64_t> listed;
};

// One distinct (address, kind): every hop and try of it, and whoever
// waits for its result.
struct Job {
  // When it was first asked: its retries and hops keep its place in line.
  std::uint64_t order = 0;
  FetchKind kind = FetchKind::kProbe;
  std::string referer;
  std::string url;  // the address asked now
  // Set by every Enqueue, because a redirect can move the job to another host.
  Host* host = nullptr;
  int redirects = 0;
  bool only_permanent = true;  // every redirect so far was 301 or 308
  int retries = 0;             // of the address asked now
  // Callbacks of every Fetch of this key made before the job finished.
  std::vector<Fetcher::Done> waiting;
  bool finished = false;
  FetchResult result;
};

// Keeps the deadline so that Settle can erase the matching entry from `deadlines`.
struct InFlight {
  Job* job;
  TimePoint deadline;
};

// These statuses, like a timeout or a reset, are retried; all other statuses are final.
bool IsTransientStatus(int status) {
  return status == 408 || status == 429 || status == 500 || status == 502 ||
         status == 503 || status == 504;
}

// 300 and 304 are not followed, so they end as errors under "http-300" and "http-304".
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

std::string HttpWord(int status) { return "http-" + std::to_string(status); }

// kBadAnswer and kNone share the word "bad-answer".
const char* FailureWord(Failure failure) {
  switch (failure) {
    case Failure::kTimeout:
      return "timeout";
    case Failure::kHostNotFound:
      return "host-not-found";
    case Failure::kRefused:
      return "refused";
    case Failure::kReset:
      return "reset";
    case Failure::kTls:
      return "tls";
    case Failure::kBadAnswer:
    case Failure::kNone:
      break;
  }
  return "bad-answer";
}

}  // namespace

struct Fetcher::State {
  State(Transport& t, Limits l) : transport(t), limits(l) {
    // With no room at all nothing would ever start and Run would wait forever.
    limits.jobs = std::max(limits.jobs, 1);
    limits.per_host = std::max(limits.per_host, 1);
  }

  Transport& transport;
  Limits limits;
  // The key is "page " or "probe " plus the address, so one address fetched both ways makes two
  // jobs. Jobs are never removed, which keeps the result pointers in `to_call` valid while the
  // Fetcher lives.
  std::unordered_map<std::string, std::unique_ptr<Job>> jobs;  // by kind and url
  int unfinished = 0;
  std::uint64_t next_order = 0;
  std::uint64_t next_id = 1;
  // Elements of an unordered_map keep their address, so Host* stays valid.
  std::unordered_map<std::string, Host> hosts;
  // Hosts with a ready job and room for it, by the order of that job.
  std::set<std::pair<std::uint64_t, Host*>> startable;
  // A paused job is in no host's ready map until EndPauses enqueues it again.
  std::multimap<TimePoint, Job*> pausing;  // retries waiting out their pause
  // Block adds an entry each time it extends a host's block. An older entry only relists the host
  // early, and Relist still sees the host as blocked.
  std::multimap<TimePoint, Host*> unblocking;
  std::unordered_map<std::uint64_t, InFlight> in_flight;
  std::set<std::pair<TimePoint, std::uint64_t>> deadlines;
  // Callbacks are queued instead of being called from Finish, so none of them runs in the middle
  // of Settle, Enqueue or Fetch.
  std::deque<std::pair<Done, const FetchResult*>> to_call;

  // Must be called after every change to a host's ready jobs, its in-flight count or its block.
  // The old entry, keyed by the former head job, is erased first; the host is listed again only
  // with a ready job, a free slot and no block in force.
  void Relist(Host& host, TimePoint now) {
    if (host.listed) startable.erase({*host.listed, &host});
    host.listed.reset();
    if (!host.ready.empty() && host.in_flight < limits.per_host &&
        host.blocked_until <= now) {
      host.listed = host.ready.begin()->first;
      startable.insert({*host.listed, &host});
    }
  }

  void Finish(Job& job, Verdict verdict, std::string word, const Answer* answer) {
    job.finished = true;
    --unfinished;
    job.result.verdict = verdict;
    job.result.word = std::move(word);
    // final_url is the last address asked, after any redirects.
    job.result.final_url = job.url;
    if (answer != nullptr) {
      // A size comes only with a success backed by an answer; a job finished because its host was
      // blocked has none.
      if (verdict == Verdict::kAlive || verdict == Verdict::kMoved) {
        job.result.size =
            SizeOf(answer->status, answer->content_range, answer->content_length);
      }
      if (job.kind == FetchKind::kPage) {
        job.result.content_type = answer->content_type;
        job.result.body = answer->body;
      }
    }
    for (auto& done : job.waiting) to_call.emplace_back(std::move(done), &job.result);
    job.waiting.clear();
  }

  // A host that asked for a longer pause than is worth waiting for makes
  // every job bound for it busy without a request.
  bool BlockedForLong(const Host& host, TimePoint now) const {
    return host.blocked_until > now + kLongestPause;
  }

  void Enqueue(Job& job, TimePoint now) {
    Host& host = hosts[HostKeyOf(job.url)];
    job.host = &host;
    // A job whose host is blocked beyond kLongestPause ends busy as "http-429" without any
    // request. After a pause or a redirect it keeps its first order, so it goes ahead of jobs
    // asked later.
    if (BlockedForLong(host, now)) {
      Finish(job, Verdict::kBusy, HttpWord(429), nullptr);
      return;
    }
    host.ready.emplace(job.order, &job);
    Relist(host, now);
  }

  void StartWhatFits() {
    // Each round takes the host whose head job was asked earliest. Relist then moves that host to
    // its next job's key, or drops it when the per-host limit is reached.
    while (in_flight.size() < static_cast<std::size_t>(limits.jobs) &&
           !startable.empty()) {
      Host& host = *startable.begin()->second;
      Job& job = *host.ready.begin()->second;
      host.ready.erase(host.ready.begin());
      const std::uint64_t id = next_id++;
      const TimePoint now = transport.Now();
      const TimePoint deadline = now + limits.timeout;
      ++host.in_flight;
      in_flight.emplace(id, InFlight{&job, deadline});
      deadlines.insert({deadline, id});
      Relist(host, now);
      Request request;
      request.url = job.url;
      request.referer = job.referer;
      request.probe = job.kind == FetchKind::kProbe;
      request.max_body = job.kind == FetchKind::kPage ? kMaxPageBytes : 0;
      transport.Start(id, request, deadline);
    }
  }

  void Pause(Job& job, Duration pause, TimePoint now) {
    // Counts pauses, which Transient compares with kMaxRetries.
    ++job.retries;
    pausing.emplace(now + pause, &job);
  }

  void Block(Host& host, TimePoint until, TimePoint now) {
    // A block is only ever extended, never shortened.
    if (until <= host.blocked_until) return;
    host.blocked_until = until;
    unblocking.emplace(until, &host);
    // Ready jobs for the host end busy at once; jobs that reach the host later through a pause or
    // a redirect meet the same check in Enqueue.
    if (BlockedForLong(host, now)) {
      for (auto& [order, job] : host.ready) {
        Finish(*job, Verdict::kBusy, HttpWord(429), nullptr);
      }
      host.ready.clear();
    }
    Relist(host, now);
  }

  void Transient(Job& job, const Answer& answer, std::string word, TimePoint now) {
    std::optional<Duration> asked;
    // Retry-After is read only from a real answer, never from a timeout or a reset. A date in it
    // is compared with the wall clock, while the pause itself is counted on the transport's clock.
    if (answer.failure == Failure::kNone && !answer.retry_after.empty()) {
      asked = RetryAfterOf(answer.retry_after, std::chrono::system_clock::now());
    }
    // Only a 429 blocks the host; a 503 with Retry-After pauses just this job.
    if (answer.status == 429 && asked) Block(*job.host, now + *asked, now);
    const bool busy = answer.status == 429 || answer.status == 503;
    // Any transient status that asks for more than 30 s ends busy at once, even a 500.
    if (asked && *asked > kLongestPause) {
      Finish(job, Verdict::kBusy, std::move(word), &answer);
    } else if (job.retries == kMaxRetries) {
      // After the last retry, a 429 or 503 ends busy; a 408, another 5xx, a timeout or a reset
      // ends as an error with its word.
      Finish(job, busy ? Verdict::kBusy : Verdict::kError, std::move(word), &answer);
    } else {
      // retries 0 gives a 1 s pause and retries 1 gives 2 s. A Retry-After that parsed replaces
      // these, and a value of 0 retries on the next round.
      const Duration backoff = std::chrono::seconds(job.retries == 0 ? 1 : 2);
      Pause(job, asked ? *asked : backoff, now);
    }
  }

  void Redirect(Job& job, const Answer& answer, TimePoint now) {
    if (job.redirects == kMaxRedirects) {
      Finish(job, Verdict::kError, "too-many-redirects", &answer);
      return;
    }
    std::optional<std::string> next;
    // Location is resolved against the current address, so a relative one works; an empty or
    // unresolvable one ends the job as "bad-redirect".
    if (!answer.location.empty())
      next = ResolveHttpUrl(answer.location, job.url, Charset::kUtf8);
    if (!next) {
      Finish(job, Verdict::kError, "bad-redirect", &answer);
      return;
    }
    ++job.redirects;
    // A single 302, 303 or 307 anywhere makes the final success plain alive.
    job.only_permanent =
        job.only_permanent && (answer.status == 301 || answer.status == 308);
    job.url = std::move(*next);
    // Each new address gets its own three tries.
    job.retries = 0;
    Enqueue(job, now);
  }

  void Judge(Job& job, const Answer& answer, TimePoint now) {
    if (answer.failure != Failure::kNone) {
      // Timeouts and resets are retried; every other failure ends the job at once.
      if (answer.failure == Failure::kTimeout || answer.failure == Failure::kReset) {
        Transient(job, answer, FailureWord(answer.failure), now);
      } else {
        Finish(job, Verdict::kError, FailureWord(answer.failure), &answer);
      }
      return;
    }
    const int status = answer.status;
    if (status < 100 || status > 999) {
      Finish(job, Verdict::kError, FailureWord(Failure::kBadAnswer), &answer);
    } else if (status >= 200 && status <= 299) {
      // Moved needs at least one hop, all of them permanent. So 301 then 200 is moved, while 301,
      // 302, 200 is alive.
      const bool moved = job.redirects > 0 && job.only_permanent;
      Finish(job, moved ? Verdict::kMoved : Verdict::kAlive, "", &answer);
    } else if (IsRedirect(status)) {
      Redirect(job, answer, now);
    } else if (IsTransientStatus(status)) {
      Transient(job, answer, HttpWord(status), now);
    } else if (status == 404 || status == 410) {
      Finish(job, Verdict::kDead, HttpWord(status), &answer);
    } else if (status == 401 || status == 403) {
      Finish(job, Verdict::kForbidden, HttpWord(status), &answer);
    } else {
      // Every other status, 1xx and the 3xx not followed included, ends as an error under its
      // "http-" word.
      Finish(job, Verdict::kError, HttpWord(status), &answer);
    }
  }

  // Takes a request off the books; its job then goes on by `answer`.
  void Settle(std::uint64_t id, const Answer& answer, TimePoint now) {
    const auto it = in_flight.find(id);
    if (it == in_flight.end()) return;  // timed out before: dropped
    const InFlight request = it->second;
    Job& job = *request.job;
    deadlines.erase({request.deadline, id});
    in_flight.erase(it);
    --job.host->in_flight;
    // The slot is freed and the host relisted before judging, because Judge may enqueue the job
    // again on this host or another.
    Relist(*job.host, now);
    Judge(job, answer, now);
  }

  void ExpireDeadlines(TimePoint now) {
    while (!deadlines.empty() && deadlines.begin()->first <= now) {
      const std::uint64_t id = deadlines.begin()->second;
      // Settle then finds this pair already gone, and any real answer that arrives later for this
      // id is dropped there.
      deadlines.erase(deadlines.begin());
      Answer timeout;
      timeout.failure = Failure::kTimeout;
      Settle(id, timeout, now);
    }
  }

  void EndPauses(TimePoint now) {
    // Hosts whose block ended are relisted first; then jobs whose pause ended rejoin their host's
    // ready map.
    while (!unblocking.empty() && unblocking.begin()->first <= now) {
      Host& host = *unblocking.begin()->second;
      unblocking.erase(unblocking.begin());
      Relist(host, now);
    }
    while (!pausing.empty() && pausing.begin()->first <= now) {
      Job& job = *pausing.begin()->second;
      pausing.erase(pausing.begin());
      Enqueue(job, now);
    }
  }

  TimePoint NextEvent() const {
    // With nothing timed, the maximum lets Wait block until an answer comes.
    TimePoint next = TimePoint::max();
    if (!deadlines.empty()) next = std::min(next, deadlines.begin()->first);
    if (!pausing.empty()) next = std::min(next, pausing.begin()->first);
    if (!unblocking.empty()) next = std::min(next, unblocking.begin()->first);
    return next;
  }

  void CallBack() {
    while (!to_call.empty()) {
      // The callback is moved out before it is called, because it may call Fetch and append to
      // `to_call`; the loop then runs that one too.
      auto [done, result] = std::move(to_call.front());
      to_call.pop_front();
      done(*result);
    }
  }
};

Fetcher::Fetcher(Transport& transport, Limits limits)
    : state_(new State(transport, limits)) {}

Fetcher::~Fetcher() { delete state_; }

void Fetcher::Fetch(const std::string& url, const std::string& referer, FetchKind kind,
                    Done done) {
  State& s = *state_;
  std::string key = (kind == FetchKind::kPage ? "page " : "probe ") + url;
  std::unique_ptr<Job>& slot = s.jobs[std::move(key)];
  // A repeat Fetch of the same kind and address shares the first job, and the referer it passes is
  // not used.
  if (slot) {
    if (slot->finished) {
      // The job has already finished, so the callback is queued with the stored result and runs in
      // the next Run.
      s.to_call.emplace_back(std::move(done), &slot->result);
    } else {
      slot->waiting.push_back(std::move(done));
    }
    return;
  }
  slot = std::make_unique<Job>();
  slot->order = s.next_order++;
  slot->kind = kind;
  slot->referer = referer;
  slot->url = url;
  slot->waiting.push_back(std::move(done));
  ++s.unfinished;
  // Enqueue may finish the job at once as busy when its host is blocked for long.
  s.Enqueue(*slot, s.transport.Now());
}

bool Fetcher::Run() {
  State& s = *state_;
  std::vector<std::pair<std::uint64_t, Answer>> answers;
  for (;;) {
    // Callbacks run first, so any Fetch they make is enqueued before the finish test.
    s.CallBack();
    // On interruption, unfinished jobs and their callbacks are left as they are.
    if (s.transport.Interrupted()) return false;
    const TimePoint now = s.transport.Now();
    s.ExpireDeadlines(now);
    s.EndPauses(now);
    s.StartWhatFits();
    // Jobs finished during this round queued callbacks, so they are run before any wait.
    if (!s.to_call.empty()) continue;
    // Returns true only once every job is finished and every callback has run.
    if (s.unfinished == 0) return true;
    answers.clear();
    s.transport.Wait(s.NextEvent(), answers);
    // Answers are settled at the time after the wait, not the time before it.
    const TimePoint answered = s.transport.Now();
    for (const auto& [id, answer] : answers) s.Settle(id, answer, answered);
  }
}

}  // namespace fenlodar::net
