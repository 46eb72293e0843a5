// The tests' own web server, started from a Windows test program: it comes
// up, answers by the path and counts what it saw.
#include "loopback_server.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace fenlodar::testing {
namespace {

TEST(LoopbackServer, ServesByPathAndCountsWhatItSaw) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start()) << server.Error();
  EXPECT_NE(server.HttpPort(), server.HttpsPort());
  EXPECT_NE(server.HttpPort(), server.DeadPort());

  const std::string answer = RawHttpGet(server.HttpPort(), "/file/5/helper.bin");
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_EQ(answer.substr(answer.size() - 5), "01234");

  const ServerStats stats = server.StatsOf("/file/5/helper.bin");
  ASSERT_TRUE(stats.ok);
  EXPECT_EQ(stats.count, 1);
  EXPECT_EQ(server.StatsOf("/file").under, 1);
  EXPECT_EQ(server.StatsOf("/file/5/other.bin").count, 0);
}

TEST(LoopbackServer, ServesTheFilesOfAFolder) {
  const TempFolder folder;
  folder.Put("page.html", "<a href=x>");
  LoopbackServer server;
  ASSERT_TRUE(server.Start(folder.path())) << server.Error();
  const std::string answer = RawHttpGet(server.HttpPort(), "/files/page.html");
  ASSERT_GE(answer.size(), 10u);
  EXPECT_EQ(answer.substr(answer.size() - 10), "<a href=x>") << answer;
}

TEST(LoopbackServer, StopsWhenAsked) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start()) << server.Error();
  const int port = server.HttpPort();
  server.Stop();
  // Nothing listens there any more: the connection is refused.
  EXPECT_EQ(RawHttpGet(port, "/file/1/x"), "");
}

}  // namespace
}  // namespace fenlodar::testing
