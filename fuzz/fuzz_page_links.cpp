// The links of a page, from any bytes: every link AbsoluteLinksOf gives,
// and every link FindLinks gives once ResolveHttpUrl has taken it, is an
// absolute http or https address of visible ASCII that reads back as
// itself; nothing comes twice; on a UTF-8 page they are exactly what
// resolving each link against the whole base gives.
//
// Input: a head byte (its low two bits the Content-Type, the next two the
// page's address; bit 4 set: the address is read from the input instead,
// a length byte and that many bytes), then the page.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "page_links.h"
#include "text_encoding.h"
#include "url.h"

namespace {

using fenlodar::fuzzing::Check;
using fenlodar::fuzzing::InputReader;
using fenlodar::net::Charset;

bool IsVisibleAscii(const std::string& s) {
  for (char c : s)
    if (c < 0x21 || c > 0x7E) return false;  // char 0x80.. is negative
  return true;
}

// What a link handed on to the network must be.
void CheckAskable(const std::string& link, const char* what) {
  Check(!link.empty() && IsVisibleAscii(link), what);
  const std::string scheme = fenlodar::net::SchemeOf(link);
  Check(scheme == "http" || scheme == "https", what);
  Check(fenlodar::net::SplitHttpUrl(link).has_value(), what);
  // Written as a browser writes it: resolving it again changes nothing.
  // (Being ASCII, it reads the same in the query of any charset.)
  Check(fenlodar::net::ResolveHttpUrl(link, "", Charset::kUtf8) == link, what);
}

std::string WithoutFragment(std::string url) {
  const std::size_t hash = url.find('#');
  if (hash != std::string::npos) url.erase(hash);
  return url;
}

// AbsoluteLinksOf as its rules say, plainly: every link resolved against
// the whole base, the page's <base href> resolved against its address.
std::vector<std::string> ModelLinks(const std::vector<std::string>& raw,
                                    const std::string& base_href,
                                    const std::string& page_url) {
  using fenlodar::net::ResolveHttpUrl;
  std::optional<std::string> base = ResolveHttpUrl(page_url, "", Charset::kUtf8);
  if (!base_href.empty())
    if (auto resolved = ResolveHttpUrl(base_href, base.value_or(""), Charset::kUtf8))
      base = resolved;
  std::vector<std::string> links;
  std::set<std::string> seen;
  for (const std::string& link : raw)
    if (auto url = ResolveHttpUrl(link, base.value_or(""), Charset::kUtf8))
      if (seen.insert(WithoutFragment(*url)).second)
        links.push_back(WithoutFragment(*url));
  return links;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kContentTypes[] = {"", "text/html; charset=utf-8",
                                              "text/html; charset=gbk",
                                              "text/html; charset=windows-1252"};
  // The charset each Content-Type names; a page without one is read here
  // as UTF-8.
  static const Charset kCharsets[] = {Charset::kUtf8, Charset::kUtf8, Charset::kGbk,
                                      Charset::kLatin1};
  static const char* const kPageUrls[] = {"http://h.example/dir/page.html",
                                          "https://s.example:8443/a/b/?q=1#f", "",
                                          "http://[::1]/x/"};
  InputReader input(data, size);
  const std::uint8_t head = input.Byte();
  const std::string content_type = kContentTypes[head & 3];
  const std::string page_url =
      head & 0x10 ? input.Bytes(input.Byte()) : kPageUrls[(head >> 2) & 3];
  const std::string page = input.Rest();

  const std::vector<std::string> links =
      fenlodar::net::AbsoluteLinksOf(page, content_type, page_url);
  std::set<std::string> distinct;
  for (const std::string& link : links) {
    CheckAskable(link, "AbsoluteLinksOf gives an askable address");
    Check(link.find('#') == std::string::npos, "AbsoluteLinksOf drops the fragment");
    Check(distinct.insert(link).second, "AbsoluteLinksOf gives each link once");
  }

  // The finder on the raw bytes, and the resolver on what it finds.
  std::string base_href;
  const std::vector<std::string> raw = fenlodar::net::FindLinks(page, base_href);
  for (const std::string& link : raw) {
    Check(!link.empty(), "FindLinks gives no empty link");
    const char first = link.front(), last = link.back();
    Check(first != ' ' && first != '\t' && first != '\n' && first != '\f' &&
              first != '\r' && last != ' ' && last != '\t' && last != '\n' &&
              last != '\f' && last != '\r',
          "FindLinks strips white space");
    if (const auto url =
            fenlodar::net::ResolveHttpUrl(link, page_url, kCharsets[head & 3]))
      CheckAskable(*url, "ResolveHttpUrl gives an askable address");
  }
  if (const auto base =
          fenlodar::net::ResolveHttpUrl(base_href, page_url, Charset::kUtf8))
    CheckAskable(*base, "the base resolves to an askable address");

  // On a page given as UTF-8, the links are the plain model's: handing
  // each link only the part of the base it needs changes nothing.
  if ((head & 3) == 1 && fenlodar::net::IsValidUtf8(page) &&
      page.compare(0, 3, "\xEF\xBB\xBF") != 0)
    Check(links == ModelLinks(raw, base_href, page_url),
          "AbsoluteLinksOf resolves as against the whole base");
  return 0;
}
