// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include "loopback_server.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "test_time.h"

namespace fenlodar::testing {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A non-empty FENLODAR_PYTHON environment variable overrides the interpreter path built into the
// program.
std::string PythonPath() {
  const char* other = std::getenv("FENLODAR_PYTHON");
  return other != nullptr && *other != '\0' ? other : FENLODAR_PYTHON;
}

// The function-local static makes WSAStartup run once per process, and the result is reused on
// every later call.
bool EnsureWinsock() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// Both empty and non-numeric text give 0. Start treats a 0 port as a failed start.
int IntOf(const std::string& text) { return text.empty() ? 0 : std::atoi(text.c_str()); }

// The numbers of a JSON array of numbers, such as "[1, 2]".
std::vector<int> IntsOf(const std::string& json, const std::string& key) {
  // Example: `"listeners": [8001, 8002]` gives {8001, 8002}. The marker needs exactly one space
  // before '['. Commas are skipped one character at a time when strtol parses nothing.
  std::vector<int> values;
  const std::size_t at = json.find("\"" + key + "\": [");
  if (at == std::string::npos) return values;
  std::size_t i = json.find('[', at) + 1;
  while (i < json.size() && json[i] != ']') {
    char* end = nullptr;
    const long value = std::strtol(json.c_str() + i, &end, 10);
    if (end == json.c_str() + i) {
      ++i;
      continue;
    }
    values.push_back(static_cast<int>(value));
    i = static_cast<std::size_t>(end - json.c_str());
  }
  return values;
}

// A small file's bytes; empty when it is not there (yet).
std::string FileText(const std::string& path) {
  // All share modes are used, delete included, so the server can write or remove the file while it
  // is read. Reading stops at the first read that returns 0 bytes.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string text;
  char buffer[1024];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// This process's id as the Unix kernel knows it, read from /proc through
// Wine's Z: drive (which maps to /); 0 when it cannot be read.
int UnixProcessId() {
  // The stat line starts with the process id followed by a space, where atoi stops.
  const std::string stat = FileText("Z:\\proc\\self\\stat");
  return stat.empty() ? 0 : std::atoi(stat.c_str());
}

}  // namespace

LoopbackServer::~LoopbackServer() { Stop(); }

// The static counter gives each Start in this process its own folder, such as
// "fenlodar-server-<pid>-1", then "-2".
bool LoopbackServer::Start(const std::string& files_folder, const std::string& extra) {
  static int started = 0;
  char temp[MAX_PATH];
  if (GetTempPathA(MAX_PATH, temp) == 0) {
    error_ = "no temporary folder";
    return false;
  }
  folder_ = std::string(temp) + "fenlodar-server-" +
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++started);
  port_file_ = folder_ + "\\ports.json";
  const std::string unix_folder = UnixPathOf(folder_);
  // The server is a Unix program and gets Unix paths. A path with a space would be split into two
  // arguments.
  if (!CreateDirectoryA(folder_.c_str(), nullptr) || unix_folder.empty() ||
      unix_folder.find(' ') != std::string::npos) {
    error_ = "no plain Unix path for a new folder " + folder_;
    return false;
  }
  std::string command = PythonPath() + " " + FENLODAR_LOOPBACK_SERVER + " --port-file " +
                        unix_folder + "/ports.json";
  // The parent id is passed only when it could be read; without it, the server is not told to
  // watch this process.
  const int parent = UnixProcessId();
  if (parent > 0) command += " --parent-pid " + std::to_string(parent);
  if (!files_folder.empty()) {
    const std::string root = UnixPathOf(files_folder);
    if (root.empty() || root.find(' ') != std::string::npos) {
      error_ = "no plain Unix path for " + files_folder;
      return false;
    }
    command += " --root " + root;
  }
  if (!extra.empty()) command += " " + extra;

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  // CreateProcessA takes a writable command line, so the string is copied into a terminated
  // buffer.
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process_)) {
    error_ = "CreateProcessA failed (" + std::to_string(GetLastError()) + "): " + command;
    return false;
  }

  // Making the certificate takes the server a moment; a busy machine more.
  const auto limit = steady_clock::now() + Scaled(milliseconds(60000));
  std::string out;
  // Waiting for a newline keeps a partly written file from being parsed. The file is polled every
  // 20 ms for up to 60 s (scaled).
  while (out.find('\n') == std::string::npos) {
    if (steady_clock::now() > limit) {
      error_ = "no ports from the server within a minute: " + command;
      return false;
    }
    Sleep(20);
    out = FileText(port_file_);
  }
  http_ = IntOf(JsonValue(out, "http"));
  https_ = IntOf(JsonValue(out, "https"));
  dead_ = IntOf(JsonValue(out, "dead"));
  listeners_ = IntsOf(out, "listeners");
  // Any zero port or an empty listener list means the line was not read as expected.
  if (http_ == 0 || https_ == 0 || dead_ == 0 || listeners_.empty()) {
    error_ = "the server's ports line makes no sense: " + out;
    return false;
  }
  return true;
}

