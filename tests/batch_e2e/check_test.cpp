// `check` against the tests' own web server on loopback: what each kind of
// answer (and of misbehaviour) gives, what the server saw of the requests
// (the Range, the Referer, the User-Agent, how many at once), the lines a
// person reads, the exit status, and Ctrl+Break.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "batch_fixtures.h"
#include "batch_lines.h"
#include "batch_run.h"
#include "loopback_server.h"
#include "test_time.h"

namespace fenlodar::batch_e2e {
namespace {

using fenlodar::testing::LoopbackServer;
using fenlodar::testing::ServerStats;
using std::chrono::milliseconds;

// Short, so that the hanging servers cost a few seconds: with its two
// retries a request that never answers takes 2 + 1 + 2 + 2 + 2 s.
constexpr char kTimeout[] = "2";

std::string Base64(const std::string& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(value >> 18) & 63];
    out += kDigits[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
  }
  return out;
}

// The lines of `text`, each with its CR LF; a last line without one as it is.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", at), text.size());
    lines.push_back(text.substr(at, end + 2 - at));
    at = end + 2;
  }
  return lines;
}

// One server for the whole suite: every test asks under paths of its own.
class CheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Wine's WinHTTP would send loopback requests to a proxy named there;
    // the tool inherits this environment.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "no_proxy", "NO_PROXY", "ALL_PROXY", "all_proxy"})
      SetEnvironmentVariableA(name, nullptr);
    server_ = new LoopbackServer;
    started_ = server_->Start("", "--listeners 3");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(started_) << server_->Error(); }

  static std::string Url(const std::string& path) { return server_->HttpUrl(path); }
  // A host that says "too many requests" is left alone by every task of
  // the run until its Retry-After is over: such answers come from hosts
  // (ports) of their own, one that blocks for an hour and one for a second.
  static std::string BlockingUrl(const std::string& path) {
    return server_->ListenerUrl(1, path);
  }
  static std::string PausingUrl(const std::string& path) {
    return server_->ListenerUrl(2, path);
  }
  static ServerStats Stats(const std::string& path) {
    const ServerStats stats = server_->StatsOf(path);
    EXPECT_TRUE(stats.ok) << path;
    return stats;
  }

  static LoopbackServer* server_;
  static bool started_;
};
LoopbackServer* CheckTest::server_ = nullptr;
bool CheckTest::started_ = false;

// One task each: what the check says of it, and what the server must have
// seen. All run at once in one check, so that the slow ones overlap.
struct Row {
  std::string why;
  std::string address;  // as stored in the task
  std::string referer;
  std::string status;  // --tsv words
  std::string b;
  std::string or_b = "";  // another b that is right too (see the reset)
};

