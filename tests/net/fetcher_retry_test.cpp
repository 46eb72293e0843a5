// Transient failures tried again, Retry-After, hosts that said "too many
// requests", and the deadline of each request.
#include <gtest/gtest.h>

#include "fake_transport.h"
#include "fetch_outcomes.h"
#include "fetcher.h"

namespace fenlodar::net::testing {
namespace {

const std::string kUrl = "http://h.test/f.zip";

// Builds expected start times in whole seconds, so Seconds({0, 1, 3}) matches requests started at
// 0 s, 1 s and 3 s.
std::vector<Duration> Seconds(std::initializer_list<int> values) {
  std::vector<Duration> times;
  for (int value : values) times.push_back(seconds(value));
  return times;
}

// A reply that ends the fetch, with the verdict and word it must end with.
struct FinalCase {
  const char* name;
  Reply reply;
  Verdict verdict;
  const char* word;
};

// Traced with each answer taking 0.5 s: the first comes at 0.5 s and the retry starts 1 s later,
// at 1.5 s; its answer at 2 s is followed by a 2 s pause, so the last try starts at 4 s and ends
// the fetch at 4.5 s. 429 and 503 end busy, the rest end in error.
TEST(FetcherRetries, TransientFailuresTriedTwiceAfterOneThenTwoSeconds) {
  const FinalCase cases[] = {
      {"reset", Fails(Failure::kReset), Verdict::kError, "reset"},
      {"408", Status(408), Verdict::kError, "http-408"},
      {"429", Status(429), Verdict::kBusy, "http-429"},
      {"500", Status(500), Verdict::kError, "http-500"},
      {"502", Status(502), Verdict::kError, "http-502"},
      {"503", Status(503), Verdict::kBusy, "http-503"},
      {"504", Status(504), Verdict::kError, "http-504"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport transport;
    // Each answer takes half a second: the pauses count from the answer.
    Reply reply = c.reply;
    reply.delay = milliseconds(500);
    transport.Script(kUrl, {reply});
    const auto outcome = FetchAll(transport, LimitsOf(16, 4), {kUrl})[0];
    EXPECT_EQ(transport.StartsOf(kUrl),
              (std::vector<Duration>{seconds(0), milliseconds(1500), seconds(4)}));
    EXPECT_EQ(outcome.result.verdict, c.verdict);
    EXPECT_EQ(outcome.result.word, c.word);
    EXPECT_EQ(outcome.at, milliseconds(4500));
  }
}

TEST(FetcherRetries, ATransientFailureThenAnAnswer) {
  FakeTransport transport;
  // Replies are used in attempt order, so the 503 and the reset are retried after 1 s and then 2
  // s, and the third try gets 200.
  transport.Script(kUrl, {Status(503), Fails(Failure::kReset), Status(200)});
  const auto outcome = FetchAll(transport, LimitsOf(16, 4), {kUrl})[0];
  EXPECT_EQ(transport.StartsOf(kUrl), Seconds({0, 1, 3}));
  EXPECT_EQ(outcome.result.verdict, Verdict::kAlive);
}

TEST(FetcherRetries, NothingElseIsTriedAgain) {
  Reply zero = Status(0);
  const FinalCase cases[] = {
      {"refused", Fails(Failure::kRefused), Verdict::kError, "refused"},
      {"host not found", Fails(Failure::kHostNotFound), Verdict::kError,
       "host-not-found"},
      {"tls", Fails(Failure::kTls), Verdict::kError, "tls"},
      {"bad answer", Fails(Failure::kBadAnswer), Verdict::kError, "bad-answer"},
      {"no status", zero, Verdict::kError, "bad-answer"},
      {"404", Status(404), Verdict::kDead, "http-404"},
      {"410", Status(410), Verdict::kDead, "http-410"},
      {"401", Status(401), Verdict::kForbidden, "http-401"},
      {"403", Status(403), Verdict::kForbidden, "http-403"},
      {"400", Status(400), Verdict::kError, "http-400"},
      {"416", Status(416), Verdict::kError, "http-416"},
      {"501", Status(501), Verdict::kError, "http-501"},
      {"505", Status(505), Verdict::kError, "http-505"},
      {"300 is no redirect to follow", RedirectTo(300, "/x"), Verdict::kError,
       "http-300"},
      {"304", Status(304), Verdict::kError, "http-304"},
      {"404 with Retry-After", RetryAfter(404, "1"), Verdict::kDead, "http-404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport transport;
    // The 200 scripted second would turn up if anything were retried, so a single start at 0 s
    // shows none of these is. Status 0 counts as a bad answer, 300 is not followed as a redirect,
    // and Retry-After on a 404 is ignored.
    transport.Script(kUrl, {c.reply, Status(200)});
    const auto outcome = FetchAll(transport, LimitsOf(16, 4), {kUrl})[0];
    EXPECT_EQ(transport.StartsOf(kUrl), Seconds({0}));
    EXPECT_EQ(outcome.result.verdict, c.verdict);
    EXPECT_EQ(outcome.result.word, c.word);
    EXPECT_EQ(outcome.result.final_url, kUrl);
  }
}

struct RetryAfterCase {
  const char* name;
  int status;
  const char* retry_after;
  std::vector<Duration> starts;
  Verdict verdict;
  const char* word;
};

TEST(FetcherRetries, RetryAfterIsHonouredUpToThirtySeconds) {
  // A Retry-After of up to 30 s, as a number or a date, replaces the usual first pause; more than
  // 30 s ends the fetch busy with no retry. Zero and a passed date retry at once, an unreadable
  // value falls back to the usual 1 s, and a 500 honours it too.
  const RetryAfterCase cases[] = {
      {"5 s", 503, "5", Seconds({0, 5}), Verdict::kAlive, ""},
      {"30 s, the longest waited for", 503, "30", Seconds({0, 30}), Verdict::kAlive, ""},
      {"31 s: busy at once", 503, "31", Seconds({0}), Verdict::kBusy, "http-503"},
      {"an hour: busy at once", 429, "3600", Seconds({0}), Verdict::kBusy, "http-429"},
      {"no pause", 503, "0", Seconds({0, 0}), Verdict::kAlive, ""},
      {"honoured for a 500 too", 500, "7", Seconds({0, 7}), Verdict::kAlive, ""},
      {"a date passed", 503, "Sun, 06 Nov 1994 08:49:37 GMT", Seconds({0, 0}),
       Verdict::kAlive, ""},
      {"a date far ahead: busy at once", 503, "Fri, 01 Jan 2100 00:00:00 GMT",
       Seconds({0}), Verdict::kBusy, "http-503"},
      {"unreadable: the usual pause", 503, "soon", Seconds({0, 1}), Verdict::kAlive, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport transport;
    transport.Script(kUrl, {RetryAfter(c.status, c.retry_after), Status(200)});
    const auto outcome = FetchAll(transport, LimitsOf(16, 4), {kUrl})[0];
    EXPECT_EQ(transport.StartsOf(kUrl), c.starts);
    EXPECT_EQ(outcome.result.verdict, c.verdict);
    EXPECT_EQ(outcome.result.word, c.word);
    // The retry's 200 has no delay, so the fetch ends at the last start: at the retry's start, or
    // at 0 s when it ends busy at once.
    EXPECT_EQ(outcome.at, c.starts.back());
  }
}

TEST(FetcherRetries, RetryAfterEveryTimeStillEndsAfterTwoRetries) {
  FakeTransport transport;
  // Retry-After of 10 s on every answer still allows only two retries, at 10 s and 20 s, before
  // the third 429 ends the fetch busy.
  transport.Script(kUrl, {RetryAfter(429, "10")});
  const auto outcome = FetchAll(transport, LimitsOf(16, 4), {kUrl})[0];
  EXPECT_EQ(transport.StartsOf(kUrl), Seconds({0, 10, 20}));
  EXPECT_EQ(outcome.result.verdict, Verdict::kBusy);
  EXPECT_EQ(outcome.result.word, "http-429");
}

// a.test answers 429 at 1 s; b.test's answer at 2 s asks for more: a
// second address on a.test, which must wait until a.test's Retry-After
// runs out, and one on c.test, which must not.
struct BlockRun {
  FakeTransport transport;
  Outcome first, later_same_host, other, later_other_host;
};

// The second and third fetches are added from inside b.test's callback at 2 s, after a.test's 429
// at 1 s has blocked the host.
void RunBlockedHost(BlockRun& run, const char* retry_after) {
  auto& t = run.transport;
  Reply too_many = RetryAfter(429, retry_after);
  too_many.delay = seconds(1);
  t.Script("http://a.test/1", {too_many, Status(200)});
  t.Script("http://a.test/2", {Status(200)});
  t.Script("http://b.test/1", {Status(200, seconds(2))});
  t.Script("http://c.test/1", {Status(200)});
  Fetcher fetcher(t, LimitsOf(16, 4));
  fetcher.Fetch("http://a.test/1", "", FetchKind::kProbe, Into(t, run.first));
  fetcher.Fetch("http://b.test/1", "", FetchKind::kProbe, [&](const FetchResult& result) {
    Into(t, run.other)(result);
    fetcher.Fetch("http://a.test/2", "", FetchKind::kProbe, Into(t, run.later_same_host));
    fetcher.Fetch("http://c.test/1", "", FetchKind::kProbe,
                  Into(t, run.later_other_host));
  });
  EXPECT_TRUE(fetcher.Run());
}

// The 429 at 1 s asking 10 s keeps a.test closed until 11 s: the retry of a.test/1 and the new
// a.test/2 both start then, while c.test/1 starts at once at 2 s.
TEST(FetcherHostBlock, A429KeepsEveryFetchOffTheHostUntilItsRetryAfter) {
  BlockRun run;
  RunBlockedHost(run, "10");
  EXPECT_EQ(run.transport.StartsOf("http://a.test/1"), Seconds({0, 11}));
  EXPECT_EQ(run.transport.StartsOf("http://a.test/2"), Seconds({11}));
  EXPECT_EQ(run.transport.StartsOf("http://c.test/1"), Seconds({2}));
  EXPECT_EQ(run.later_same_host.result.verdict, Verdict::kAlive);
}

// With 3600 s the first fetch ends busy at its 429, and a.test/2, asked at 2 s, ends busy at once
// with the same word without being started; c.test is not affected.
TEST(FetcherHostBlock, ALongRetryAfterMakesTheHostBusyForEveryFetch) {
  BlockRun run;
  RunBlockedHost(run, "3600");
  EXPECT_EQ(run.transport.StartsOf("http://a.test/1"), Seconds({0}));
  EXPECT_EQ(run.transport.StartsOf("http://a.test/2"), Seconds({})) << "never asked";
  EXPECT_EQ(run.first.result.verdict, Verdict::kBusy);
  EXPECT_EQ(run.later_same_host.result.verdict, Verdict::kBusy);
  EXPECT_EQ(run.later_same_host.result.word, "http-429");
  EXPECT_EQ(run.later_same_host.at, seconds(2));
  EXPECT_EQ(run.later_other_host.result.verdict, Verdict::kAlive);
}

TEST(FetcherHostBlock, ALongRetryAfterAlsoEndsTheFetchesWaitingForTheHost) {
  FakeTransport transport;
  Reply too_many = RetryAfter(429, "3600");
  too_many.delay = seconds(1);
  transport.Script("http://a.test/1", {too_many});
  transport.Script("http://a.test/2", {Status(200)});
  // One at a time to a.test: the second waits in line when the 429 comes.
  const auto outcomes =
      FetchAll(transport, LimitsOf(16, 1), {"http://a.test/1", "http://a.test/2"});
  EXPECT_EQ(transport.StartsOf("http://a.test/2"), Seconds({}));
  EXPECT_EQ(outcomes[1].result.verdict, Verdict::kBusy);
  EXPECT_EQ(outcomes[1].result.word, "http-429");
  // The fetch waiting in line ends with the 429 itself, at 1 s.
  EXPECT_EQ(outcomes[1].at, seconds(1));
}

TEST(FetcherHostBlock, ABlockedHostDoesNotStallTheFetchesBehindIt) {
  FakeTransport transport;
  Reply too_many = RetryAfter(429, "10");
  too_many.delay = seconds(1);
  transport.Script("http://a.test/1", {too_many, Status(200, seconds(1))});
  transport.Script("http://a.test/2", {Status(200, seconds(1))});
  transport.Script("http://c.test/1", {Status(200, seconds(1))});
  // One job at a time: after the 429 the only one that may go is c.test's.
  FetchAll(transport, LimitsOf(1, 4),
           {"http://a.test/1", "http://a.test/2", "http://c.test/1"});
  // Traced with one job: a.test/1 holds the only place until its 429 at 1 s, then c.test/1 runs
  // from 1 s to 2 s; a.test/1's retry starts at 11 s and answers at 12 s, and only then does
  // a.test/2 start. The blocked a.test fetches waited without holding c.test back.
  EXPECT_EQ(transport.StartsOf("http://c.test/1"), Seconds({1}));
  EXPECT_EQ(transport.StartsOf("http://a.test/1"), Seconds({0, 11}));
  EXPECT_EQ(transport.StartsOf("http://a.test/2"), Seconds({12}));
}

TEST(FetcherDeadline, AnAnswerThatNeverComesIsATimeoutAtTheDeadline) {
  // Traced for 20 s: the first try times out at 20 s and is retried 1 s later, at 21 s; the second
  // times out at 41 s and is retried 2 s later, at 43 s; the third ends the fetch as a timeout at
  // 63 s. With 5 s the same steps give 0, 6 and 13 s, ending at 18 s.
  const struct {
    int timeout;
    std::vector<Duration> starts;
  } cases[] = {{20, Seconds({0, 21, 43})}, {5, Seconds({0, 6, 13})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout);
    FakeTransport transport;
    transport.Script(kUrl, {Never()});
    const auto outcome =
        FetchAll(transport, LimitsOf(16, 4, seconds(c.timeout)), {kUrl})[0];
    EXPECT_EQ(transport.StartsOf(kUrl), c.starts);
    EXPECT_EQ(outcome.at, c.starts.back() + seconds(c.timeout));
    EXPECT_EQ(outcome.result.verdict, Verdict::kError);
    EXPECT_EQ(outcome.result.word, "timeout");
    for (const auto& start : transport.started())
      EXPECT_EQ(start.timeout, seconds(c.timeout));
  }
}

TEST(FetcherDeadline, AnAnswerJustInTimeCounts) {
  FakeTransport transport;
  // The answer is due exactly at the 20 s deadline and is still accepted, with no retry.
  transport.Script(kUrl, {Status(200, seconds(20))});
  const auto outcome = FetchAll(transport, LimitsOf(16, 4), {kUrl})[0];
  EXPECT_EQ(outcome.result.verdict, Verdict::kAlive);
  EXPECT_EQ(transport.StartsOf(kUrl), Seconds({0}));
}

TEST(FetcherDeadline, ALateAnswerIsDropped) {
  FakeTransport transport;
  // The first answer comes at 25 s, after the deadline at 20 s and during
  // the retry, which answers 404 at 31 s.
  transport.Script(kUrl, {Status(200, seconds(25)), Status(404, seconds(10))});
  const auto outcome = FetchAll(transport, LimitsOf(16, 4), {kUrl})[0];
  // The 200 arriving at 25 s belongs to the timed-out first request and is ignored; only the
  // retry's 404 decides, so the fetch ends dead at 31 s.
  EXPECT_EQ(transport.StartsOf(kUrl), Seconds({0, 21}));
  EXPECT_EQ(outcome.result.verdict, Verdict::kDead);
  EXPECT_EQ(outcome.at, seconds(31));
}

TEST(FetcherDeadline, ATimedOutRequestFreesItsPlace) {
  FakeTransport transport;
  transport.Script("http://h.test/1", {Never(), Status(200)});
  transport.Script("http://h.test/2", {Status(200)});
  FetchAll(transport, LimitsOf(1, 1), {"http://h.test/1", "http://h.test/2"});
  // With one place in all and per host, h.test/2 starts at 20 s, when h.test/1 times out, ahead of
  // h.test/1's retry, which would come 1 s later.
  EXPECT_EQ(transport.StartsOf("http://h.test/2"), Seconds({20}));
}

}  // namespace
}  // namespace fenlodar::net::testing
