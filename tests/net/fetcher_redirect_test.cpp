// Redirects, followed by the fetcher one hop at a time.
#include <gtest/gtest.h>

#include <map>

#include "fake_transport.h"
#include "fetch_outcomes.h"
#include "fetcher.h"

namespace fenlodar::net::testing {
namespace {

const std::string kStart = "http://h.test/a/x/f.zip";

struct RedirectCase {
  const char* name;
  std::map<std::string, std::vector<Reply>> script;
  Verdict verdict;
  std::string word;
  std::string final_url;
  // Every request the transport saw for the fetch, hops and retries included.
  std::size_t requests;
};

// A chain of `hops` redirects of `status`, from kStart to /hop1, /hop2 ...,
// the last address answering `last`.
std::map<std::string, std::vector<Reply>> Chain(int hops, int status, const Reply& last) {
  std::map<std::string, std::vector<Reply>> script;
  std::string url = kStart;
  // Each address redirects to the next, so Chain(2, 301, last) scripts kStart to hop1, hop1 to
  // hop2, and hop2 answering last.
  for (int i = 1; i <= hops; ++i) {
    const std::string next = "http://h.test/hop" + std::to_string(i);
    script[url] = {RedirectTo(status, next)};
    url = next;
  }
  script[url] = {last};
  return script;
}

// Ten hops are the most followed: with eleven, the fetch ends too-many-redirects with hop10 as
// final address after 11 requests, not 12. The loop between kStart and b meets the same limit and,
// after ten hops, an even count, is back at kStart. A refused Location (file:, ftp:, missing or
// unparsable) ends the fetch after its first request with bad-redirect.
std::vector<RedirectCase> Cases() {
  const std::string b = "http://h.test/b.zip";
  const std::string c = "http://h.test/c.zip";
  // In these cases a chain ends moved when every hop is 301 or 308; a single 302, 303 or 307 hop,
  // before or after a permanent one, makes it alive. The final address is the last one asked, even
  // when the fetch there ends dead.
  return {
      {"301 is moved",
       {{kStart, {RedirectTo(301, b)}}, {b, {Status(200)}}},
       Verdict::kMoved,
       "",
       b,
       2},
      {"308 is moved",
       {{kStart, {RedirectTo(308, b)}}, {b, {Status(206)}}},
       Verdict::kMoved,
       "",
       b,
       2},
      {"302 is alive",
       {{kStart, {RedirectTo(302, b)}}, {b, {Status(200)}}},
       Verdict::kAlive,
       "",
       b,
       2},
      {"303 is alive",
       {{kStart, {RedirectTo(303, b)}}, {b, {Status(200)}}},
       Verdict::kAlive,
       "",
       b,
       2},
      {"307 is alive",
       {{kStart, {RedirectTo(307, b)}}, {b, {Status(200)}}},
       Verdict::kAlive,
       "",
       b,
       2},
      {"301 then 302 is alive",
       {{kStart, {RedirectTo(301, b)}}, {b, {RedirectTo(302, c)}}, {c, {Status(200)}}},
       Verdict::kAlive,
       "",
       c,
       3},
      {"302 then 301 is alive",
       {{kStart, {RedirectTo(302, b)}}, {b, {RedirectTo(301, c)}}, {c, {Status(200)}}},
       Verdict::kAlive,
       "",
       c,
       3},
      {"moved to a dead address",
       {{kStart, {RedirectTo(301, b)}}, {b, {Status(404)}}},
       Verdict::kDead,
       "http-404",
       b,
       2},
      {"a hop tried again",
       {{kStart, {RedirectTo(301, b)}}, {b, {Status(503), Status(200)}}},
       Verdict::kMoved,
       "",
       b,
       3},
      {"ten hops are followed", Chain(10, 301, Status(200)), Verdict::kMoved, "",
       "http://h.test/hop10", 11},
      {"an eleventh is not", Chain(11, 301, Status(200)), Verdict::kError,
       "too-many-redirects", "http://h.test/hop10", 11},
      {"a loop",
       {{kStart, {RedirectTo(302, b)}}, {b, {RedirectTo(302, kStart)}}},
       Verdict::kError,
       "too-many-redirects",
       kStart,
       11},
      {"to file:",
       {{kStart, {RedirectTo(302, "file:///etc/passwd")}}},
       Verdict::kError,
       "bad-redirect",
       kStart,
       1},
      {"to ftp:",
       {{kStart, {RedirectTo(301, "ftp://h.test/f.zip")}}},
       Verdict::kError,
       "bad-redirect",
       kStart,
       1},
      {"no Location",
       {{kStart, {Status(302)}}},
       Verdict::kError,
       "bad-redirect",
       kStart,
       1},
      {"an unparsable Location",
       {{kStart, {RedirectTo(302, "http://[::1/x")}}},
       Verdict::kError,
       "bad-redirect",
       kStart,
       1},
      {"relative",
       {{kStart, {RedirectTo(302, "../b/g.zip")}},
        {"http://h.test/a/b/g.zip", {Status(200)}}},
       Verdict::kAlive,
       "",
       "http://h.test/a/b/g.zip",
       2},
      {"absolute path",
       {{kStart, {RedirectTo(301, "/g.zip?k=1")}},
        {"http://h.test/g.zip?k=1", {Status(200)}}},
       Verdict::kMoved,
       "",
       "http://h.test/g.zip?k=1",
       2},
      {"another host, https",
       {{kStart, {RedirectTo(302, "https://Other.test:8443/g.zip")}},
        {"https://other.test:8443/g.zip", {Status(200)}}},
       Verdict::kAlive,
       "",
       "https://other.test:8443/g.zip",
       2},
  };
}

// Each case gets a fresh transport with only its own script, fetches kStart alone with 16 jobs and
// 4 per host, and checks verdict, word, final address and request count. An upper-case host in
// Location, as Other.test, is lowered before the next request is made.
TEST(FetcherRedirects, FollowedOneHopAtATime) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    FakeTransport transport;
    for (const auto& [url, replies] : c.script) transport.Script(url, replies);
    const auto outcome = FetchAll(transport, LimitsOf(16, 4), {kStart})[0];
    EXPECT_EQ(outcome.result.verdict, c.verdict);
    EXPECT_EQ(outcome.result.word, c.word);
    EXPECT_EQ(outcome.result.final_url, c.final_url);
    EXPECT_EQ(transport.started().size(), c.requests);
  }
}

