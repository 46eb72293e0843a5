#include "winhttp_transport.h"

#include <winsock2.h>
// winsock2.h before windows.h (through winhttp_calls.h)
#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "url.h"
#include "winhttp_calls.h"

namespace fenlodar::net {

namespace {

std::atomic<int> g_running{0};

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      length);
  return wide;
}

// A header value as bytes: WinHTTP widens each byte of a header to one
// character, and those narrow back to the bytes the server sent; anything
// wider is taken as text and given in UTF-8.
std::string Narrow(const std::wstring& wide) {
  if (std::all_of(wide.begin(), wide.end(), [](wchar_t c) { return c < 0x100; }))
    return std::string(wide.begin(), wide.end());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                          0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// Windows bypasses the proxy for its own machine whatever the settings say,
// and asking a proxy script about it would look up names for nothing.
bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

// The system's proxy settings, read once per run.
struct ProxySettings {
  bool read = false;
  bool auto_detect = false;
  std::wstring auto_config_url;
  std::wstring proxy;             // the manual proxy, empty for none
  std::wstring bypass;            // its bypass list
  bool automatic_failed = false;  // discovery failed once: not tried again
};

std::wstring TakeGlobalString(LPWSTR text) {
  if (text == nullptr) return std::wstring();
  std::wstring copy = text;
  GlobalFree(text);
  return copy;
}

}  // namespace

Failure FailureOfWinHttpError(unsigned long error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // Wine's word for a request-handle timeout
      return Failure::kTimeout;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return Failure::kHostNotFound;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
      return Failure::kRefused;
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
      return Failure::kReset;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:  // Wine's word for an untrusted certificate
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return Failure::kTls;
    default:
      // ERROR_WINHTTP_INVALID_SERVER_RESPONSE among them, which Wine also
      // gives for a connection reset before the answer.
      return Failure::kBadAnswer;
  }
}

// What the transport and its request threads share; it lives as long as the
// last of them.
struct WinHttpTransport::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, TimePoint> pending;  // started, not yet answered
  std::deque<std::pair<std::uint64_t, Answer>> answers;
  bool interrupted = false;
  std::wstring user_agent;
  // One session per proxy in use, keyed by proxy and bypass list; the key
  // "" is the direct one. Wine ignores a proxy set on a request handle, so
  // the proxy is chosen by the session, alike on Windows and Wine.
  std::map<std::wstring, HINTERNET> sessions;  // under `mutex`
  ProxySettings proxy;                         // under `mutex`

  ~Shared() {
    for (const auto& session : sessions)
      PlatformWinHttpCalls().WinHttpCloseHandle(session.second);
  }

  // The session for a proxy (none when `proxy_name` is empty); null if it
  // cannot be opened.
  HINTERNET SessionFor(const std::wstring& proxy_name, const std::wstring& bypass) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::wstring key =
        proxy_name.empty() ? std::wstring() : proxy_name + L"\n" + bypass;
    const auto found = sessions.find(key);
    if (found != sessions.end()) return found->second;
    const HINTERNET session = PlatformWinHttpCalls().WinHttpOpen(
        user_agent.c_str(),
        proxy_name.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY
                           : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
        proxy_name.empty() ? WINHTTP_NO_PROXY_NAME : proxy_name.c_str(),
        bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0);
    if (session != nullptr) sessions[key] = session;
    return session;
  }

  // Hands in a request's answer, unless its deadline already answered it.
  void Finish(std::uint64_t id, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex);
    if (pending.erase(id) == 0) return;
    answers.emplace_back(id, std::move(answer));
    changed.notify_all();
  }
};

namespace {

using Shared = WinHttpTransport::Shared;

struct Job {
  std::shared_ptr<Shared> shared;
  std::uint64_t id = 0;
  Request request;
  TimePoint deadline;
};

// Closes a WinHTTP handle when the request's work ends.
class Handle {
 public:
  explicit Handle(HINTERNET handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) PlatformWinHttpCalls().WinHttpCloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

Answer Failed(unsigned long error) {
  Answer answer;
  answer.failure = FailureOfWinHttpError(error);
  return answer;
}

Answer TimedOut() {
  Answer answer;
  answer.failure = Failure::kTimeout;
  return answer;
}

// The time left to the deadline, in whole milliseconds for WinHTTP's
// per-phase timeouts; 0 when it has passed.
int MillisecondsLeft(TimePoint deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), INT_MAX));
}

// Every phase's timeout on the request handle (the session's do not reach
// requests under Wine) set to the time left; false when none is left.
bool SetTimeoutsLeft(HINTERNET request, TimePoint deadline) {
  const int left = MillisecondsLeft(deadline);
  if (left == 0) return false;
  const WinHttpCalls& calls = PlatformWinHttpCalls();
  calls.WinHttpSetTimeouts(request, left, left, left, left);
  // Waiting for the answer's headers has a timeout of its own.
  DWORD response = static_cast<DWORD>(left);
  calls.WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response,
                         sizeof(response));
  return true;
}

