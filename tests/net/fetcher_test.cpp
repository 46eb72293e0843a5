// The fetcher's limits, its order, one request per distinct address, page
// reads and interruption, against the fake transport.
#include "fetcher.h"

#include <gtest/gtest.h>

#include "fake_transport.h"
#include "fetch_outcomes.h"

namespace fenlodar::net::testing {
namespace {

std::string UrlOn(int host, int file) {
  return "http://h" + std::to_string(host) + ".test/f" + std::to_string(file) + ".zip";
}

// One row of the limits table holds the two limits passed to the fetcher, the shape of the work
// (hosts times files per host), and the exact peaks the fake transport must report.
struct LimitsCase {
  int jobs, per_host, hosts, files_per_host;
  int most_in_flight, most_to_one_host;
};

// Peaks must equal the expected values exactly, which proves both that a limit is never passed and
// that it is filled. For {64, 16, 3, 40}, three hosts at 16 each top out at 48, below the overall
// 64.
TEST(FetcherLimits, NeverExceededAndFullyUsed) {
  const LimitsCase cases[] = {
      {16, 4, 10, 10, 16, 4},  // the defaults: the overall limit binds
      {16, 4, 1, 20, 4, 4},    // one host: its limit binds
      {3, 4, 2, 10, 3, 3},     // fewer jobs than one host may take
      {64, 16, 3, 40, 48, 16}, {1, 1, 3, 3, 1, 1},
      {5, 2, 2, 1, 2, 1},  // fewer fetches than either limit
      {0, 0, 2, 2, 1, 1},  // no room at all is taken as room for one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "jobs " << c.jobs << ", per host " << c.per_host << ", " << c.hosts
                 << " hosts x " << c.files_per_host);
    FakeTransport transport;
    std::vector<std::string> urls;
    // Asked host by host, so the first hosts' fetches come first in line.
    for (int h = 0; h < c.hosts; ++h) {
      for (int f = 0; f < c.files_per_host; ++f) {
        urls.push_back(UrlOn(h, f));
        // Every reply is scripted with a 100 ms delay, so fetches overlap long enough for the
        // transport's peak counters to see the limits reached.
        transport.Script(urls.back(), {Status(200, milliseconds(100))});
      }
    }
    const auto outcomes = FetchAll(transport, LimitsOf(c.jobs, c.per_host), urls);
    EXPECT_EQ(transport.most_in_flight(), c.most_in_flight);
    EXPECT_EQ(transport.most_to_one_host(), c.most_to_one_host);
    // Each address is started once: nothing is repeated and nothing is skipped.
    EXPECT_EQ(transport.started().size(), urls.size());
    for (const auto& outcome : outcomes)
      EXPECT_EQ(outcome.result.verdict, Verdict::kAlive);
  }
}

// With a per-host limit of 1, two requests still overlap, so the port is part of the host key; an
// address with no port is counted under the default port 80.
TEST(FetcherLimits, TheSameHostOnAnotherPortIsAnotherHost) {
  FakeTransport transport;
  const std::vector<std::string> urls = {"http://h.test/a", "http://h.test:81/a",
                                         "http://h.test/b", "http://h.test:81/b"};
  for (const auto& url : urls) transport.Script(url, {Status(200, seconds(1))});
  FetchAll(transport, LimitsOf(16, 1), urls);
  EXPECT_EQ(transport.most_in_flight(), 2);
  EXPECT_EQ(transport.most_to("h.test:80"), 1);
  EXPECT_EQ(transport.most_to("h.test:81"), 1);
}

// With both limits at 1 and replies taking 1 s, the i-th address starts at seconds(i), so start
// order equals asking order whatever the host numbers.
TEST(FetcherOrder, StartsInTheOrderAsked) {
  FakeTransport transport;
  const std::vector<std::string> urls = {UrlOn(3, 0), UrlOn(1, 0), UrlOn(2, 0),
                                         UrlOn(1, 1)};
  for (const auto& url : urls) transport.Script(url, {Status(200, seconds(1))});
  FetchAll(transport, LimitsOf(1, 1), urls);
  ASSERT_EQ(transport.started().size(), urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(transport.started()[i].request.url, urls[i]);
    EXPECT_EQ(transport.started()[i].at, seconds(i));
  }
}

// With two jobs and one per host, host 1's second and third fetches wait for its first, yet host
// 2's fetch, last in line, takes the free job at time 0 instead of waiting behind them.
TEST(FetcherOrder, AFullHostDoesNotStallTheHostsBehindIt) {
  FakeTransport transport;
  const std::vector<std::string> urls = {UrlOn(1, 0), UrlOn(1, 1), UrlOn(1, 2),
                                         UrlOn(2, 0)};
  for (const auto& url : urls) transport.Script(url, {Status(200, seconds(1))});
  FetchAll(transport, LimitsOf(2, 1), urls);
  EXPECT_EQ(transport.StartsOf(UrlOn(2, 0)), std::vector<Duration>{seconds(0)});
  EXPECT_EQ(transport.StartsOf(UrlOn(1, 1)), std::vector<Duration>{seconds(1)});
  EXPECT_EQ(transport.StartsOf(UrlOn(1, 2)), std::vector<Duration>{seconds(2)});
}

// The 206 reply's content range "bytes 0-0/77" yields a size of 77, the total after the slash.
// Probes of one address share one request, while a page read of the same address is a separate
// request.
TEST(FetcherSharing, OneRequestPerDistinctAddressAndKind) {
  FakeTransport transport;
  const std::string url = "http://h.test/f.zip";
  Reply reply = Status(206, seconds(1));
  reply.answer.content_range = "bytes 0-0/77";
  transport.Script(url, {reply});
  Fetcher fetcher(transport, LimitsOf(16, 4));
  Outcome first, second, third, page;
  fetcher.Fetch(url, "http://a.test/page", FetchKind::kProbe, Into(transport, first));
  fetcher.Fetch(url, "http://b.test/other", FetchKind::kProbe, Into(transport, second));
  fetcher.Fetch(url, "", FetchKind::kPage, Into(transport, page));
  EXPECT_EQ(first.calls, 0) << "called from Fetch, not from Run";
  EXPECT_TRUE(fetcher.Run());
  // After the first Run, a probe of an address already fetched starts no new request (two in all),
  // yet its callback still waits for Run.
  fetcher.Fetch(url, "", FetchKind::kProbe, Into(transport, third));
  EXPECT_EQ(third.calls, 0);
  EXPECT_TRUE(fetcher.Run());

  ASSERT_EQ(transport.started().size(), 2u) << "one probe and one page read";
  // The shared request carries the referer of the first asker; the second asker's referer is not
  // sent.
  EXPECT_EQ(transport.started()[0].request.referer, "http://a.test/page");
  for (const Outcome* outcome : {&first, &second, &third}) {
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->result.verdict, Verdict::kAlive);
    EXPECT_EQ(outcome->result.size, 77u);
  }
  EXPECT_EQ(page.calls, 1);
}

