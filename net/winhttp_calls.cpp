/*
 * Keeps a table of WinHTTP calls that starts as a copy of the real functions, next to a constant
 * table of the real ones for putting entries back.
 */
#include "winhttp_calls.h"

namespace fenlodar::net {

namespace {

constexpr WinHttpCalls kReal = {
    ::WinHttpOpen,
    ::WinHttpConnect,
    ::WinHttpOpenRequest,
    ::WinHttpSetOption,
    ::WinHttpSetTimeouts,
    ::WinHttpAddRequestHeaders,
    ::WinHttpSendRequest,
    ::WinHttpReceiveResponse,
    ::WinHttpQueryHeaders,
    ::WinHttpQueryDataAvailable,
    ::WinHttpReadData,
    ::WinHttpCloseHandle,
    ::WinHttpGetIEProxyConfigForCurrentUser,
    ::WinHttpGetProxyForUrl,
};

// A separate copy, so overwriting an entry here leaves kReal as it was for RealWinHttpCalls.
WinHttpCalls g_calls = kReal;

}  // namespace

WinHttpCalls& PlatformWinHttpCalls() { return g_calls; }
const WinHttpCalls& RealWinHttpCalls() { return kReal; }

}  // namespace fenlodar::net
