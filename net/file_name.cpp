/*
 * Cuts a download address down to its last path segment, percent-decoded and held in GBK, so that
 * the same name taken from differently encoded pages compares equal.
 */
#include "file_name.h"

#include "text_encoding.h"
#include "url.h"

namespace fenlodar::net {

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