// Inside a's callback, run at 1 s, b is a new request and finishes at 2 s; asking for a again
// reuses its finished kDead result, so only two requests start.
TEST(FetcherSharing, ACallbackMayAskForMore) {
  FakeTransport transport;
  transport.Script("http://h.test/a", {Status(404, seconds(1))});
  transport.Script("http://h.test/b", {Status(200, seconds(1))});
  Fetcher fetcher(transport, LimitsOf(16, 4));
  Outcome a, b, again;
  fetcher.Fetch("http://h.test/a", "", FetchKind::kProbe, [&](const FetchResult& result) {
    Into(transport, a)(result);
    fetcher.Fetch("http://h.test/b", "", FetchKind::kProbe, Into(transport, b));
    fetcher.Fetch("http://h.test/a", "", FetchKind::kProbe, Into(transport, again));
  });
  EXPECT_TRUE(fetcher.Run());
  EXPECT_EQ(a.result.verdict, Verdict::kDead);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(b.result.verdict, Verdict::kAlive);
  EXPECT_EQ(b.at, seconds(2));
  EXPECT_EQ(again.calls, 1);
  EXPECT_EQ(again.result.verdict, Verdict::kDead);
  EXPECT_EQ(transport.started().size(), 2u);
}

// The page read is started first because it was asked first; it asks for a body capped at
// kMaxPageBytes and sends its referer, while the probe sets probe to true.
TEST(FetcherRequests, ProbesAskHeadersOnlyAndPagesTheirBody) {
  FakeTransport transport;
  Reply page = Status(200);
  page.answer.content_type = "text/html; charset=gbk";
  page.answer.body = "<a href=x>";
  page.answer.content_length = "10";
  transport.Script("http://h.test/page", {page});
  transport.Script("http://h.test/f.zip", {Status(200)});
  Fetcher fetcher(transport, LimitsOf(16, 4));
  Outcome read, probe;
  fetcher.Fetch("http://h.test/page", "http://r.test/", FetchKind::kPage,
                Into(transport, read));
  fetcher.Fetch("http://h.test/f.zip", "", FetchKind::kProbe, Into(transport, probe));
  EXPECT_TRUE(fetcher.Run());

  ASSERT_EQ(transport.started().size(), 2u);
  const Request& page_request = transport.started()[0].request;
  EXPECT_FALSE(page_request.probe);
  EXPECT_EQ(page_request.max_body, kMaxPageBytes);
  EXPECT_EQ(page_request.referer, "http://r.test/");
  EXPECT_TRUE(transport.started()[1].request.probe);
  EXPECT_EQ(read.result.verdict, Verdict::kAlive);
  EXPECT_EQ(read.result.content_type, "text/html; charset=gbk");
  EXPECT_EQ(read.result.body, "<a href=x>");
  EXPECT_EQ(read.result.final_url, "http://h.test/page");
}

