// What only the call table can show: Windows' own error codes as Windows
// gives them, a host that does not resolve (no real lookup), and the
// system's proxy settings, each injected one call at a time.
#include "winhttp_calls.h"

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "suite_server.h"
#include "winhttp_transport.h"

namespace fenlodar::net {
namespace {

using fenlodar::testing::SuiteServerTest;
using std::chrono::seconds;

// What the fakes below give; set by each test before it asks.
DWORD g_error = 0;
std::wstring g_proxy;   // the manual proxy of the settings
std::wstring g_bypass;  // and its bypass list
bool g_auto_detect = false;
std::wstring g_auto_proxy;  // what the proxy discovery answers; empty: it fails
int g_discoveries = 0;

BOOL WINAPI FailingSend(HINTERNET, LPCWSTR, DWORD, LPVOID, DWORD, DWORD, DWORD_PTR) {
  SetLastError(g_error);
  return FALSE;
}

BOOL WINAPI FailingReceive(HINTERNET, LPVOID) {
  SetLastError(g_error);
  return FALSE;
}

LPWSTR GlobalCopy(const std::wstring& text) {
  if (text.empty()) return nullptr;
  auto* copy =
      static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
  wcscpy(copy, text.c_str());
  return copy;
}

BOOL WINAPI FakeProxySettings(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* config) {
  config->fAutoDetect = g_auto_detect;
  config->lpszAutoConfigUrl = nullptr;
  config->lpszProxy = GlobalCopy(g_proxy);
  config->lpszProxyBypass = GlobalCopy(g_bypass);
  return TRUE;
}

BOOL WINAPI FakeDiscovery(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS* options,
                          WINHTTP_PROXY_INFO* info) {
  ++g_discoveries;
  if (g_auto_proxy.empty() || !(options->dwFlags & WINHTTP_AUTOPROXY_AUTO_DETECT)) {
    SetLastError(ERROR_WINHTTP_AUTODETECTION_FAILED);
    return FALSE;
  }
  info->dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  info->lpszProxy = GlobalCopy(g_auto_proxy);
  info->lpszProxyBypass = nullptr;
  return TRUE;
}

Answer Ask(WinHttpTransport& transport, const std::string& url) {
  Request request;
  request.url = url;
  transport.Start(1, request, transport.Now() + seconds(20));
  std::vector<std::pair<std::uint64_t, Answer>> answers;
  while (answers.empty()) transport.Wait(transport.Now() + seconds(30), answers);
  return answers.front().second;
}

std::wstring WidePort(int port) { return L"127.0.0.1:" + std::to_wstring(port); }

// An address that only a proxy on the server's port reaches: asked
// directly, 127.0.0.2 has nothing listening and refuses, and no name is
// ever looked up.
std::string ProxiedUrl(int port, const std::string& path) {
  return "http://127.0.0.2:" + std::to_string(port) + path;
}

class WinHttpCallsTest : public SuiteServerTest {
 protected:
  void SetUp() override {
    SuiteServerTest::SetUp();
    if (HasFatalFailure()) return;
    g_error = 0;
    g_proxy.clear();
    g_bypass.clear();
    g_auto_detect = false;
    g_auto_proxy.clear();
    g_discoveries = 0;
    // The machine's own settings are never read here: an automatic
    // detection would look up names outside this machine.
    PlatformWinHttpCalls().WinHttpGetIEProxyConfigForCurrentUser = FakeProxySettings;
    PlatformWinHttpCalls().WinHttpGetProxyForUrl = FakeDiscovery;
  }
  void TearDown() override { PlatformWinHttpCalls() = RealWinHttpCalls(); }
};

TEST_F(WinHttpCallsTest, AHostThatDoesNotResolve) {
  PlatformWinHttpCalls().WinHttpSendRequest = FailingSend;
  g_error = ERROR_WINHTTP_NAME_NOT_RESOLVED;
  WinHttpTransport transport("t/1");
  EXPECT_EQ(Ask(transport, "http://no-such-host.invalid/file.bin").failure,
            Failure::kHostNotFound);
}

TEST_F(WinHttpCallsTest, WindowsOwnCodesForTheAnswer) {
  struct Case {
    DWORD error;
    Failure expected;
  };
  const Case cases[] = {
      {ERROR_WINHTTP_TIMEOUT, Failure::kTimeout},
      {ERROR_WINHTTP_CONNECTION_ERROR, Failure::kReset},
      {ERROR_WINHTTP_SECURE_FAILURE, Failure::kTls},
      {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, Failure::kBadAnswer},
  };
  for (const Case& c : cases) {
    g_error = c.error;
    PlatformWinHttpCalls().WinHttpReceiveResponse = FailingReceive;
    PlatformWinHttpCalls().WinHttpSendRequest = RealWinHttpCalls().WinHttpSendRequest;
    WinHttpTransport on_receive("t/1");
    EXPECT_EQ(Ask(on_receive, server_->HttpUrl("/file/10/codes.bin")).failure, c.expected)
        << c.error << " from WinHttpReceiveResponse";
    PlatformWinHttpCalls().WinHttpSendRequest = FailingSend;
    WinHttpTransport on_send("t/1");
    EXPECT_EQ(Ask(on_send, server_->HttpUrl("/file/10/codes.bin")).failure, c.expected)
        << c.error << " from WinHttpSendRequest";
  }
}

HANDLE g_release = nullptr;  // set: the blocked call returns

BOOL WINAPI BlockedReceive(HINTERNET, LPVOID) {
  // Blocks as Wine's WinHTTP does on a server that never answers, whatever
  // the timeouts say, until the test lets go.
  WaitForSingleObject(g_release, 120000);
  SetLastError(ERROR_WINHTTP_CONNECTION_ERROR);
  return FALSE;
}

TEST_F(WinHttpCallsTest, TheDeadlineAnswersWhateverWinHttpDoes) {
  g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  PlatformWinHttpCalls().WinHttpReceiveResponse = BlockedReceive;
  const int before = RunningWinHttpRequests();
  {
    WinHttpTransport transport("t/1");
    Request request;
    request.url = server_->HttpUrl("/file/10/blocked.bin");
    transport.Start(7, request, transport.Now() + std::chrono::milliseconds(500));
    std::vector<std::pair<std::uint64_t, Answer>> answers;
    // Without the transport's own deadline this waits the whole minute.
    transport.Wait(transport.Now() + seconds(60), answers);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, 7u);
    EXPECT_EQ(answers[0].second.failure, Failure::kTimeout);

    // The call returns later: its answer is not given a second time.
    SetEvent(g_release);
    const auto limit = std::chrono::steady_clock::now() + seconds(30);
    while (RunningWinHttpRequests() > before && std::chrono::steady_clock::now() < limit)
      Sleep(20);
    EXPECT_EQ(RunningWinHttpRequests(), before);
    answers.clear();
    transport.Wait(transport.Now() + std::chrono::milliseconds(200), answers);
    EXPECT_TRUE(answers.empty());
  }
  CloseHandle(g_release);
}

TEST(WinHttpErrors, EachCodeReadsAsItsFailure) {
  struct Case {
    unsigned long error;
    Failure expected;
  };
  const Case cases[] = {
      {ERROR_WINHTTP_TIMEOUT, Failure::kTimeout},
      {WSAETIMEDOUT, Failure::kTimeout},  // Wine, a request-handle timeout
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, Failure::kHostNotFound},
      {ERROR_WINHTTP_CANNOT_CONNECT, Failure::kRefused},
      {ERROR_WINHTTP_CONNECTION_ERROR, Failure::kReset},
      {ERROR_WINHTTP_SECURE_FAILURE, Failure::kTls},
      {ERROR_WINHTTP_SECURE_CHANNEL_ERROR,
       Failure::kTls},  // Wine, an untrusted certificate
      {ERROR_WINHTTP_SECURE_INVALID_CA, Failure::kTls},
      {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, Failure::kTls},
      {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, Failure::kTls},
      {ERROR_WINHTTP_SECURE_INVALID_CERT, Failure::kTls},
      {ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, Failure::kTls},
      {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, Failure::kBadAnswer},
      {ERROR_WINHTTP_INTERNAL_ERROR, Failure::kBadAnswer},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FailureOfWinHttpError(c.error), c.expected) << c.error;
}

