// The lines a person reads from `refresh`, and its exit status: each
// outcome in Chinese words, against pages that the tests' own server makes
// from its query.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "batch_fixtures.h"
#include "batch_lines.h"
#include "batch_run.h"
#include "loopback_server.h"

namespace fenlodar::batch_e2e {
namespace {

using fenlodar::testing::LoopbackServer;

// Every byte but letters and digits as %XX: the page's body in its query.
std::string Escaped(const std::string& bytes) {
  // Each byte that is not an ASCII letter or digit becomes %XX in upper-case hex. For example '<'
  // becomes "%3C" and a GBK byte 0xB5 becomes "%B5". Reading the byte as unsigned keeps high bytes
  // from printing as negative values.
  std::string out;
  for (const unsigned char c : bytes) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      // Room for '%', two hex digits and the terminating NUL.
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

class RefreshLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Deleting the proxy variables in this process means a run it starts cannot inherit one and
    // route its requests away from the loopback server.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "no_proxy", "NO_PROXY", "ALL_PROXY", "all_proxy"})
      SetEnvironmentVariableA(name, nullptr);
    // If the server cannot start, the test stops here with the server's reason.
    ASSERT_TRUE(server_.Start()) << server_.Error();
  }
  std::string Url(const std::string& path) const { return server_.HttpUrl(path); }
  // A page whose body links each of `links`.
  std::string Page(const std::string& name, const std::vector<std::string>& links) const {
    std::string body = "<html><body>";
    for (const std::string& link : links) body += "<a href=\"" + link + "\">x</a>";
    return Url("/page/" + name +
               "?type=text/html&body=" + Escaped(body + "</body></html>"));
  }
  LoopbackServer server_;
};

// Eight tasks, one per outcome. a's page links a live same-name file. b has no referrer, and c's
// referrer answers 404. d's only same-name link is dead. e's page links only another name. f has
// two live same-name links. g is alive, and h redirects to a live file.
TEST_F(RefreshLinesTest, EachOutcomeInWordsAndTheExitStatus) {
  BatchFolder folder;
  const std::string dead_a = Url("/status/404/a/ep01.mp4");
  const std::string found = Url("/file/10/new/ep01.mp4");
  const std::string a = folder.Put("a.td.cfg", TaskBytes(dead_a, Page("pa", {found})));
  const std::string dead_b = Url("/status/404/b/ep02.mp4");
  const std::string b = folder.Put("b.td.cfg", TaskBytes(dead_b, ""));
  const std::string dead_c = Url("/status/410/c/ep03.mp4");
  const std::string c = folder.Put("c.td.cfg", TaskBytes(dead_c, Url("/status/404/pc")));
  const std::string dead_d = Url("/status/404/d/ep04.mp4");
  const std::string d =
      folder.Put("d.td.cfg", TaskBytes(dead_d, Page("pd", {"/status/404/d2/ep04.mp4"})));
  const std::string dead_e = Url("/status/403/e/ep05.mp4");
  const std::string e =
      folder.Put("e.td.cfg", TaskBytes(dead_e, Page("pe", {"/other.mp4"})));
  const std::string dead_f = Url("/status/404/f/ep06.mp4");
  const std::string f = folder.Put(
      "f.td.cfg",
      TaskBytes(dead_f, Page("pf", {"/file/10/f1/ep06.mp4", "/file/10/f2/ep06.mp4"})));
  const std::string g = folder.Put("g.td.cfg", TaskBytes(Url("/file/10/g/ep07.mp4"), ""));
  const std::string moved = Url("/redirect/301/file/10/h/ep08.mp4");
  const std::string h = folder.Put("h.td.cfg", TaskBytes(moved, ""));
  const std::optional<std::string> before = BytesOf(a);

  const BatchRun run =
      RunBatch({"refresh", "--timeout", "5", folder.root()}, folder.root());
  ASSERT_FINISHED(run);
  // Status 1 because some tasks are neither alive nor refreshed.
  EXPECT_EQ(run.exit_code, 1u);
  // Each line, except the refresh line, starts with the stored address followed by two spaces
  // before the outcome's words.
  const auto address = [](const std::string& url) { return "原下载地址 " + url + "  "; };
  EXPECT_EQ(
      run.out,
      Line("将刷新", a, dead_a + " -> " + found) +
          Line("无引用页", b, address(dead_b) + "没有网页形式的原下载引用页") +
          Line("无引用页", c, address(dead_c) + "原下载引用页: HTTP 404") +
          Line("未找到", d, address(dead_d) + "同名文件的链接 1 个, 都不可用") +
          Line("未找到", e, address(dead_e) + "引用页上没有同名文件的链接") +
          Line("不唯一", f, address(dead_f) + "同名文件的链接 2 个都可用, 不知该用哪个") +
          Line("有效", g, address(Url("/file/10/g/ep07.mp4")) + "大小 10 字节") +
          // Left alone: it answers, moved or not.
          Line("有效", h, address(moved) + "新位置 " + Url("/file/10/h/ep08.mp4")) +
          Text("共 8 个任务文件: 有效 2, 将刷新 1, 已刷新 0, 繁忙 0, 未检查 0, 无引用页 "
               "2, "
               "未找到 2, 不唯一 1, 拒绝 0, 失败 0"));
  EXPECT_EQ(run.err, "");
  // Without --apply, task a's file keeps its exact bytes even though a refresh was found.
  EXPECT_EQ(BytesOf(a), before);
}

// 0 when every task is alive or refreshed (or would be); --apply writes.
TEST_F(RefreshLinesTest, AliveAndRefreshedEndWithStatusZero) {
  BatchFolder folder;
  const std::string dead = Url("/status/404/z/ep09.mp4");
  const std::string found = Url("/file/10/z2/ep09.mp4");
  const std::string a = folder.Put("a.td.cfg", TaskBytes(dead, Page("pz", {found})));
  const std::string b = folder.Put("b.td.cfg", TaskBytes(Url("/file/10/z/ep10.mp4"), ""));
  const std::string alive_b =
      Line("有效", b, "原下载地址 " + Url("/file/10/z/ep10.mp4") + "  大小 10 字节");
  const BatchRun dry = RunBatch({"refresh", folder.root()}, folder.root());
  ASSERT_FINISHED(dry);
  // Every task is alive or would be refreshed, so a dry run also ends with 0.
  EXPECT_EQ(dry.exit_code, 0u) << dry.out;
  // Lines end in CRLF. The substring is the first line, including its line ending.
  EXPECT_EQ(dry.out.substr(0, dry.out.find("\r\n") + 2),
            Line("将刷新", a, dead + " -> " + found));

  const BatchRun apply = RunBatch({"refresh", "--apply", folder.root()}, folder.root());
  ASSERT_FINISHED(apply);
  EXPECT_EQ(apply.exit_code, 0u) << apply.out;
  EXPECT_EQ(apply.out,
            Line("已刷新", a, dead + " -> " + found) + alive_b +
                Text("共 2 个任务文件: 有效 1, 将刷新 0, 已刷新 1, 繁忙 0, 未检查 0, "
                     "无引用页 0, 未找到 0, 不唯一 0, 拒绝 0, 失败 0"));
  // After the write, only the address changes; the referring page stays as it was.
  EXPECT_EQ(BytesOf(a), TaskBytes(found, Page("pz", {found})));
}

}  // namespace
}  // namespace fenlodar::batch_e2e
