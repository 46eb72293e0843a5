#include "file_name.h"

#include "text_encoding.h"

namespace fenlodar::net {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a '%' without two hex digits stays as it is.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
        HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string FileNameOf(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  // The host is not part of the path: "http://host" has none.
  const std::size_t scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos) {
    const std::size_t path_start = url.find('/', scheme_end + 3);
    if (path_start == std::string_view::npos) return "";
    url.remove_prefix(path_start);
  }
  const std::size_t slash = url.rfind('/');
  const std::string name =
      PercentDecode(slash == std::string_view::npos ? url : url.substr(slash + 1));
  return IsValidUtf8(name) ? FromUtf8(name, Charset::kGbk) : name;
}

}  // namespace fenlodar::net
