// RefreshAll over the fake transport: which tasks have their page read,
// which links of it are candidates, what one, none or several alive ones
// give, and that every page and candidate is asked once, with the lines
// handed on in order as soon as known.
#include "refresh_run.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fake_transport.h"
#include "text_encoding.h"

namespace fenlodar::net {
namespace {

using testing::Fails;
using testing::FakeTransport;
using testing::milliseconds;
using testing::RedirectTo;
using testing::Reply;
using testing::RetryAfter;
using testing::seconds;
using testing::Status;

constexpr char kPage[] = "http://www.test/show/page.html";
constexpr char kDead[] = "http://dl.test/old/a.zip";

Reply Alive(Duration delay = Duration::zero()) {
  Reply reply = Status(206, delay);
  reply.answer.content_range = "bytes 0-0/1234";
  return reply;
}

Reply Page(const std::string& body, const std::string& content_type = "text/html") {
  Reply reply = Status(200);
  reply.answer.body = body;
  reply.answer.content_type = content_type;
  return reply;
}

std::string Links(const std::vector<std::string>& hrefs) {
  std::string page = "<html><body>\n";
  for (const std::string& href : hrefs) page += "<a href=\"" + href + "\">x</a>\n";
  return page + "</body></html>\n";
}

struct Emitted {
  std::size_t index;
  std::optional<RefreshLine> line;
  Duration at;  // the fake clock when it was handed on
};

struct Outcome {
  bool finished = false;
  std::vector<Emitted> lines;
};

Outcome Refresh(FakeTransport& transport,
                const std::vector<std::optional<CheckEntry>>& entries,
                Limits limits = {}) {
  Outcome outcome;
  outcome.finished =
      RefreshAll(entries, transport, limits,
                 [&](std::size_t index, const std::optional<RefreshLine>& line) {
                   outcome.lines.push_back({index, line, transport.Elapsed()});
                 });
  return outcome;
}

// The one line of a run of one task.
RefreshLine OnlyLine(FakeTransport& transport, const CheckEntry& entry) {
  const Outcome outcome = Refresh(transport, {entry});
  EXPECT_TRUE(outcome.finished);
  if (outcome.lines.size() != 1 || !outcome.lines[0].line) {
    ADD_FAILURE() << "not one line";
    return {};
  }
  return *outcome.lines[0].line;
}

// Requests of `url` of one kind that the transport saw.
int Asked(const FakeTransport& transport, const std::string& url, bool probe) {
  int count = 0;
  for (const auto& start : transport.started())
    if (start.request.url == url && start.request.probe == probe) ++count;
  return count;
}

const char* KindName(RefreshKind kind) {
  switch (kind) {
    case RefreshKind::kLeftAlone:
      return "left-alone";
    case RefreshKind::kNoPage:
      return "no-page";
    case RefreshKind::kFound:
      return "found";
    case RefreshKind::kNotFound:
      return "not-found";
    case RefreshKind::kAmbiguous:
      return "ambiguous";
  }
  return "?";
}

// "kind b new_address": one comparable text per line.
std::string Shown(const RefreshLine& line) {
  return std::string(KindName(line.kind)) + " " + line.b + " " + line.new_address;
}

// Downloads that answer alive, moved or busy, and addresses that are not
// asked, are left alone with check's line: their pages (not scripted) are
// never read.
TEST(RefreshRunTest, LeftAloneKindsKeepCheckLinesAndReadNoPage) {
  const struct {
    const char* why;
    std::string address;
    std::vector<Reply> replies;
    CheckStatus status;
    std::string b;
  } cases[] = {
      {"alive", kDead, {Alive()}, CheckStatus::kAlive, "1234"},
      {"moved",
       kDead,
       {RedirectTo(301, "http://dl.test/new/a.zip")},
       CheckStatus::kMoved,
       "http://dl.test/new/a.zip"},
      {"busy", kDead, {RetryAfter(429, "3600")}, CheckStatus::kBusy, "http-429"},
      {"not asked", "ed2k://|file|a.zip|1|0|/", {}, CheckStatus::kUnchecked, "ed2k"},
      {"no address", "", {}, CheckStatus::kUnchecked, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FakeTransport transport;
    if (!c.replies.empty()) transport.Script(c.address, c.replies);
    transport.Script("http://dl.test/new/a.zip", {Alive()});
    const RefreshLine line = OnlyLine(transport, {c.address, kPage});
    EXPECT_EQ(line.kind, RefreshKind::kLeftAlone);
    EXPECT_EQ(line.check.status, c.status);
    EXPECT_EQ(line.check.b, c.b);
    EXPECT_EQ(Asked(transport, kPage, false), 0);
  }
}

// A dead, forbidden or failed download whose page is missing or answers
// no 2xx: no-page, b empty or the page's word.
TEST(RefreshRunTest, NoPageWithoutAWebPageOrWhenThePageDoesNotAnswer) {
  const struct {
    const char* why;
    Reply download;
    std::string referrer;
    std::vector<Reply> page;
    std::string b;
  } cases[] = {
      {"no referring page", Status(404), "", {}, ""},
      {"not a web page", Status(403), "ftp://www.test/page.html", {}, ""},
      {"a web page that does not parse", Status(410), "http://", {}, ""},
      {"page gone", Status(404), kPage, {Status(404)}, "http-404"},
      {"page forbidden", Fails(Failure::kRefused), kPage, {Status(403)}, "http-403"},
      {"page host not found",
       Status(404),
       kPage,
       {Fails(Failure::kHostNotFound)},
       "host-not-found"},
      {"page busy", Status(404), kPage, {RetryAfter(429, "3600")}, "http-429"},
      {"page redirected to a 404",
       Status(404),
       kPage,
       {RedirectTo(302, "http://www.test/gone.html")},
       "http-404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FakeTransport transport;
    transport.Script(kDead, {c.download});
    if (!c.page.empty()) transport.Script(c.referrer, c.page);
    transport.Script("http://www.test/gone.html", {Status(404)});
    const RefreshLine line = OnlyLine(transport, {kDead, c.referrer});
    EXPECT_EQ(Shown(line), "no-page " + c.b + " ");
    EXPECT_EQ(Asked(transport, c.referrer, false), c.page.empty() ? 0 : 1);
    // The download itself is asked with the task's page only when it is one.
    ASSERT_FALSE(transport.started().empty());
    EXPECT_EQ(transport.started().front().request.referer,
              c.referrer.rfind("http:", 0) == 0 ? c.referrer : "");
  }
}

// The download is asked with the task's page as its Referer, the page
// with none, and each candidate with the page as asked (not where it
// redirected) as its Referer.
TEST(RefreshRunTest, ReferersOfTheDownloadThePageAndTheCandidates) {
  FakeTransport transport;
  transport.Script(kDead, {Status(404)});
  transport.Script(kPage, {RedirectTo(302, "http://www.test/moved/page.html")});
  transport.Script("http://www.test/moved/page.html", {Page(Links({"a.zip"}))});
  transport.Script("http://www.test/moved/a.zip", {Alive()});
  EXPECT_EQ(Shown(OnlyLine(transport, {kDead, kPage})),
            "found  http://www.test/moved/a.zip");
  std::vector<std::pair<std::string, std::string>> asked;
  for (const auto& start : transport.started())
    asked.emplace_back(start.request.url, start.request.referer);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {kDead, kPage},
      {kPage, ""},
      {"http://www.test/moved/page.html", ""},
      {"http://www.test/moved/a.zip", kPage},
  };
  EXPECT_EQ(asked, expected);
}

// Which links are candidates, and what their checks give. Each row: the
// dead download, the page, and the replies to its links.
TEST(RefreshRunTest, CandidatesAreTheLinksToTheSameFileOtherThanTheDeadOne) {
  const std::string gbk_name = FromUtf8("第1集.mp4", Charset::kGbk);
  const std::string utf8_escaped = "%E7%AC%AC1%E9%9B%86.mp4";
  const std::string gbk_escaped = "%B5%DA1%BC%AF.mp4";
  const struct {
    const char* why;
    std::string dead;
    Reply page;
    std::vector<std::pair<std::string, Reply>> links;
    std::string shown;
  } cases[] = {
      {"a GBK page: a GBK name, asked and written in UTF-8 escapes",
       "http://dl.test/old/" + gbk_escaped,
       Page(Links({"/new/" + gbk_name}), "text/html; charset=gbk"),
       {{"http://www.test/new/" + utf8_escaped, Alive()}},
       "found  http://www.test/new/" + utf8_escaped},
      {"a UTF-8 page: a percent-encoded UTF-8 name matches the GBK escapes",
       "http://dl.test/old/" + gbk_escaped,
       Page(Links({"http://cdn.test/v/" + utf8_escaped + "?t=9"}),
            "text/html; charset=utf-8"),
       {{"http://cdn.test/v/" + utf8_escaped + "?t=9", Alive()}},
       "found  http://cdn.test/v/" + utf8_escaped + "?t=9"},
      {"the Content-Type's charset is the page's, over its meta",
       "http://dl.test/old/" + gbk_escaped,
       Page("<meta charset=\"gbk\">" + Links({"/new/第1集.mp4"}),
            "text/html; charset=utf-8"),
       {{"http://www.test/new/" + utf8_escaped, Alive()}},
       "found  http://www.test/new/" + utf8_escaped},
      {"a UTF-8 page in raw characters",
       "http://dl.test/old/" + gbk_escaped,
       Page(Links({"/new/第1集.mp4"})),
       {{"http://www.test/new/" + utf8_escaped, Alive()}},
       "found  http://www.test/new/" + utf8_escaped},
      {"the dead address itself is no candidate",
       kDead,
       Page(Links({kDead, "http://dl.test/old/a.zip#top"})),
       {},
       "not-found 0 "},
      {"nor is it when the task spells it otherwise",
       "HTTP://DL.test:80/old/./a.zip",
       Page(Links({kDead, "//dl.test/old/a.zip"})),
       {},
       "not-found 0 "},
      {"another file name is no candidate",
       kDead,
       Page(Links({"/new/b.zip", "/new/a.zip.torrent", "/a.zip/"})),
       {},
       "not-found 0 "},
      {"one alive among dead ones",
       kDead,
       Page(Links({"/m1/a.zip", "/m2/a.zip", "/m3/a.zip"})),
       {{"http://www.test/m1/a.zip", Status(404)},
        {"http://www.test/m2/a.zip", Alive()},
        {"http://www.test/m3/a.zip", Status(403)}},
       "found  http://www.test/m2/a.zip"},
      {"moved counts as alive; the link found is written, not where it went",
       kDead,
       Page(Links({"/m1/a.zip"})),
       {{"http://www.test/m1/a.zip", RedirectTo(301, "http://cdn.test/a.zip")},
        {"http://cdn.test/a.zip", Alive()}},
       "found  http://www.test/m1/a.zip"},
      {"none alive: b counts the distinct candidates",
       kDead,
       Page(Links({"/m1/a.zip", "/m2/a.zip", "/m1/a.zip"})),
       {{"http://www.test/m1/a.zip", Status(404)},
        {"http://www.test/m2/a.zip", Fails(Failure::kRefused)}},
       "not-found 2 "},
      {"several alive: b counts them",
       kDead,
       Page(Links({"/m1/a.zip", "/m2/a.zip", "/m3/a.zip"})),
       {{"http://www.test/m1/a.zip", Alive()},
        {"http://www.test/m2/a.zip", Status(404)},
        {"http://www.test/m3/a.zip", Status(200)}},
       "ambiguous 2 "},
      // A fragment is never sent: both ask the same thing.
      {"links that differ in their fragment only are one",
       kDead,
       Page(Links({"/m1/a.zip#one", "/m1/a.zip#two"})),
       {{"http://www.test/m1/a.zip", Alive()}},
       "found  http://www.test/m1/a.zip"},
      {"an empty file name has no candidates",
       "http://dl.test/old/",
       Page(Links({"/old/", "/new/", "http://cdn.test"})),
       {},
       "not-found 0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FakeTransport transport;
    transport.Script(c.dead, {Status(404)});
    transport.Script(kPage, {c.page});
    for (const auto& [url, reply] : c.links) transport.Script(url, {reply});
    EXPECT_EQ(Shown(OnlyLine(transport, {c.dead, kPage})), c.shown);
    // The dead download asked once, as a download; each candidate once.
    EXPECT_EQ(Asked(transport, c.dead, true), 1);
    for (const auto& link : c.links)
      EXPECT_EQ(Asked(transport, link.first, true), 1) << link.first;
    // A row whose links are not all scripted fails in the fake transport.
  }
}

// A wrapped download is compared at the address it wraps.
TEST(RefreshRunTest, AWrappedDownloadIsComparedAtTheAddressItWraps) {
  FakeTransport transport;
  const std::string unwrapped = "http://h.test/old/a.zip";
  transport.Script(unwrapped, {Status(404)});
  transport.Script(kPage, {Page(Links({unwrapped, "http://h.test/new/a.zip"}))});
  transport.Script("http://h.test/new/a.zip", {Alive()});
  // "AA" + the address + "ZZ", in base64.
  EXPECT_EQ(Shown(OnlyLine(transport,
                           {"thunder://QUFodHRwOi8vaC50ZXN0L29sZC9hLnppcFpa", kPage})),
            "found  http://h.test/new/a.zip");
}

// Many tasks on one page: the page is read once, and a candidate shared by
// several tasks (and another task's download) is asked once.
TEST(RefreshRunTest, OnePageSharedByManyTasksIsReadOnceAndACandidateCheckedOnce) {
  FakeTransport transport;
  std::vector<std::optional<CheckEntry>> entries;
  // The page as the tasks store it, once in another spelling.
  const std::pair<const char*, const char*> tasks[] = {
      {"http://dl.test/1/a.zip", kPage},
      {"http://dl.test/2/a.zip", "HTTP://WWW.test/show/./page.html"},
      {"http://dl.test/3/a.zip", "http://www.test/show/page.html#files"},
      {"http://dl.test/1/b.zip", kPage},
      {"http://dl.test/1/c.zip", kPage},
  };
  for (const auto& [dead, page] : tasks) {
    transport.Script(dead, {Status(404, milliseconds(100))});
    entries.push_back(CheckEntry{dead, page});
  }
  // A task whose download is the first task's candidate.
  transport.Script("http://www.test/new/a.zip", {Alive(seconds(1))});
  entries.push_back(CheckEntry{"http://www.test/new/a.zip", kPage});
  transport.Script(kPage,
                   {Page(Links({"/new/a.zip", "/new/b.zip", "/new/c.zip"}), "text/html"),
                    Status(500)});
  transport.Script("http://www.test/new/b.zip", {Alive()});
  transport.Script("http://www.test/new/c.zip", {Status(404)});
  const Outcome outcome = Refresh(transport, entries);
  ASSERT_TRUE(outcome.finished);
  std::vector<std::string> shown;
  for (const Emitted& emitted : outcome.lines) shown.push_back(Shown(*emitted.line));
  const std::vector<std::string> expected = {"found  http://www.test/new/a.zip",
                                             "found  http://www.test/new/a.zip",
                                             "found  http://www.test/new/a.zip",
                                             "found  http://www.test/new/b.zip",
                                             "not-found 1 ",
                                             "left-alone  "};
  EXPECT_EQ(shown, expected);
  // Asked once in all, whatever the kind.
  EXPECT_EQ(transport.StartsOf(kPage).size(), 1u);
  EXPECT_EQ(transport.StartsOf("http://www.test/new/a.zip").size(), 1u);
  EXPECT_EQ(transport.StartsOf("http://www.test/new/b.zip").size(), 1u);
}

// Lines come in the order of the entries, each as soon as it and those
// before it are known, from inside the run; an entry given as nothing
// keeps its place.
TEST(RefreshRunTest, LinesInTheOrderOfTheEntriesAsSoonAsKnown) {
  FakeTransport transport;
  transport.Script("http://dl.test/slow/a.zip", {Status(404)});
  transport.Script("http://www.test/slow.html", {Page(Links({"/new/a.zip"}))});
  transport.Script("http://www.test/new/a.zip", {Alive(seconds(10))});
  transport.Script("http://dl.test/fast/b.zip", {Status(404)});
  transport.Script("http://www.test/fast.html", {Page(Links({"/new/b.zip"}))});
  transport.Script("http://www.test/new/b.zip", {Alive(seconds(1))});
  transport.Script("http://dl.test/late/c.zip", {Status(404, seconds(20))});
  const Outcome outcome = Refresh(
      transport,
      {CheckEntry{"http://dl.test/slow/a.zip", "http://www.test/slow.html"}, std::nullopt,
       CheckEntry{"http://dl.test/fast/b.zip", "http://www.test/fast.html"},
       CheckEntry{"http://dl.test/late/c.zip", ""}});
  ASSERT_TRUE(outcome.finished);
  ASSERT_EQ(outcome.lines.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(outcome.lines[i].index, i);
  EXPECT_FALSE(outcome.lines[1].line.has_value());
  // The fast task waits for the slow one before it; neither waits for the
  // last one.
  EXPECT_EQ(outcome.lines[0].at, seconds(10));
  EXPECT_EQ(outcome.lines[2].at, seconds(10));
  EXPECT_EQ(outcome.lines[3].at, seconds(20));
  EXPECT_EQ(Shown(*outcome.lines[2].line), "found  http://www.test/new/b.zip");
  EXPECT_EQ(Shown(*outcome.lines[3].line), "no-page  ");
}

// An interrupted run hands on what it knew, in order, and no more.
TEST(RefreshRunTest, AnInterruptedRunStopsWithTheLinesKnownSoFar) {
  FakeTransport transport;
  transport.Script("http://dl.test/1/a.zip", {Status(404)});
  transport.Script("http://dl.test/2/b.zip", {Status(404)});
  transport.Script(kPage, {Page(Links({"/new/a.zip", "/new/b.zip"}))});
  transport.Script("http://www.test/new/a.zip", {Alive(seconds(1))});
  transport.Script("http://www.test/new/b.zip", {Alive(seconds(30))});
  transport.InterruptAt(seconds(5));
  const Outcome outcome =
      Refresh(transport, {CheckEntry{"http://dl.test/1/a.zip", kPage},
                          CheckEntry{"http://dl.test/2/b.zip", kPage}});
  EXPECT_FALSE(outcome.finished);
  ASSERT_EQ(outcome.lines.size(), 1u);
  EXPECT_EQ(Shown(*outcome.lines[0].line), "found  http://www.test/new/a.zip");
  EXPECT_LT(transport.Elapsed(), seconds(30));
}

}  // namespace
}  // namespace fenlodar::net
