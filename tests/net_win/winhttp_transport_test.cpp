// The WinHTTP transport against the tests' own loopback server: each way a
// server answers or misbehaves comes back as the right answer or failure,
// and the server sees what the transport sent.
#include "winhttp_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "loopback_server.h"
#include "suite_server.h"
#include "test_time.h"

namespace fenlodar::net {
namespace {

using fenlodar::testing::LoopbackServer;
using fenlodar::testing::Scaled;
using fenlodar::testing::ServerStats;
using fenlodar::testing::SuiteServerTest;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The agent string given to every transport here; the probe test expects the server to report
// exactly this as the User-Agent it received.
constexpr char kAgent[] = "fenlodar-batch/9.8.7";

// Sets only the url and the referer and leaves every other field at Request's defaults. The tests
// expect such a request to ask for the first byte and read no body: a 1000-byte file answers 206
// with "bytes 0-0/1000".
Request Probe(const std::string& url, const std::string& referer = "") {
  Request request;
  request.url = url;
  request.referer = referer;
  return request;
}

// Turns the probe off and caps the body. The page-read test expects no Range header to be sent,
// and a 100000-byte file to come back cut to max_body, 1000 bytes.
Request PageRead(const std::string& url, std::size_t max_body) {
  Request request;
  request.url = url;
  request.probe = false;
  request.max_body = max_body;
  return request;
}

// Starts one request and waits for its answer. The transport answers by
// itself at the deadline at the latest; a minute past it, the test fails
// instead of waiting on.
Answer Ask(WinHttpTransport& transport, const Request& request,
           milliseconds deadline_in = milliseconds(20000)) {
  // Static, so ids keep counting across every test in the program. Each call waits only for its
  // own id.
  static std::uint64_t next_id = 0;
  const std::uint64_t id = ++next_id;
  // The deadline is scaled by the test time factor, so a slow machine gets proportionally more
  // time.
  const TimePoint deadline = transport.Now() + Scaled(deadline_in);
  transport.Start(id, request, deadline);
  // Wait is bounded by give_up rather than by the deadline. This lets the transport's own answer
  // at the deadline arrive first.
  const TimePoint give_up = deadline + seconds(60);
  for (;;) {
    std::vector<std::pair<std::uint64_t, Answer>> answers;
    transport.Wait(give_up, answers);
    // Answers for any other id in this batch are dropped.
    for (auto& [answered, answer] : answers) {
      if (answered == id) return answer;
    }
    // Checked after every Wait, so a Wait that returns early with nothing for this id just loops.
    // A status of -1 marks the missing answer.
    if (transport.Now() >= give_up) {
      ADD_FAILURE() << "no answer for " << request.url << " a minute past its deadline";
      Answer none;
      none.status = -1;
      return none;
    }
  }
}

// Each test gets a fresh transport with kAgent. The fixture base supplies server_.
class WinHttpTransportTest : public SuiteServerTest {
 protected:
  WinHttpTransport transport_{kAgent};
};

// A 1000-byte file probed with a referer. The answer must carry a one-byte range, and the server
// must have seen Range "bytes=0-0" and both headers.
TEST_F(WinHttpTransportTest, ProbeAsksTheFirstByteWithReferrerAndAgent) {
  const std::string path = "/file/1000/probe.bin";
  const Answer answer =
      Ask(transport_, Probe(server_->HttpUrl(path), "http://127.0.0.1/page.html"));
  EXPECT_EQ(answer.failure, Failure::kNone);
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(answer.content_range, "bytes 0-0/1000");
  EXPECT_EQ(answer.content_length, "1");
  EXPECT_EQ(answer.body, "");  // a probe reads no body

  const ServerStats seen = server_->StatsOf(path);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.range, "bytes=0-0");
  EXPECT_EQ(seen.referer, "http://127.0.0.1/page.html");
  EXPECT_EQ(seen.user_agent, kAgent);
}

// With no referer given, the server must have seen none at all.
TEST_F(WinHttpTransportTest, NoReferrerIsSentWhenThereIsNone) {
  const std::string path = "/file/10/no-referer.bin";
  EXPECT_EQ(Ask(transport_, Probe(server_->HttpUrl(path))).status, 206);
  const ServerStats seen = server_->StatsOf(path);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.referer, "");
}

// The same guarded path is asked for twice. It answers 403 without a referer and 206 with one.
TEST_F(WinHttpTransportTest, ReferrerOpensWhatItGuards) {
  EXPECT_EQ(Ask(transport_, Probe(server_->HttpUrl("/need-referer/file/10/guarded.bin")))
                .status,
            403);
  EXPECT_EQ(Ask(transport_, Probe(server_->HttpUrl("/need-referer/file/10/guarded.bin"),
                                  "http://127.0.0.1/from.html"))
                .status,
            206);
}