TEST_F(CheckTest, EachAnswerGivesItsStatusAndReason) {
  const std::string page = Url("/pages/series.html");
  const std::string wrapped =
      "thunder://" + Base64("AA" + Url("/file/10/wrapped") + "ZZ");
  const std::string ed2k = "ed2k://|file|x.iso|100|0123456789ABCDEF0123456789ABCDEF|/";
  const std::vector<Row> rows = {
      {"200 with Content-Length", Url("/norange/1000/len"), "", "alive", "1000"},
      {"200 without Content-Length", Url("/nolen/1000/nolen"), "", "alive", ""},
      {"206: the total of Content-Range", Url("/file/5000/part"), "", "alive", "5000"},
      {"a range ignored on a large body", Url("/norange/4000000000/big"), "", "alive",
       "4000000000"},
      {"301", Url("/redirect/301/file/10/m301"), "", "moved", Url("/file/10/m301")},
      {"308", Url("/redirect/308/file/10/m308"), "", "moved", Url("/file/10/m308")},
      {"302", Url("/redirect/302/file/10/t302"), "", "alive", "10"},
      {"303", Url("/redirect/303/file/10/t303"), "", "alive", "10"},
      {"307", Url("/redirect/307/file/10/t307"), "", "alive", "10"},
      // A temporary hop anywhere: the address is not moved for good.
      {"301 then 302", Url("/redirect/301/redirect/302/file/10/mixed"), "", "alive",
       "10"},
      {"a redirect loop", Url("/loop/loop"), "", "error", "too-many-redirects"},
      {"a redirect to file:", Url("/redirect/302/tofile?to=file:///C:/x.bin"), "",
       "error", "bad-redirect"},
      {"a redirect to ftp:", Url("/redirect/302/toftp?to=ftp://127.0.0.1/x.bin"), "",
       "error", "bad-redirect"},
      {"404", Url("/status/404/gone"), "", "dead", "http-404"},
      {"410", Url("/status/410/gone"), "", "dead", "http-410"},
      {"401", Url("/status/401/login"), "", "forbidden", "http-401"},
      {"403", Url("/status/403/expired"), "", "forbidden", "http-403"},
      {"429, Retry-After: 1, waited", PausingUrl("/fail/1/429/file/10/ra1?retry-after=1"),
       "", "alive", "10"},
      {"429, Retry-After: 3600, busy at once", BlockingUrl("/retry-after/3600/long"), "",
       "busy", "http-429"},
      {"503 then 200", Url("/fail/1/503/file/10/s503"), "", "alive", "10"},
      {"503 each time: two retries", Url("/status/503/always"), "", "busy", "http-503"},
      {"500 each time", Url("/status/500/broken"), "", "error", "http-500"},
      {"accepts and never answers", Url("/hang/hang"), "", "error", "timeout"},
      {"headers one byte a second", Url("/slow-headers/slow"), "", "error", "timeout"},
      // Wine's WinHTTP fails a reset before the answer now with a reset's
      // code, now with a garbage answer's (12152), as the RST meets its read.
      {"reset", Url("/reset/reset"), "", "error", "reset", "bad-answer"},
      {"a garbage status line", Url("/garbage/garbage"), "", "error", "bad-answer"},
      {"nothing listens", server_->DeadUrl("/file/10/dead"), "", "error", "refused"},
      {"needs its Referer, has it", Url("/need-referer/file/10/ref"), page, "alive",
       "10"},
      {"needs a Referer, has none", Url("/need-referer/file/10/noref"), "", "forbidden",
       "http-403"},
      {"an ftp referring page is not sent", Url("/need-referer/file/10/ftpref"),
       "ftp://127.0.0.1/list.txt", "forbidden", "http-403"},
      {"a certificate trusted by nobody", server_->HttpsUrl("/file/10/tls"), "", "error",
       "tls"},
      {"thunder://", wrapped, "", "alive", "10"},
      {"ed2k://", ed2k, "", "unchecked", "ed2k"},
      {"no address", "", "", "unchecked", ""},
      // Two tasks, one request.
      {"same address, first", Url("/file/10/shared"), "", "alive", "10"},
      {"same address, second", Url("/file/10/shared"), "", "alive", "10"},
  };
  BatchFolder folder;
  std::vector<std::string> wanted, or_wanted;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string name = (i < 10 ? "r0" : "r") + std::to_string(i) + ".td.cfg";
    const std::string path = folder.Put(
        name, rows[i].address.empty() ? TaskBytes("no address here", "")
                                      : TaskBytes(rows[i].address, rows[i].referer));
    wanted.push_back(Tsv(rows[i].status, path, rows[i].address, rows[i].b));
    or_wanted.push_back(Tsv(rows[i].status, path, rows[i].address, rows[i].or_b));
  }
  const std::string refused = folder.Put("z.td.cfg", "");
  wanted.push_back(Tsv("refused", refused, Gbk("读取失败,请确定文件是否占用")));

  const BatchRun run =
      RunBatch({"check", "--tsv", "--timeout", kTimeout, folder.root()}, folder.root());
  ASSERT_FINISHED(run);
  EXPECT_EQ(run.exit_code, 1u);
  // Line by line, so that a difference names its case.
  const std::vector<std::string> shown = LinesOf(run.out);
  EXPECT_EQ(shown.size(), wanted.size()) << run.out;
  for (std::size_t i = 0; i < std::min(shown.size(), wanted.size()); ++i) {
    if (i < rows.size() && !rows[i].or_b.empty() && shown[i] == or_wanted[i]) continue;
    EXPECT_EQ(shown[i], wanted[i]) << (i < rows.size() ? rows[i].why : "");
  }
  EXPECT_EQ(run.err,
            Text("共 37 个任务文件: 有效 14, 已迁移 2, 失效 2, 被禁止 4, 繁忙 2, "
                 "出错 10, 未检查 2, 拒绝 1"));

  // What reached the server: the retries, and one request per address.
  const struct {
    const char* path;
    int count;
  } seen[] = {
      {"/status/404/gone", 1},         {"/status/403/expired", 1},
      {"/fail/1/429/file/10/ra1", 2},  {"/retry-after/3600/long", 1},
      {"/fail/1/503/file/10/s503", 2}, {"/status/503/always", 3},
      {"/status/500/broken", 3},       {"/garbage/garbage", 1},
      {"/file/10/wrapped", 1},         {"/file/10/shared", 1},
  };
  for (const auto& s : seen) EXPECT_EQ(Stats(s.path).count, s.count) << s.path;
  // A probe asks for one byte and names the program.
  const ServerStats part = Stats("/file/5000/part");
  EXPECT_EQ(part.range, "bytes=0-0");
  EXPECT_EQ(part.user_agent, "fenlodar-batch/" FENLODAR_VERSION);
  // The whole file was not read: the client closed after the headers.
  ServerStats big;
  EXPECT_TRUE(server_->WaitForStats(
      "/norange/4000000000/big", [](const ServerStats& s) { return s.closed_early; },
      milliseconds(10000), &big))
      << "body sent: " << big.body_sent;
  EXPECT_EQ(Stats("/need-referer/file/10/ref").referer, page);
  EXPECT_EQ(Stats("/need-referer/file/10/ftpref").referer, "");
}

