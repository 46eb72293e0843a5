// Asks many addresses at once, politely: at most so many requests in all
// and to one host, redirects followed one hop at a time, transient
// failures tried again after a pause, a host that said "too many
// requests" left alone until it said to come back, one deadline per
// request. Each distinct address of a kind is asked once per run; every
// caller that asks for it gets the same result.
//
// The fetcher is single-threaded: Run() loops, starting what the limits
// allow and handing each finished fetch to its callbacks, which may ask
// for more fetches (a page read after a dead download, its candidates
// after the page).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "transport.h"

namespace fenlodar::net {

struct Limits {
  int jobs = 16;     // requests at once, in all
  int per_host = 4;  // requests at once to one host and port
  Duration timeout = std::chrono::seconds(20);  // per request, every phase
};

// What an address turned out to be, after redirects and retries.
enum class Verdict {
  kAlive,      // the last answer was 2xx
  kMoved,      // alive, reached only through permanent redirects (301, 308)
  kDead,       // 404 or 410
  kForbidden,  // 401 or 403
  kBusy,       // 429 or 503 after the retries, or a Retry-After too long to wait
  kError,      // anything else
};

struct FetchResult {
  Verdict verdict = Verdict::kError;
  // The fixed word of a verdict other than alive and moved: "http-404",
  // "timeout", "host-not-found", "refused", "reset", "tls",
  // "too-many-redirects", "bad-redirect", "bad-answer".
  std::string word;
  std::string final_url;          // the address that answered last
  std::optional<std::uint64_t> size;  // alive: the file's size if the server says
  std::string content_type;       // page reads: the Content-Type header
  std::string body;               // page reads: up to the limit
};

enum class FetchKind {
  kProbe,  // a download address: headers only
  kPage,   // a referring page: its body, up to kMaxPageBytes
};
inline constexpr std::size_t kMaxPageBytes = 4u << 20;

class Fetcher {
 public:
  using Done = std::function<void(const FetchResult&)>;
  Fetcher(Transport& transport, Limits limits);
  ~Fetcher();
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;

  // Asks for `url` (absolute http or https, visible ASCII). `referer` goes
  // with the first request for it; a second ask for the same url and kind
  // gets the first one's result, whatever its referer. `done` is called
  // from Run(), never from inside Fetch. A page's body goes only to the
  // callbacks waiting when it arrives: a later ask gets it empty.
  void Fetch(const std::string& url, const std::string& referer, FetchKind kind, Done done);

  // Runs until no fetch is pending; false when the run was interrupted
  // first (the callbacks of the unfinished fetches are then not called).
  bool Run();

 private:
  struct State;
  State* state_;
};

}  // namespace fenlodar::net