// Interrupted at 5 s: quick finished at 1 s and was reported, the scripted Never() reply does not
// come, and i.test's reply is due at 15 s, so neither of those callbacks runs and Run returns
// false at 5 s without waiting.
TEST(FetcherInterruption, RunStopsAtOnceAndCallsNoMore) {
  FakeTransport transport;
  transport.Script("http://h.test/quick", {Status(200, seconds(1))});
  transport.Script("http://h.test/slow", {Never()});
  transport.Script("http://i.test/slow", {Status(200, seconds(15))});
  transport.InterruptAt(seconds(5));
  Fetcher fetcher(transport, LimitsOf(16, 4));
  Outcome quick, slow, other;
  fetcher.Fetch("http://h.test/quick", "", FetchKind::kProbe, Into(transport, quick));
  fetcher.Fetch("http://h.test/slow", "", FetchKind::kProbe, Into(transport, slow));
  fetcher.Fetch("http://i.test/slow", "", FetchKind::kProbe, Into(transport, other));
  EXPECT_FALSE(fetcher.Run());
  EXPECT_EQ(transport.Elapsed(), seconds(5));
  EXPECT_EQ(quick.calls, 1);
  EXPECT_EQ(slow.calls, 0);
  EXPECT_EQ(other.calls, 0);
}

// The 503 asks for a 20 s wait before retrying; the interrupt at 3 s ends that wait, Run returns
// false, and the callback is never called.
TEST(FetcherInterruption, DuringAPauseBeforeARetry) {
  FakeTransport transport;
  transport.Script("http://h.test/a", {RetryAfter(503, "20")});
  transport.InterruptAt(seconds(3));
  Fetcher fetcher(transport, LimitsOf(16, 4));
  Outcome a;
  fetcher.Fetch("http://h.test/a", "", FetchKind::kProbe, Into(transport, a));
  EXPECT_FALSE(fetcher.Run());
  EXPECT_EQ(transport.Elapsed(), seconds(3));
  EXPECT_EQ(a.calls, 0);
}

}  // namespace
}  // namespace fenlodar::net::testing
