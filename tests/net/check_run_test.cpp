/*
 * Drives CheckAll over a list of optional entries against the fake transport and records, for each
 * line handed to the callback, the entry index, the line and the fake clock's elapsed time. The
 * tests check the order and timing of lines, that repeated addresses cost one request, which
 * referers are sent, that the run's limits reach the transport, what an interrupted run hands on,
 * and how CheckLineOf maps a fetch result to a line.
 */
#include "check_run.h"

#include <gtest/gtest.h>

#include "fake_transport.h"
#include "fetch_outcomes.h"

namespace fenlodar::net::testing {
namespace {

struct Emitted {
  std::size_t index;
  std::optional<CheckLine> line;
  Duration at;
};

// Check keeps CheckAll's return in finished and stamps each emitted line with transport.Elapsed(),
// which moves only when the fetcher waits, so the stamps are exact.
struct CheckRun {
  FakeTransport transport;
  std::vector<Emitted> emitted;
  bool finished = false;

  void Check(const std::vector<std::optional<CheckEntry>>& entries, Limits limits = {}) {
    finished = CheckAll(entries, transport, limits,
                        [this](std::size_t index, const std::optional<CheckLine>& line) {
                          emitted.push_back({index, line, transport.Elapsed()});
                        });
  }
};

CheckEntry Task(const std::string& address, const std::string& referer = "") {
  return {address, referer};
}

Reply Sized(int status, const char* content_range, Duration delay) {
  Reply reply = Status(status, delay);
  reply.answer.content_range = content_range;
  return reply;
}

TEST(CheckAll, LinesInEntryOrderEachAsSoonAsItAndThoseBeforeAreKnown) {
  CheckRun run;
  run.transport.Script("http://a.test/1", {Sized(206, "bytes 0-0/12345", seconds(1))});
  run.transport.Script("http://b.test/2", {Status(404, seconds(3))});
  run.transport.Script("http://c.test/3", {RedirectTo(301, "http://c.test/new")});
  run.transport.Script("http://c.test/new", {Status(200, seconds(2))});
  run.transport.Script("http://d.test/4", {Status(403, seconds(2))});
  run.Check({std::nullopt, Task("ed2k://|file|x|1|0|/"), Task("http://a.test/1"),
             Task("http://b.test/2"), std::nullopt, Task("http://c.test/3"),
             Task("http://d.test/4"), Task("")});
  EXPECT_TRUE(run.finished);

  // Traced: a.test answers at 1 s and is emitted then; b.test's 404 comes at 3 s, so the empty
  // entry 4 and the moved and 403 lines, known by 2 s, are held until 3 s. Entries that need no
  // request, such as nullopt, the ed2k link and the empty address, are emitted as soon as every
  // line before them is out, so the last one waits for 3 s.
  const struct {
    bool given;
    CheckStatus status;
    const char* b;
    Duration at;
  } expected[] = {
      {false, {}, "", seconds(0)},
      {true, CheckStatus::kUnchecked, "ed2k", seconds(0)},
      {true, CheckStatus::kAlive, "12345", seconds(1)},
      {true, CheckStatus::kDead, "http-404", seconds(3)},
      {false, {}, "", seconds(3)},
      {true, CheckStatus::kMoved, "http://c.test/new", seconds(3)},
      {true, CheckStatus::kForbidden, "http-403", seconds(3)},
      {true, CheckStatus::kUnchecked, "", seconds(3)},
  };
  ASSERT_EQ(run.emitted.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.emitted[i].index, i);
    EXPECT_EQ(run.emitted[i].at, expected[i].at);
    ASSERT_EQ(run.emitted[i].line.has_value(), expected[i].given);
    if (!expected[i].given) continue;
    EXPECT_EQ(run.emitted[i].line->status, expected[i].status);
    EXPECT_EQ(run.emitted[i].line->b, expected[i].b);
  }
}

// The plain address, the thunder: entry and the same address with another referer are expected to
// share one started request, and all three get its alive line with size 9.
TEST(CheckAll, OneRequestPerDistinctAddressWrappedOrNot) {
  CheckRun run;
  run.transport.Script("http://h.test/f.zip", {Sized(206, "bytes 0-0/9", seconds(1))});
  run.Check({Task("http://h.test/f.zip"),
             Task("thunder://QUFodHRwOi8vaC50ZXN0L2YuemlwWlo="),
             Task("http://h.test/f.zip", "http://other.test/")});
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.transport.started().size(), 1u);
  ASSERT_EQ(run.emitted.size(), 3u);
  for (const auto& emitted : run.emitted) {
    EXPECT_EQ(emitted.line->status, CheckStatus::kAlive);
    EXPECT_EQ(emitted.line->b, "9");
  }
}