void ReadSystemProxySettings(ProxySettings& settings) {
  settings.read = true;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!PlatformWinHttpCalls().WinHttpGetIEProxyConfigForCurrentUser(&config)) return;
  settings.auto_detect = config.fAutoDetect != FALSE;
  settings.auto_config_url = TakeGlobalString(config.lpszAutoConfigUrl);
  settings.proxy = TakeGlobalString(config.lpszProxy);
  settings.bypass = TakeGlobalString(config.lpszProxyBypass);
}

struct ProxyChoice {
  std::wstring proxy;  // empty: direct
  std::wstring bypass;
};

// The proxy the system's settings choose for `url`: the automatic
// configuration (detected, or from its script's address) when there is one
// and it answers, else the manual proxy with its bypass list, else none.
ProxyChoice ChooseProxy(Shared& shared, const std::string& url, const std::string& host) {
  ProxyChoice choice;
  if (IsLoopbackHost(host)) return choice;
  ProxySettings settings;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.proxy.read) ReadSystemProxySettings(shared.proxy);
    settings = shared.proxy;
  }
  if ((settings.auto_detect || !settings.auto_config_url.empty()) &&
      !settings.automatic_failed) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (settings.auto_detect) {
      options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags =
          WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!settings.auto_config_url.empty()) {
      options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = settings.auto_config_url.c_str();
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    const std::wstring wide_url = Wide(url);
    const HINTERNET direct = shared.SessionFor(std::wstring(), std::wstring());
    if (direct != nullptr && PlatformWinHttpCalls().WinHttpGetProxyForUrl(
                                 direct, wide_url.c_str(), &options, &info)) {
      if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY &&
          info.lpszProxy != nullptr) {
        choice.proxy = info.lpszProxy;
        if (info.lpszProxyBypass != nullptr) choice.bypass = info.lpszProxyBypass;
      }
      if (info.lpszProxy != nullptr) GlobalFree(info.lpszProxy);
      if (info.lpszProxyBypass != nullptr) GlobalFree(info.lpszProxyBypass);
      return choice;  // the configuration's answer stands, "direct" included
    }
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.proxy.automatic_failed = true;
  }
  choice.proxy = settings.proxy;
  choice.bypass = settings.bypass;
  return choice;
}

// One header's value as the server sent it; empty when absent.
std::string HeaderOf(HINTERNET request, DWORD which) {
  DWORD size = 0;
  PlatformWinHttpCalls().WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX,
                                             WINHTTP_NO_OUTPUT_BUFFER, &size,
                                             WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::string();
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!PlatformWinHttpCalls().WinHttpQueryHeaders(
          request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
          WINHTTP_NO_HEADER_INDEX))
    return std::string();
  value.resize(size / sizeof(wchar_t));
  return Narrow(value);
}

// Reads up to `limit` bytes of the body; stops at the deadline too.
bool ReadBody(HINTERNET request, std::size_t limit, TimePoint deadline, std::string& body,
              unsigned long& error) {
  const WinHttpCalls& calls = PlatformWinHttpCalls();
  char buffer[16384];
  while (body.size() < limit) {
    if (!SetTimeoutsLeft(request, deadline)) {
      error = ERROR_WINHTTP_TIMEOUT;
      return false;
    }
    const DWORD want = static_cast<DWORD>(std::min(sizeof(buffer), limit - body.size()));
    DWORD got = 0;
    if (!calls.WinHttpReadData(request, buffer, want, &got)) {
      error = GetLastError();
      return false;
    }
    if (got == 0) break;  // the end of the body
    body.append(buffer, got);
  }
  return true;
}

