// The real transport on Windows: WinHTTP, Windows' own client, one
// synchronous request per worker thread. Redirects are never followed
// here (the fetcher follows them itself, alike on every Windows and Wine),
// the certificate checks are always on, and the system's proxy settings
// are used as Windows' own programs use them.
//
// A request blocked inside WinHTTP cannot be cancelled (under Wine closing
// its handle does not end the call), so at its deadline the request is
// answered as timed out and its thread is left to finish on its own; what
// the thread uses is shared with it and outlives the transport.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "transport.h"

namespace fenlodar::net {

// How a WinHTTP error code (or the Winsock code Wine sometimes gives in its
// place) reads as a failure of the request.
Failure FailureOfWinHttpError(unsigned long error);

// Request threads still running, in all transports: a thread left behind at
// its deadline ends when WinHTTP lets it (tests watch it end).
int RunningWinHttpRequests();

class WinHttpTransport : public Transport {
 public:
  // `user_agent`: "fenlodar-batch/<version>".
  explicit WinHttpTransport(const std::string& user_agent);
  // Does not wait for threads still blocked in WinHTTP.
  ~WinHttpTransport() override;
  WinHttpTransport(const WinHttpTransport&) = delete;
  WinHttpTransport& operator=(const WinHttpTransport&) = delete;

  TimePoint Now() override;
  void Start(std::uint64_t id, const Request& request, TimePoint deadline) override;
  void Wait(TimePoint until,
            std::vector<std::pair<std::uint64_t, Answer>>& answers) override;
  bool Interrupted() override;

  // Ends the run: Wait returns at once from now on. Safe from any thread,
  // a console control handler's included.
  void Interrupt();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace fenlodar::net