TEST(CheckAll, TheRefererIsSentOnlyWhenItIsAWebPage) {
  const struct {
    const char* page;
    const char* sent;
  } cases[] = {
      {"http://r.test/page.html", "http://r.test/page.html"},
      {"HTTPS://r.test/p?id=1", "HTTPS://r.test/p?id=1"},
      {"ftp://r.test/", ""},
      {"about:blank", ""},
      {"r.test/page.html", ""},
      {"", ""},
  };
  // Only a page whose scheme is http or https, in any case, is passed on as referer; any other
  // scheme, a scheme-less address or an empty page sends an empty one. Every check request is a
  // probe.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    CheckRun run;
    run.transport.Script("http://h.test/f.zip", {Status(200)});
    run.Check({Task("http://h.test/f.zip", c.page)});
    ASSERT_EQ(run.transport.started().size(), 1u);
    EXPECT_EQ(run.transport.started()[0].request.referer, c.sent);
    EXPECT_TRUE(run.transport.started()[0].request.probe);
  }
}

TEST(CheckAll, TheLimitsAreTheRunsOwn) {
  CheckRun run;
  std::vector<std::optional<CheckEntry>> entries;
  // Twenty addresses alternate between h0.test and h1.test, each answering after 1 s, so limits of
  // 3 jobs and 2 per host are both reached and neither is exceeded; the 7 s timeout shows as the
  // first request's deadline.
  for (int i = 0; i < 20; ++i) {
    const std::string url =
        "http://h" + std::to_string(i % 2) + ".test/" + std::to_string(i);
    run.transport.Script(url, {Status(200, seconds(1))});
    entries.push_back(Task(url));
  }
  run.Check(entries, LimitsOf(3, 2, seconds(7)));
  EXPECT_EQ(run.transport.most_in_flight(), 3);
  EXPECT_EQ(run.transport.most_to_one_host(), 2);
  EXPECT_EQ(run.transport.started()[0].timeout, seconds(7));
}

TEST(CheckAll, AnInterruptedRunKeepsTheLinesItHandedOn) {
  CheckRun run;
  run.transport.Script("http://a.test/1", {Status(200, seconds(1))});
  run.transport.Script("http://b.test/2", {Never()});
  run.transport.Script("http://c.test/3", {Status(200, seconds(1))});
  run.transport.InterruptAt(seconds(5));
  // b.test never answers and the run is interrupted at 5 s; c.test's answer at 1 s is known but
  // held behind entry 1, so only entry 0's line is handed on and CheckAll returns false.
  run.Check({Task("http://a.test/1"), Task("http://b.test/2"), Task("http://c.test/3")});
  EXPECT_FALSE(run.finished);
  EXPECT_EQ(run.transport.Elapsed(), seconds(5));
  ASSERT_EQ(run.emitted.size(), 1u);
  EXPECT_EQ(run.emitted[0].index, 0u);
}

TEST(CheckLineOf, EachVerdictsLine) {
  const auto result = [](Verdict verdict, const char* word, const char* final_url,
                         std::optional<std::uint64_t> size) {
    FetchResult r;
    r.verdict = verdict;
    r.word = word;
    r.final_url = final_url;
    r.size = size;
    return r;
  };
  // The second column is the size for alive (empty when unknown, "0" for zero), the final address
  // for moved, and the word for every other verdict; a moved result's size does not show.
  const struct {
    FetchResult result;
    CheckStatus status;
    const char* b;
  } cases[] = {
      {result(Verdict::kAlive, "", "http://h.test/a", 12345), CheckStatus::kAlive,
       "12345"},
      {result(Verdict::kAlive, "", "http://h.test/a", 0), CheckStatus::kAlive, "0"},
      {result(Verdict::kAlive, "", "http://h.test/a", std::nullopt), CheckStatus::kAlive,
       ""},
      {result(Verdict::kMoved, "", "http://h.test/b", 7), CheckStatus::kMoved,
       "http://h.test/b"},
      {result(Verdict::kDead, "http-410", "http://h.test/a", {}), CheckStatus::kDead,
       "http-410"},
      {result(Verdict::kForbidden, "http-401", "", {}), CheckStatus::kForbidden,
       "http-401"},
      {result(Verdict::kBusy, "http-503", "", {}), CheckStatus::kBusy, "http-503"},
      {result(Verdict::kError, "too-many-redirects", "", {}), CheckStatus::kError,
       "too-many-redirects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.b);
    const CheckLine line = CheckLineOf(c.result);
    EXPECT_EQ(line.status, c.status);
    EXPECT_EQ(line.b, c.b);
  }
}

}  // namespace
}  // namespace fenlodar::net::testing