// The referer and the page kind given to Fetch stay on the redirected hop: both started requests
// carry them and neither is a probe.
TEST(FetcherRedirects, EveryHopCarriesTheRefererAndItsKind) {
  FakeTransport transport;
  transport.Script(kStart, {RedirectTo(302, "/page2")});
  transport.Script("http://h.test/page2", {Status(200)});
  Fetcher fetcher(transport, LimitsOf(16, 4));
  Outcome outcome;
  fetcher.Fetch(kStart, "http://r.test/", FetchKind::kPage, Into(transport, outcome));
  EXPECT_TRUE(fetcher.Run());
  ASSERT_EQ(transport.started().size(), 2u);
  for (const auto& start : transport.started()) {
    EXPECT_EQ(start.request.referer, "http://r.test/");
    EXPECT_FALSE(start.request.probe);
  }
}

// Six origins on six hosts all redirect to mirror.test; with 2 per host, the hops count against
// mirror.test, whose key carries the default port 80, so no more than two reach it at once.
TEST(FetcherRedirects, AHopCountsAgainstTheLimitsOfItsNewHost) {
  FakeTransport transport;
  std::vector<std::string> urls;
  for (int i = 0; i < 6; ++i) {
    urls.push_back("http://h" + std::to_string(i) + ".test/f");
    transport.Script(urls.back(),
                     {RedirectTo(301, "http://mirror.test/f" + std::to_string(i))});
    transport.Script("http://mirror.test/f" + std::to_string(i),
                     {Status(200, seconds(1))});
  }
  FetchAll(transport, LimitsOf(16, 2), urls);
  EXPECT_EQ(transport.most_to("mirror.test:80"), 2);
}

}  // namespace
}  // namespace fenlodar::net::testing