// Once fields are reset, a second call, such as the destructor after an explicit Stop, finds
// nothing left to do.
void LoopbackServer::Stop() {
  // /_stop is sent only when a port is known. An empty answer to /_stats/ means the listener now
  // refuses, and the wait gives up after 5 s (scaled).
  if (http_ != 0 && !RawHttpGet(http_, "/_stop").empty()) {
    // Gone once its listener refuses: the next test may count on that.
    const auto limit = steady_clock::now() + Scaled(milliseconds(5000));
    while (!RawHttpGet(http_, "/_stats/").empty() && steady_clock::now() < limit)
      Sleep(50);
  }
  http_ = 0;
  if (process_.hProcess != nullptr) {
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  process_ = {};
  // The file is deleted first, because RemoveDirectoryA removes only an empty folder.
  if (!port_file_.empty()) DeleteFileA(port_file_.c_str());
  if (!folder_.empty()) RemoveDirectoryA(folder_.c_str());
  port_file_.clear();
  folder_.clear();
}

std::string LoopbackServer::HttpUrl(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_) + path;
}

std::string LoopbackServer::HttpsUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(https_) + path;
}

std::string LoopbackServer::DeadUrl(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(dead_) + path;
}

std::string LoopbackServer::ListenerUrl(std::size_t index,
                                        const std::string& path) const {
  // `at` throws std::out_of_range for an index beyond the listeners the server reported.
  return "http://127.0.0.1:" + std::to_string(listeners_.at(index)) + path;
}

ServerStats LoopbackServer::StatsOf(const std::string& path) const {
  ServerStats stats;
  // Without a 200 status line or a header end, `ok` stays false and every count stays 0. The JSON
  // starts just past the blank line.
  const std::string answer = RawHttpGet(http_, "/_stats" + path);
  const std::size_t body = answer.find("\r\n\r\n");
  if (answer.rfind("HTTP/1.1 200", 0) != 0 || body == std::string::npos) return stats;
  const std::string json = answer.substr(body + 4);
  stats.ok = true;
  stats.count = IntOf(JsonValue(json, "count"));
  stats.under = IntOf(JsonValue(json, "under"));
  stats.max_active = IntOf(JsonValue(json, "max_active"));
  stats.referer = JsonValue(json, "referer");
  stats.range = JsonValue(json, "range");
  stats.user_agent = JsonValue(json, "user_agent");
  // Only the literal `true` counts as true.
  stats.closed_early = JsonValue(json, "closed_early") == "true";
  stats.body_sent = std::atoll(JsonValue(json, "body_sent").c_str());
  stats.tls_failures = IntOf(JsonValue(json, "tls_failures"));
  return stats;
}

bool LoopbackServer::WaitForStats(const std::string& path,
                                  const std::function<bool(const ServerStats&)>& done,
                                  milliseconds limit, ServerStats* last) const {
  // Asks every 50 ms. `last` receives the stats of each try, so on failure it holds the final
  // ones.
  const auto end = steady_clock::now() + Scaled(limit);
  for (;;) {
    const ServerStats stats = StatsOf(path);
    if (last != nullptr) *last = stats;
    if (stats.ok && done(stats)) return true;
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

// Reads until the server closes the connection or a receive waits 10 s, so a server that keeps the
// connection open delays the result by at most that long.
std::string RawHttpGet(int port, const std::string& path) {
  if (!EnsureWinsock()) return "";
  SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) return "";
  const DWORD timeout_ms = 10000;
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
             sizeof(timeout_ms));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(sock, request.data(), static_cast<int>(request.size()), 0) ==
        static_cast<int>(request.size())) {
      char buffer[4096];
      int got = 0;
      while ((got = recv(sock, buffer, sizeof(buffer), 0)) > 0)
        answer.append(buffer, got);
    }
  }
  closesocket(sock);
  return answer;
}

// The function is looked up at run time and is found only under Wine. Elsewhere the result is
// empty.
std::string UnixPathOf(const std::string& windows_path) {
  using ToUnix = char*(CDECL*)(const WCHAR*);
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) return "";
  // The length includes the terminating null, and the Unix path is released with HeapFree on the
  // process heap.
  const int length = MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, nullptr, 0);
  if (length <= 0) return "";
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide.data(), length);
  char* unix_path = to_unix(wide.c_str());
  if (unix_path == nullptr) return "";
  std::string result = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// Example: in `{"count": 3, "range": "bytes=0-0"}`, "count" gives "3", read up to the next ',' or
// '}', and "range" gives "bytes=0-0", read up to the closing quote.
std::string JsonValue(const std::string& json, const std::string& key) {
  const std::string marker = "\"" + key + "\": ";
  const std::size_t at = json.find(marker);
  if (at == std::string::npos) return "";
  std::size_t i = at + marker.size();
  if (i >= json.size()) return "";
  if (json[i] != '"') {
    const std::size_t end = json.find_first_of(",}", i);
    return json.substr(i, end == std::string::npos ? std::string::npos : end - i);
  }
  std::string value;
  for (++i; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      value += json[i];
      continue;
    }
    const char escaped = json[++i];
    if (escaped == 'u' && i + 4 < json.size()) {
      // The server's headers are Latin-1: every \u escape is one byte.
      value += static_cast<char>(std::strtol(json.substr(i + 1, 4).c_str(), nullptr, 16));
      i += 4;
    } else {
      // Any other escaped character, such as \" or \\, stands for itself.
      value += escaped == 'n'   ? '\n'
               : escaped == 't' ? '\t'
               : escaped == 'r' ? '\r'
                                : escaped;
    }
  }
  return value;
}

}  // namespace fenlodar::testing
