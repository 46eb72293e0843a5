// The platform boundary of the WinHTTP backend: every WinHTTP call it makes
// goes through one table of function pointers, which starts out holding the
// real calls. Tests replace entries one at a time to make a chosen call
// fail as Windows documents it (a host that does not resolve is
// WinHttpSendRequest failing with ERROR_WINHTTP_NAME_NOT_RESOLVED), so no
// test needs the outside world.
//
// The table is not part of the network layer's interface: only the backend
// and its tests include this header. Entries are read by the request
// threads, so a test sets them before it starts requests.
#pragma once

#include <windows.h>
#include <winhttp.h>

namespace fenlodar::net {

struct WinHttpCalls {
  decltype(&::WinHttpOpen) WinHttpOpen;
  decltype(&::WinHttpConnect) WinHttpConnect;
  decltype(&::WinHttpOpenRequest) WinHttpOpenRequest;
  decltype(&::WinHttpSetOption) WinHttpSetOption;
  decltype(&::WinHttpSetTimeouts) WinHttpSetTimeouts;
  decltype(&::WinHttpAddRequestHeaders) WinHttpAddRequestHeaders;
  decltype(&::WinHttpSendRequest) WinHttpSendRequest;
  decltype(&::WinHttpReceiveResponse) WinHttpReceiveResponse;
  decltype(&::WinHttpQueryHeaders) WinHttpQueryHeaders;
  decltype(&::WinHttpQueryDataAvailable) WinHttpQueryDataAvailable;
  decltype(&::WinHttpReadData) WinHttpReadData;
  decltype(&::WinHttpCloseHandle) WinHttpCloseHandle;
  decltype(&::WinHttpGetIEProxyConfigForCurrentUser)
      WinHttpGetIEProxyConfigForCurrentUser;
  decltype(&::WinHttpGetProxyForUrl) WinHttpGetProxyForUrl;
};

// The calls the backend makes; assign an entry to inject a fault.
WinHttpCalls& PlatformWinHttpCalls();
// The real calls, to put an entry back.
const WinHttpCalls& RealWinHttpCalls();

}  // namespace fenlodar::net