// The limits hold: the server counts the most requests it held at once.
TEST_F(CheckTest, AtMostJobsInAllAndPerHostToOneHost) {
  const struct {
    const char* prefix;
    std::vector<std::string> limits;
    int most;
  } cases[] = {
      {"/delay/400/file/10/per-host", {"--per-host", "2"}, 2},
      {"/delay/400/file/10/jobs", {"--jobs", "3", "--per-host", "16"}, 3},
      {"/delay/400/file/10/one", {"--jobs=1"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    BatchFolder folder;
    for (int i = 0; i < 8; ++i)
      folder.Put("t" + std::to_string(i) + ".td.cfg",
                 TaskBytes(Url(std::string(c.prefix) + "/" + std::to_string(i)), ""));
    std::vector<std::string> args = {"check", "--tsv", "--timeout", "10"};
    args.insert(args.end(), c.limits.begin(), c.limits.end());
    args.push_back(folder.root());
    const BatchRun run = RunBatch(args, folder.root());
    ASSERT_FINISHED(run);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    const ServerStats stats = Stats(c.prefix);
    EXPECT_EQ(stats.under, 8);
    EXPECT_EQ(stats.max_active, c.most);
  }
}

// The lines a person reads: Chinese words for the status and the reason,
// the size in bytes, and a summary that counts each status.
TEST_F(CheckTest, HumanLinesSayItInWords) {
  BatchFolder folder;
  const std::string a = folder.Put("a.td.cfg", TaskBytes(Url("/file/2048/h-a"), ""));
  const std::string b = folder.Put("b.td.cfg", TaskBytes(Url("/nolen/5/h-b"), ""));
  const std::string c =
      folder.Put("c.td.cfg", TaskBytes(Url("/redirect/301/file/1/h-c"), ""));
  const std::string d = folder.Put("d.td.cfg", TaskBytes(Url("/status/404/h-d"), ""));
  const std::string e = folder.Put("e.td.cfg", TaskBytes(Url("/status/403/h-e"), ""));
  const std::string f =
      folder.Put("f.td.cfg", TaskBytes(BlockingUrl("/retry-after/3600/h-f"), ""));
  const std::string g = folder.Put("g.td.cfg", TaskBytes(server_->DeadUrl("/h-g"), ""));
  const std::string h = folder.Put("h.td.cfg", TaskBytes(Url("/garbage/h-h"), ""));
  const std::string i = folder.Put("i.td.cfg", TaskBytes("ftp://127.0.0.1/h-i.iso", ""));
  const std::string j = folder.Put("j.td.cfg", TaskBytes("no address here", ""));
  const std::string k = folder.Put("k.td.cfg", "");

  const BatchRun run =
      RunBatch({"check", "--timeout", kTimeout, folder.root()}, folder.root());
  ASSERT_FINISHED(run);
  EXPECT_EQ(run.exit_code, 1u);
  const auto address = [](const std::string& url) { return "原下载地址 " + url + "  "; };
  EXPECT_EQ(
      run.out,
      Line("有效", a, address(Url("/file/2048/h-a")) + "大小 2048 字节") +
          Line("有效", b, address(Url("/nolen/5/h-b")) + "大小未知") +
          Line(
              "已迁移", c,
              address(Url("/redirect/301/file/1/h-c")) + "新位置 " + Url("/file/1/h-c")) +
          Line("失效", d, address(Url("/status/404/h-d")) + "HTTP 404") +
          Line("被禁止", e, address(Url("/status/403/h-e")) + "HTTP 403") +
          Line("繁忙", f, address(BlockingUrl("/retry-after/3600/h-f")) + "HTTP 429") +
          Line("出错", g, address(server_->DeadUrl("/h-g")) + "连接被拒绝") +
          Line("出错", h, address(Url("/garbage/h-h")) + "应答无效") +
          Line("未检查", i, "原下载地址 ftp://127.0.0.1/h-i.iso  不检查这类地址: ftp") +
          Line("未检查", j, "原下载地址 (无)") +
          Line("拒绝", k, "读取失败,请确定文件是否占用") +
          Text("共 11 个任务文件: 有效 2, 已迁移 1, 失效 1, 被禁止 1, 繁忙 1, 出错 2, "
               "未检查 2, 拒绝 1"));
  // Not a console: no progress line, and nothing else on standard error.
  EXPECT_EQ(run.err, "");
}

// 0 only when every task is alive, moved or unchecked.
TEST_F(CheckTest, ExitStatusSaysWhetherEveryTaskIsAlive) {
  const std::string alive = Url("/file/10/x-alive");
  const struct {
    const char* why;
    std::vector<std::string> addresses;  // "" for a file that is no task file
    DWORD status;
  } cases[] = {
      {"alive", {alive}, 0},
      {"alive, moved, unchecked",
       {alive, Url("/redirect/308/file/10/x-moved"), "ed2k://|file|a|1|00|/"},
       0},
      {"and a dead one", {alive, Url("/status/410/x-dead")}, 1},
      {"and a forbidden one", {alive, Url("/status/401/x-forbidden")}, 1},
      {"and a busy one", {alive, BlockingUrl("/retry-after/3600/x-busy")}, 1},
      {"and an error", {alive, server_->DeadUrl("/x-error")}, 1},
      {"and a refused file", {alive, ""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BatchFolder folder;
    for (std::size_t i = 0; i < c.addresses.size(); ++i)
      folder.Put("t" + std::to_string(i) + ".td.cfg",
                 c.addresses[i].empty() ? std::string() : TaskBytes(c.addresses[i], ""));
    const BatchRun run =
        RunBatch({"check", "--tsv", "--timeout", kTimeout, folder.root()}, folder.root());
    ASSERT_FINISHED(run);
    EXPECT_EQ(run.exit_code, c.status) << run.out;
  }
}

// This test program's own handler: the Ctrl+C it sends its console must
// not end it.
BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }

// What an interrupted run left: its output, its status, and how long it
// took to end after Ctrl+C.
struct Interrupted {
  bool first_line = false;  // the first line came while the run went on
  bool ended = false;
  DWORD exit_code = 0;
  milliseconds took{0};
  std::string out;
  std::string err;
};

// Starts the exe on a console of this program's own, waits for its first
// line, then presses Ctrl+C. Under Wine a console control event reaches
// only processes of the sender's group on its console (measured: Ctrl+Break
// and events for another group fail with error 6 or 12), so the tool runs
// in this program's group, on a console made for it, its output on pipes.
Interrupted RunAndPressCtrlC(const std::vector<std::string>& args) {
  Interrupted result;
  FreeConsole();
  if (!AllocConsole()) return result;
  SetConsoleCtrlHandler(IgnoreControl, TRUE);
  std::string command_line = QuotedArgument(BatchExePath());
  for (const std::string& arg : args) command_line += " " + QuotedArgument(arg);
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  CreatePipe(&out_read, &out_write, &inherit, 1 << 16);
  CreatePipe(&err_read, &err_write, &inherit, 1 << 16);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr,
                                      TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(out_write);
  CloseHandle(err_write);
  const auto drain = [](HANDLE pipe, std::string& into) {
    DWORD available = 0;
    char buffer[4096];
    DWORD got = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) &&
           available > 0 && ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) &&
           got > 0)
      into.append(buffer, got);
  };
  if (started) {
    const auto give_up =
        std::chrono::steady_clock::now() + fenlodar::testing::Scaled(milliseconds(20000));
    while (std::chrono::steady_clock::now() < give_up &&
           WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
      drain(out_read, result.out);
      if (result.out.find("\r\n") != std::string::npos) {
        result.first_line = true;
        break;
      }
    }
    if (result.first_line) {
      const auto pressed = std::chrono::steady_clock::now();
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      // Far less than the hanging request's own deadline.
      result.ended = WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0;
      result.took = std::chrono::duration_cast<milliseconds>(
          std::chrono::steady_clock::now() - pressed);
    }
    if (!result.ended) TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
    GetExitCodeProcess(process.hProcess, &result.exit_code);
    drain(out_read, result.out);
    drain(err_read, result.err);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out_read);
  CloseHandle(err_read);
  return result;
}