Answer Perform(Shared& shared, const Request& request, TimePoint deadline) {
  const std::optional<HttpUrlParts> parts = SplitHttpUrl(request.url);
  if (!parts) {
    Answer answer;
    answer.failure = Failure::kBadAnswer;
    return answer;
  }
  const WinHttpCalls& calls = PlatformWinHttpCalls();
  std::string host = parts->host;
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  const ProxyChoice proxy = ChooseProxy(shared, request.url, parts->host);
  const HINTERNET session = shared.SessionFor(proxy.proxy, proxy.bypass);
  if (session == nullptr) return Failed(GetLastError());
  const Handle connection(calls.WinHttpConnect(
      session, Wide(host).c_str(), static_cast<INTERNET_PORT>(parts->port), 0));
  if (connection.get() == nullptr) return Failed(GetLastError());
  const Handle handle(calls.WinHttpOpenRequest(
      connection.get(), L"GET", Wide(parts->target).c_str(), nullptr, WINHTTP_NO_REFERER,
      WINHTTP_DEFAULT_ACCEPT_TYPES, parts->secure ? WINHTTP_FLAG_SECURE : 0));
  if (handle.get() == nullptr) return Failed(GetLastError());
  const HINTERNET req = handle.get();

  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  calls.WinHttpSetOption(req, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof(never));
  std::string headers;
  if (!request.referer.empty()) headers += "Referer: " + request.referer + "\r\n";
  if (request.probe) headers += "Range: bytes=0-0\r\n";
  if (!headers.empty()) {
    const std::wstring wide = Wide(headers);
    if (!calls.WinHttpAddRequestHeaders(
            req, wide.c_str(), static_cast<DWORD>(wide.size()),
            WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
      return Failed(GetLastError());
  }

  if (!SetTimeoutsLeft(req, deadline)) return TimedOut();
  if (!calls.WinHttpSendRequest(req, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return Failed(GetLastError());
  if (!SetTimeoutsLeft(req, deadline)) return TimedOut();
  if (!calls.WinHttpReceiveResponse(req, nullptr)) return Failed(GetLastError());

  Answer answer;
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!calls.WinHttpQueryHeaders(
          req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return Failed(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  answer.status = static_cast<int>(status);
  answer.location = HeaderOf(req, WINHTTP_QUERY_LOCATION);
  answer.content_range = HeaderOf(req, WINHTTP_QUERY_CONTENT_RANGE);
  answer.content_length = HeaderOf(req, WINHTTP_QUERY_CONTENT_LENGTH);
  answer.content_type = HeaderOf(req, WINHTTP_QUERY_CONTENT_TYPE);
  answer.retry_after = HeaderOf(req, WINHTTP_QUERY_RETRY_AFTER);
  // A probe reads no body: closing the handle now drops the connection, so
  // a server that ignored the range sends no more than is in flight.
  if (!request.probe && request.max_body > 0) {
    unsigned long error = 0;
    if (!ReadBody(req, request.max_body, deadline, answer.body, error))
      return Failed(error);
  }
  return answer;
}

DWORD WINAPI RunJob(LPVOID parameter) {
  Job* job = static_cast<Job*>(parameter);
  job->shared->Finish(job->id, Perform(*job->shared, job->request, job->deadline));
  delete job;
  --g_running;
  return 0;
}

}  // namespace

int RunningWinHttpRequests() { return g_running; }

WinHttpTransport::WinHttpTransport(const std::string& user_agent)
    : shared_(std::make_shared<Shared>()) {
  // Never WinHTTP's default proxy: under Wine it reads the proxy variables
  // of the environment, which no Windows program does.
  shared_->user_agent = Wide(user_agent);
}

WinHttpTransport::~WinHttpTransport() = default;

TimePoint WinHttpTransport::Now() { return std::chrono::steady_clock::now(); }

void WinHttpTransport::Start(std::uint64_t id, const Request& request,
                             TimePoint deadline) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->pending[id] = deadline;
  }
  Job* job = new Job{shared_, id, request, deadline};
  ++g_running;
  // A small stack each: up to 64 requests, and more left hanging, at once.
  constexpr SIZE_T kStackBytes = SIZE_T{256} << 10;
  HANDLE thread = CreateThread(nullptr, kStackBytes, RunJob, job,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    delete job;
    --g_running;
    shared_->Finish(id, Failed(ERROR_NOT_ENOUGH_MEMORY));
    return;
  }
  CloseHandle(thread);  // the thread runs on; nobody waits for it
}

void WinHttpTransport::Wait(TimePoint until,
                            std::vector<std::pair<std::uint64_t, Answer>>& answers) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  for (;;) {
    if (shared_->interrupted) return;
    // A request still running at its deadline is answered as timed out;
    // whatever its thread brings later is dropped.
    const TimePoint now = std::chrono::steady_clock::now();
    TimePoint wake = until;
    for (auto it = shared_->pending.begin(); it != shared_->pending.end();) {
      if (it->second <= now) {
        shared_->answers.emplace_back(it->first, TimedOut());
        it = shared_->pending.erase(it);
      } else {
        wake = std::min(wake, it->second);
        ++it;
      }
    }
    if (!shared_->answers.empty()) {
      for (auto& answer : shared_->answers) answers.push_back(std::move(answer));
      shared_->answers.clear();
      return;
    }
    if (now >= until) return;
    shared_->changed.wait_until(lock, wake);
  }
}

bool WinHttpTransport::Interrupted() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->interrupted;
}

void WinHttpTransport::Interrupt() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->interrupted = true;
  shared_->changed.notify_all();
}

}  // namespace fenlodar::net