// The ?type= query sets the content type, and stats are looked up by the path without the query.
// The expected body is the 16-character pattern repeated and cut to 100 bytes.
TEST_F(WinHttpTransportTest, PageReadGetsTheBodyWithoutRangeUpToItsLimit) {
  const Answer whole =
      Ask(transport_,
          PageRead(server_->HttpUrl("/file/100/whole.html?type=text/html"), 1000));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.content_length, "100");
  EXPECT_EQ(whole.content_type, "text/html");
  std::string expected;
  while (expected.size() < 100) expected += "0123456789abcdef";
  EXPECT_EQ(whole.body, expected.substr(0, 100));
  EXPECT_EQ(server_->StatsOf("/file/100/whole.html").range, "");

  const Answer cut =
      Ask(transport_, PageRead(server_->HttpUrl("/file/100000/long.html"), 1000));
  EXPECT_EQ(cut.status, 200);
  EXPECT_EQ(cut.body.size(), 1000u);

  // The "nolen" path answers with no Content-Length, so the length comes back empty while the body
  // is still read.
  const Answer unsized =
      Ask(transport_, PageRead(server_->HttpUrl("/nolen/50/unsized.html"), 1000));
  EXPECT_EQ(unsized.status, 200);
  EXPECT_EQ(unsized.content_length, "");
  EXPECT_EQ(unsized.body, std::string(50, 'n'));
}

TEST_F(WinHttpTransportTest, AnswerWithoutLengthGivesNoLength) {
  const Answer answer = Ask(transport_, Probe(server_->HttpUrl("/nolen/50/unsized.bin")));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_length, "");
  EXPECT_EQ(answer.content_range, "");
}

// The server ignores the range and announces 4294967296 bytes (2^32, beyond 32 bits), which must
// come back unchanged as text.
TEST_F(WinHttpTransportTest, ProbeOfAServerIgnoringTheRangeStopsAfterTheHeaders) {
  const std::string path = "/norange/4294967296/huge.iso";
  const Answer answer = Ask(transport_, Probe(server_->HttpUrl(path)));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_length, "4294967296");
  ServerStats seen;
  // The probe must close the connection early. WaitForStats polls for up to 30 s (scaled), and
  // `seen` keeps the last stats so the message can print them.
  EXPECT_TRUE(server_->WaitForStats(
      path, [](const ServerStats& s) { return s.closed_early; }, milliseconds(30000),
      &seen))
      << "the server sent " << seen.body_sent << " bytes and saw no close";
  // 64 << 20 is 67108864 bytes: the server must see the close well before sending the whole body.
  EXPECT_LT(seen.body_sent, 64 << 20);
}

// Each redirect status comes back as the answer itself, with Location unchanged. A count of 0 on
// the target proves it was not followed.
TEST_F(WinHttpTransportTest, RedirectsComeBackUnfollowedWithTheirLocation) {
  for (const int status : {301, 302, 303, 307, 308}) {
    const std::string target = "/file/10/target-" + std::to_string(status) + ".bin";
    const Answer answer =
        Ask(transport_,
            Probe(server_->HttpUrl("/redirect/" + std::to_string(status) + target)));
    EXPECT_EQ(answer.failure, Failure::kNone) << status;
    EXPECT_EQ(answer.status, status);
    EXPECT_EQ(answer.location, target) << status;
    EXPECT_EQ(server_->StatsOf(target).count, 0) << status << " was followed";
  }
  // An absolute Location with a non-HTTP scheme is also returned untouched.
  const Answer absolute =
      Ask(transport_, Probe(server_->HttpUrl("/redirect/302/x?to=ftp://localhost/f")));
  EXPECT_EQ(absolute.status, 302);
  EXPECT_EQ(absolute.location, "ftp://localhost/f");
}

// None of these statuses carries Retry-After, so retry_after must be empty. The /retry-after/7
// path answers 429 with "7".
TEST_F(WinHttpTransportTest, StatusCodesAndRetryAfterComeBackAsSent) {
  for (const int status : {401, 403, 404, 408, 410, 500, 502, 503, 504}) {
    const Answer answer =
        Ask(transport_,
            Probe(server_->HttpUrl("/status/" + std::to_string(status) + "/code.bin")));
    EXPECT_EQ(answer.failure, Failure::kNone) << status;
    EXPECT_EQ(answer.status, status);
    EXPECT_EQ(answer.retry_after, "") << status;
  }
  const Answer busy = Ask(transport_, Probe(server_->HttpUrl("/retry-after/7/busy.bin")));
  EXPECT_EQ(busy.status, 429);
  EXPECT_EQ(busy.retry_after, "7");
}

// One connection failure: `what` labels the case in failure messages, and `deadline` is passed to
// Ask.
struct FailureCase {
  const char* what;
  std::string url;
  Failure expected;
  milliseconds deadline;
};