TEST_F(WinHttpCallsTest, TheManualProxyOfTheSettingsCarriesTheRequest) {
  // The loopback server takes the proxy's part: it serves the path of the
  // absolute address it is asked, and no name is looked up here.
  g_proxy = WidePort(server_->HttpPort());
  WinHttpTransport transport("t/1");
  const Answer answer =
      Ask(transport, ProxiedUrl(server_->HttpPort(), "/file/10/manual-proxy.bin"));
  EXPECT_EQ(answer.failure, Failure::kNone);
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(server_->StatsOf("/file/10/manual-proxy.bin").count, 1);
}

TEST_F(WinHttpCallsTest, TheDiscoveredProxyComesBeforeTheManualOne) {
  g_auto_detect = true;
  g_auto_proxy = WidePort(server_->HttpPort());
  g_proxy = WidePort(server_->DeadPort());
  WinHttpTransport transport("t/1");
  const Answer answer =
      Ask(transport, ProxiedUrl(server_->HttpPort(), "/file/10/auto-proxy.bin"));
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(g_discoveries, 1);
  EXPECT_EQ(server_->StatsOf("/file/10/auto-proxy.bin").count, 1);
}

TEST_F(WinHttpCallsTest, AFailedDiscoveryFallsBackToTheManualProxyAndIsNotRepeated) {
  g_auto_detect = true;  // and the discovery fails
  g_proxy = WidePort(server_->HttpPort());
  WinHttpTransport transport("t/1");
  EXPECT_EQ(
      Ask(transport, ProxiedUrl(server_->HttpPort(), "/file/10/fallback-1.bin")).status,
      206);
  EXPECT_EQ(
      Ask(transport, ProxiedUrl(server_->HttpPort(), "/file/10/fallback-2.bin")).status,
      206);
  EXPECT_EQ(g_discoveries, 1);
}

TEST_F(WinHttpCallsTest, TheBypassListOfTheManualProxyGoesDirect) {
  g_proxy = WidePort(server_->HttpPort());
  g_bypass = L"127.0.0.2";
  WinHttpTransport transport("t/1");
  EXPECT_EQ(
      Ask(transport, ProxiedUrl(server_->HttpPort(), "/file/10/bypassed.bin")).failure,
      Failure::kRefused);
  EXPECT_EQ(server_->StatsOf("/file/10/bypassed.bin").count, 0);
}

TEST_F(WinHttpCallsTest, TheLoopbackIsNeverProxied) {
  g_auto_detect = true;
  g_auto_proxy = WidePort(server_->DeadPort());
  g_proxy = WidePort(server_->DeadPort());
  WinHttpTransport transport("t/1");
  EXPECT_EQ(Ask(transport, server_->HttpUrl("/file/10/direct.bin")).status, 206);
  EXPECT_EQ(g_discoveries, 0);
}

}  // namespace
}  // namespace fenlodar::net
