// Web addresses, parsed and written as a browser does: the URL standard's
// basic parser for the special schemes http and https (backslashes as
// slashes, dot segments removed, the path percent-encoded in UTF-8 and the
// query in the page's charset, the host in lower case, default ports
// dropped). What comes out is visible ASCII, the only bytes an address in
// a task file can hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text_encoding.h"

namespace fenlodar::net {

// Parses `input` (UTF-8, as found on a page or in a Location header)
// against the absolute address `base` (may be empty when `input` is
// absolute). Gives the serialized address when it parses and its scheme
// is http or https; nothing when it does not parse or names another
// scheme (file:, ftp:, javascript:, ...).
std::optional<std::string> ResolveHttpUrl(std::string_view input, std::string_view base,
                                          Charset query_charset);

// The scheme of an address, lower case, without the colon: "http",
// "ed2k", "magnet"; empty when it has none.
std::string SchemeOf(std::string_view address);

// The parts of a serialized http or https address that a request needs.
struct HttpUrlParts {
  bool secure = false;  // https
  std::string host;     // as serialized: lower case, IPv6 in brackets
  int port = 0;         // the default port filled in
  std::string target;   // path and query, without the fragment
};
std::optional<HttpUrlParts> SplitHttpUrl(std::string_view url);

// "%XX" becomes its byte; a '%' without two hex digits stays as it is.
std::string PercentDecode(std::string_view s);

// "host:port": the key of the per-host limit.
std::string HostKeyOf(std::string_view url);

}  // namespace fenlodar::net