// The two timeout cases use short deadlines (2 s and 3 s) so they end quickly. The rest allow 20
// s.
TEST_F(WinHttpTransportTest, FailuresOfTheConnectionAreNamed) {
  const std::vector<FailureCase> cases = {
      {"nothing listens", server_->DeadUrl("/file/10/dead.bin"), Failure::kRefused,
       milliseconds(20000)},
      {"a certificate nobody trusts", server_->HttpsUrl("/file/10/tls.bin"),
       Failure::kTls, milliseconds(20000)},
      {"no HTTP status line", server_->HttpUrl("/garbage/garbage.bin"),
       Failure::kBadAnswer, milliseconds(20000)},
      {"never answers", server_->HttpUrl("/hang/hang.bin"), Failure::kTimeout,
       milliseconds(2000)},
      // Each byte restarts WinHTTP's per-read timeout: only the time left
      // for the whole answer ends it.
      {"headers a byte a second", server_->HttpUrl("/slow-headers/slow.bin"),
       Failure::kTimeout, milliseconds(3000)},
  };
  // Cases run in turn on the same transport.
  for (const FailureCase& c : cases) {
    const Answer answer = Ask(transport_, Probe(c.url), c.deadline);
    EXPECT_EQ(answer.failure, c.expected) << c.what;
  }
  // The TLS handshake must fail before any request reaches the server, so the count stays 0.
  EXPECT_EQ(server_->StatsOf("/file/10/tls.bin").count, 0)
      << "no request over an untrusted channel";
}

// Either outcome is accepted, because the platform decides which error code a reset produces.
TEST_F(WinHttpTransportTest, AResetIsAFailureOfItsOwnOrABadAnswer) {
  // Wine mostly gives a reset the code of a garbage answer (12152), now and
  // then WSAECONNRESET; Windows gives 12030 (see the injected codes).
  const Answer answer = Ask(transport_, Probe(server_->HttpUrl("/reset/reset.bin")));
  EXPECT_TRUE(answer.failure == Failure::kReset || answer.failure == Failure::kBadAnswer)
      << static_cast<int>(answer.failure);
  // Exactly one request reached the server before it reset.
  EXPECT_EQ(server_->StatsOf("/reset/reset.bin").count, 1);
}

// Started with a 600 s deadline, so only Interrupt, called from another thread after 200 ms, can
// end the Wait early.
TEST_F(WinHttpTransportTest, InterruptEndsAWaitAtOnce) {
  transport_.Start(1, Probe(server_->HttpUrl("/hang/interrupted.bin")),
                   transport_.Now() + seconds(600));
  std::thread interrupter([this] {
    std::this_thread::sleep_for(milliseconds(200));
    transport_.Interrupt();
  });
  std::vector<std::pair<std::uint64_t, Answer>> answers;
  // Without the interrupt this waits ten minutes and the test times out.
  transport_.Wait(transport_.Now() + seconds(600), answers);
  interrupter.join();
  // After an interrupt, no answer is delivered. The interrupted state stays set, which is why the
  // second Wait returns at once.
  EXPECT_TRUE(transport_.Interrupted());
  EXPECT_TRUE(answers.empty());
  transport_.Wait(transport_.Now() + seconds(600),
                  answers);  // returns at once from now on
  EXPECT_TRUE(answers.empty());
}

// The count is taken before the request, so requests left running by earlier tests do not matter.
// The count is then polled every 50 ms for up to 30 s (scaled).
TEST_F(WinHttpTransportTest, AHungRequestsThreadEndsNearItsDeadline) {
  // WinHTTP's own timeouts, set on the request from the time left, end the
  // blocked call; the thread does not linger until the server goes.
  const int before = RunningWinHttpRequests();
  EXPECT_EQ(Ask(transport_, Probe(server_->HttpUrl("/hang/thread-ends.bin")),
                milliseconds(2000))
                .failure,
            Failure::kTimeout);
  const auto limit = std::chrono::steady_clock::now() + Scaled(milliseconds(30000));
  while (RunningWinHttpRequests() > before && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(RunningWinHttpRequests(), before);
}

// Uses its own server instead of the fixture's, so the server can be stopped while the request is
// still blocked.
TEST(WinHttpTransportLifetime, ATransportGoneBeforeItsBlockedRequestIsHarmless) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start()) << server.Error();
  const int before = RunningWinHttpRequests();
  {
    WinHttpTransport transport(kAgent);
    transport.Start(1, Probe(server.HttpUrl("/hang/left-behind.bin")),
                    transport.Now() + seconds(600));
    // Waits until the request has reached the server, so the transport is destroyed with its
    // request surely in flight.
    ASSERT_TRUE(server.WaitForStats(
        "/hang/left-behind.bin", [](const ServerStats& s) { return s.count == 1; },
        milliseconds(20000)));
  }  // destroyed while its request is blocked in WinHTTP
  // One more request is still running after the transport is gone: the request outlives its
  // transport.
  EXPECT_EQ(RunningWinHttpRequests(), before + 1);
  server.Stop();  // the connection closes: the left-behind request ends
  const auto limit = std::chrono::steady_clock::now() + Scaled(milliseconds(30000));
  while (RunningWinHttpRequests() > before && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(RunningWinHttpRequests(), before);
}

}  // namespace
}  // namespace fenlodar::net