// Ctrl+C ends the run soon, with the lines already printed (each reached
// the pipe as it came), the summary of those and status 1.
TEST_F(CheckTest, CtrlCEndsTheRunWithWhatItFound) {
  BatchFolder folder;
  const std::string a = folder.Put("a.td.cfg", TaskBytes(Url("/file/10/c-a"), ""));
  folder.Put("b.td.cfg", TaskBytes(Url("/hang/c-b"), ""));
  folder.Put("c.td.cfg", TaskBytes(Url("/file/10/c-c"), ""));
  const Interrupted run = RunAndPressCtrlC({"check", "--timeout", "60", folder.root()});
  ASSERT_TRUE(run.first_line) << run.out << run.err;
  EXPECT_TRUE(run.ended) << "still running " << run.took.count() << " ms after Ctrl+C";
  std::printf("ended %lld ms after Ctrl+C\n", static_cast<long long>(run.took.count()));
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.out,
            Line("有效", a, "原下载地址 " + Url("/file/10/c-a") + "  大小 10 字节") +
                Text("共 1 个任务文件: 有效 1, 已迁移 0, 失效 0, 被禁止 0, 繁忙 0, "
                     "出错 0, 未检查 0, 拒绝 0"));
  EXPECT_EQ(run.err, Text("fenlodar-batch: 已中断"));
}

}  // namespace
}  // namespace fenlodar::batch_e2e
