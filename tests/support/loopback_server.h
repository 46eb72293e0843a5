// The tests' own web server (tests/net_server/loopback_server.py), started
// from a Windows test program under Wine and asked what it saw.
//
// To use it:
//   1. Link fenlodar_loopback_server.
//   2. LoopbackServer server; ASSERT_TRUE(server.Start()) << server.Error();
//      (Start(folder) serves the files of a Windows folder under /files/.)
//   3. Ask server.HttpUrl("/file/100/a.bin") and the like; the scenarios
//      are listed at the top of the script.
//   4. server.StatsOf("/file/100/a.bin") says what the server saw.
// The server is a Unix program: Wine's CreateProcessA starts it directly,
// but hands it /dev/null for stdin and stdout (pipes do not reach a Unix
// program) and no exit code. So it writes its ports to a file in a fresh
// temporary folder, and it watches this process's Unix id (read from
// /proc/self through Z:): when this process ends, however it ends, the
// server stops by itself within a second, so a crashed test leaves nothing
// running. Arguments must be plain words: Wine splits them at spaces.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fenlodar::testing {

// What the server saw under one path (see /_stats/ in the script).
struct ServerStats {
  bool ok = false;  // the server answered the question
  int count = 0;    // requests for exactly the path
  int under = 0;    // requests under it
  int max_active = 0;
  std::string referer;
  std::string range;
  std::string user_agent;
  bool closed_early = false;
  std::int64_t body_sent = 0;
  int tls_failures = 0;
};

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Starts the server and waits for its ports. `files_folder`, a Windows
  // path, is served under /files/; `extra` are more plain arguments (no
  // quotes: Wine passes them to a Unix program split at spaces), such as
  // "--listeners 10 --delay-ms 100". False, with Error() saying why, when
  // it did not come up.
  bool Start(const std::string& files_folder = "", const std::string& extra = "");
  // Asks the server to stop and waits a little for it; the destructor does this.
  void Stop();
  const std::string& Error() const { return error_; }

  int HttpPort() const { return http_; }
  int HttpsPort() const { return https_; }
  int DeadPort() const { return dead_; }
  const std::vector<int>& Listeners() const { return listeners_; }

  // "http://127.0.0.1:<port><path>" and the like; `path` starts with "/".
  std::string HttpUrl(const std::string& path) const;
  std::string HttpsUrl(const std::string& path) const;
  std::string DeadUrl(const std::string& path) const;
  std::string ListenerUrl(std::size_t index, const std::string& path) const;

  ServerStats StatsOf(const std::string& path) const;
  // Asks again until `done` holds, for at most `limit` (scaled by the
  // test time factor). False when it never did: the caller fails the test.
  bool WaitForStats(const std::string& path,
                    const std::function<bool(const ServerStats&)>& done,
                    std::chrono::milliseconds limit, ServerStats* last = nullptr) const;

 private:
  PROCESS_INFORMATION process_{};
  std::string folder_;
  std::string port_file_;
  int http_ = 0;
  int https_ = 0;
  int dead_ = 0;
  std::vector<int> listeners_;
  std::string error_;
};

// One plain GET over a raw socket to 127.0.0.1:`port`, read to the end:
// the whole answer, headers included; empty when it failed.
std::string RawHttpGet(int port, const std::string& path);

// The Unix path of a Windows path, as Wine maps it; empty if it cannot.
std::string UnixPathOf(const std::string& windows_path);

// A JSON object's value for `key` in the flat objects the server writes:
// the text of a string (escapes undone) or of a number or literal; empty
// when the key is absent.
std::string JsonValue(const std::string& json, const std::string& key);

}  // namespace fenlodar::testing
