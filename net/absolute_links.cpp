// AbsoluteLinksOf: a page's links resolved as a browser resolves them.
//
// The resolver parses the base it is given on every call, so each link is
// handed only the part of the base it can depend on: a page may carry a
// base of megabytes (an address with a huge query, a <base href> made to
// be slow), and the whole of it for each of a hundred thousand links
// would be quadratic.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_links.h"
#include "text_encoding.h"
#include "url.h"

namespace fenlodar::net {

namespace {

// Resolving costs about the length of the link and of the base handed
// over. The links together are no longer than the page, but the bases
// handed over add up: past this many bytes of them, the links that need
// a base are no longer resolved. Eight times the largest page: only a
// page made to be slow (a base of many kilobytes, relative links by the
// hundred thousand) reaches it.
constexpr std::size_t kBaseBudget = 32u << 20;

// What a link needs of the base, judged by its start as the URL parser
// reads it.
enum class Needs {
  kNothing,       // "http://host/x", or a scheme other than the base's
  kOrigin,        // "/x", "//host/x": scheme and host
  kPath,          // "x", "../x", "?q": the path too, not the query
  kWholeAddress,  // "#f" or nothing: the base's address itself
};

// The parts of a serialized http or https base.
struct Base {
  std::string scheme;            // "http", "https"
  std::string origin;            // "http://user@host:port/"
  std::string without_query;     // up to the path's end
  std::string without_fragment;  // the address itself
};

std::optional<Base> BaseOf(std::string_view serialized) {
  const std::size_t colon = serialized.find(':');
  const std::size_t path = serialized.find('/', colon + 3);  // past "://"
  if (colon == std::string_view::npos || path == std::string_view::npos)
    return std::nullopt;
  Base base;
  base.scheme = serialized.substr(0, colon);
  base.origin = serialized.substr(0, path + 1);
  // Every '?' and '#' in the userinfo and the path is escaped.
  base.without_query = serialized.substr(0, serialized.find_first_of("?#"));
  base.without_fragment = serialized.substr(0, serialized.find('#'));
  return base;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSchemeChar(char c) {
  return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
bool IsSlash(char c) { return c == '/' || c == '\\'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The start of a link as the parser reads it: controls and spaces at
// either end dropped, tabs and newlines anywhere ignored. Enough of it for
// a scheme and the character after it; a longer scheme is not http or
// https, the base cannot matter to it, and kPath resolves it right.
std::string HeadOf(std::string_view link) {
  constexpr std::size_t kHeadBytes = 16;
  const auto is_control_or_space = [](char c) {
    return static_cast<unsigned char>(c) <= 0x20;
  };
  while (!link.empty() && is_control_or_space(link.front())) link.remove_prefix(1);
  while (!link.empty() && is_control_or_space(link.back())) link.remove_suffix(1);
  std::string head;
  for (std::size_t i = 0; i < link.size() && head.size() < kHeadBytes; ++i)
    if (link[i] != '\t' && link[i] != '\n' && link[i] != '\r') head += link[i];
  return head;
}

Needs NeedsOf(std::string_view link, const std::string& base_scheme) {
  const std::string head = HeadOf(link);
  std::size_t rest = 0;
  if (!head.empty() && IsAlpha(head[0])) {
    std::size_t k = 1;
    while (k < head.size() && IsSchemeChar(head[k])) ++k;
    if (k < head.size() && head[k] == ':') {
      std::string scheme;
      for (std::size_t j = 0; j < k; ++j) scheme += Lower(head[j]);
      if (scheme != base_scheme) return Needs::kNothing;
      rest = k + 1;  // "http:x" on an http page is relative: the rest decides
      if (rest + 1 < head.size() && IsSlash(head[rest]) && IsSlash(head[rest + 1]))
        return Needs::kNothing;  // a host of its own
    }
  }
  if (rest == head.size() || head[rest] == '#') return Needs::kWholeAddress;
  if (IsSlash(head[rest])) return Needs::kOrigin;
  return Needs::kPath;
}

// The address a page's relative links start from, serialized: its
// <base href> resolved against the page's address, or the address itself.
std::optional<std::string> BaseAddressOf(const std::string& base_href,
                                         std::string_view page_url, Charset charset) {
  std::optional<std::string> page = ResolveHttpUrl(page_url, "", Charset::kUtf8);
  if (base_href.empty()) return page;
  std::optional<std::string> base = ResolveHttpUrl(base_href, page ? *page : "", charset);
  return base ? base : page;
}

// Links in page order, each once. An open-addressed table of their places
// finds a link again in one probe of one array: a set of nodes costs a
// page of a hundred thousand links more than resolving them, in misses
// of the processor's cache.
class DistinctLinks {
 public:
  explicit DistinctLinks(std::size_t most) {
    std::size_t size = 16;
    while (size < 2 * most) size *= 2;  // at most half full: a probe ends
    slots_.resize(size);
    links_.reserve(most);
  }

  void Add(std::string link) {
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(link));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.place == 0) {
        links_.push_back(std::move(link));
        slot = {hash, static_cast<std::uint32_t>(links_.size())};
        return;
      }
      if (slot.hash == hash && links_[slot.place - 1] == link) return;
    }
  }

  std::vector<std::string> Take() { return std::move(links_); }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t place = 0;  // 1 + the link's index; 0: empty
  };
  std::vector<Slot> slots_;
  std::vector<std::string> links_;
};

}  // namespace

std::vector<std::string> AbsoluteLinksOf(std::string_view page,
                                         std::string_view content_type,
                                         std::string_view page_url) {
  const Charset charset = PageCharsetOf(content_type, page);
  std::string base_href;
  const std::vector<std::string> found = FindLinks(ToUtf8(page, charset), base_href);
  const std::optional<std::string> base_address =
      BaseAddressOf(base_href, page_url, charset);
  const std::optional<Base> base =
      base_address ? BaseOf(*base_address) : std::optional<Base>();

  DistinctLinks links(found.size());
  std::size_t base_bytes = 0;
  for (const std::string& link : found) {
    const Needs needs = NeedsOf(link, base ? base->scheme : "");
    std::optional<std::string> url;
    if (needs == Needs::kNothing) {
      url = ResolveHttpUrl(link, "", charset);
    } else if (needs == Needs::kWholeAddress) {
      if (base) url = base->without_fragment;
    } else if (base) {
      const std::string& given =
          needs == Needs::kOrigin ? base->origin : base->without_query;
      base_bytes += given.size();
      if (base_bytes <= kBaseBudget) url = ResolveHttpUrl(link, given, charset);
    }
    if (!url) continue;
    // A browser does not send the fragment: "a.zip#top" is "a.zip".
    url->erase(std::min(url->find('#'), url->size()));
    links.Add(std::move(*url));
  }
  return links.Take();
}

}  // namespace fenlodar::net
