/*
 * Checks AbsoluteLinksOf, which takes a page's bytes, its Content-Type header and its own address,
 * and returns the http and https links it finds. Most tests are tables of PageCase rows run
 * through ExpectAbsoluteLinks against one page address. The rows cover resolving against the page
 * or a <base> tag, dropping other schemes and bad hosts, removing duplicates and fragments, and
 * escaping names in UTF-8 while escaping queries in the page's charset. Further tests cross-check
 * every kind of link against ResolveHttpUrl, bound the work a huge base costs, and cover a page
 * whose own address is empty or not an address.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "page_links.h"
#include "url.h"

namespace fenlodar::net {
namespace {

using Links = std::vector<std::string>;

const std::string kPageUrl = "http://h.example/dir/page.html";

// `why` is printed when a row fails. An empty content_type means no header charset, which leaves
// the charset to the page's meta tag or its bytes.
struct PageCase {
  const char* why;
  std::string page;
  std::string content_type;
  Links expected;
};

// Takes the array by reference so its size N is known; each failure prints the row's `why` and the
// page.
template <std::size_t N>
void ExpectAbsoluteLinks(const PageCase (&cases)[N], const std::string& page_url) {
  for (const PageCase& c : cases)
    EXPECT_EQ(AbsoluteLinksOf(c.page, c.content_type, page_url), c.expected)
        << c.why << "\n  page: " << c.page;
}

TEST(AbsoluteLinksOf, ResolvesAgainstThePageOrItsBase) {
  // In "absolute base", the "a.zip" written before the <base> tag still resolves against that
  // base. A base that is no http address falls back to the page's own address.
  const PageCase cases[] = {
      {"relative", R"(<a href="a.zip">)", "", {"http://h.example/dir/a.zip"}},
      {"'../'", R"(<a href="../up/b.zip">)", "", {"http://h.example/up/b.zip"}},
      {"'../' past the root",
       R"(<a href="../../../b.zip">)",
       "",
       {"http://h.example/b.zip"}},
      {"from the root", R"(<a href="/f/c.zip">)", "", {"http://h.example/f/c.zip"}},
      {"scheme-relative",
       R"(<a href="//cdn.example/d.zip">)",
       "",
       {"http://cdn.example/d.zip"}},
      {"query only", R"(<a href="?id=7">)", "", {"http://h.example/dir/page.html?id=7"}},
      {"backslashes as slashes",
       R"(<a href="\\cdn.example\e.zip">)",
       "",
       {"http://cdn.example/e.zip"}},
      {"absolute, written as browsers send it",
       R"(<a href="HTTP://A.EXAMPLE:80/x y.zip">)",
       "",
       {"http://a.example/x%20y.zip"}},
      {"absolute base",
       R"(<a href="a.zip"><base href="http://b.example/files/"><a href="/r.zip">)",
       "",
       {"http://b.example/files/a.zip", "http://b.example/r.zip"}},
      {"relative base",
       R"(<base href="../files/"><a href="a.zip">)",
       "",
       {"http://h.example/files/a.zip"}},
      {"base that is no http address: the page's own",
       R"(<base href="http://:80/"><a href="a.zip">)",
       "",
       {"http://h.example/dir/a.zip"}},
      {"bare address", "get http://A.example/x.zip.", "", {"http://a.example/x.zip"}},
      {"&amp; in a query",
       R"(<a href="get?id=1&amp;f=a.zip">)",
       "",
       {"http://h.example/dir/get?id=1&f=a.zip"}},
      {"&#38; and &#x26;",
       R"(<a href="/g?a=1&#38;b=2&#x26;c=3">)",
       "",
       {"http://h.example/g?a=1&b=2&c=3"}},
  };
  ExpectAbsoluteLinks(cases, kPageUrl);
}

TEST(AbsoluteLinksOf, KeepsDistinctHttpLinksInPageOrder) {
  // Each result appears once, at its first place. "b.zip", "./b.zip" and the full address are one
  // link and keep the position of the first "b.zip". Fragments are cut before comparing, so
  // "a.zip#top" and "a.zip#x" count once, and a bare "#top" is the page itself.
  const PageCase cases[] = {
      {"other schemes dropped",
       R"~(<a href="javascript:go()"><a href="mailto:a@b.example"><a href="ftp://f.example/x">)~"
       R"(<a href="thunder://QUFodHRw"><a href="data:,x"><a href="https://s.example/y">)",
       "",
       {"https://s.example/y"}},
      {"the same link written three ways, once",
       R"(<a href="b.zip"><a href="a.zip"><a href="./b.zip"><a href="http://h.example/dir/b.zip">)",
       "",
       {"http://h.example/dir/b.zip", "http://h.example/dir/a.zip"}},
      {"without the fragment, which is never sent",
       R"(<a href="a.zip#top"><a href="a.zip#x"><a href="#top">)",
       "",
       {"http://h.example/dir/a.zip", "http://h.example/dir/page.html"}},
      {"attribute and bare text of one address",
       R"(<a href="http://a.example/x">http://a.example/x</a>)",
       "",
       {"http://a.example/x"}},
      {"hosts that do not parse dropped",
       R"(<a href="http://a b/"><a href="http://[x]/">)",
       "",
       {}},
  };
  ExpectAbsoluteLinks(cases, kPageUrl);
}

TEST(AbsoluteLinksOf, WritesNamesInUtf8AndQueriesInThePagesCharset) {
  // 下载.zip?名=值: the name in UTF-8 escapes, the query in the page's.
  const std::string utf8_name = "%E4%B8%8B%E8%BD%BD.zip";
  // The charset comes from a meta tag, from the header, or from the bytes alone; a byte order mark
  // wins over a meta label. In the windows-1252 row, the byte \xe9 becomes %C3%A9 in the path but
  // stays %E9 in the query. A numeric reference in a GBK page is escaped in GBK, giving %CF%C2.
  const PageCase cases[] = {
      {"GBK page by its meta",
       "<meta charset=gbk><a href=\"\xcf\xc2\xd4\xd8.zip?\xc3\xfb=\xd6\xb5\">",
       "",
       {"http://h.example/dir/" + utf8_name + "?%C3%FB=%D6%B5"}},
      {"GBK page by its header",
       "<a href=\"\xcf\xc2\xd4\xd8.zip?\xc3\xfb=\xd6\xb5\">",
       "text/html; charset=GB2312",
       {"http://h.example/dir/" + utf8_name + "?%C3%FB=%D6%B5"}},
      {"GBK page by its bytes",
       "<a href=\"/\xcf\xc2\xd4\xd8.zip\">",
       "",
       {"http://h.example/" + utf8_name}},
      {"GBK page, GBK name as bare text",
       "\xcf\xc2\xd4\xd8\xa3\xbahttp://d.example/\xcf\xc2\xd4\xd8.zip\xa3\xac",
       "",
       {"http://d.example/" + utf8_name}},
      {"UTF-8 page, name percent-encoded and written out, one link",
       "<a href=\"" + utf8_name + "\"><a href=\"\xe4\xb8\x8b\xe8\xbd\xbd.zip\">",
       "",
       {"http://h.example/dir/" + utf8_name}},
      {"UTF-8 page: query in UTF-8",
       "<a href=\"?\xe5\x90\x8d=\xe5\x80\xbc\">",
       "text/html; charset=utf-8",
       {"http://h.example/dir/page.html?%E5%90%8D=%E5%80%BC"}},
      {"UTF-8 page with a byte order mark and a GBK label",
       "\xEF\xBB\xBF<meta charset=gbk><a href=\"\xe4\xb8\x8b\xe8\xbd\xbd.zip\">",
       "",
       {"http://h.example/dir/" + utf8_name}},
      {"windows-1252 page",
       "<a href=\"caf\xe9.zip?q=\xe9\">",
       "text/html; charset=latin1",
       {"http://h.example/dir/caf%C3%A9.zip?q=%E9"}},
      {"references in a GBK page",
       "<meta charset=gbk><a href=\"?q=&#19979;&amp;r=1\">",
       "",
       {"http://h.example/dir/page.html?q=%CF%C2&r=1"}},
  };
  ExpectAbsoluteLinks(cases, kPageUrl);
}

// Each link is resolved against only the part of the base it can depend
// on; the outcome must be the resolver's against the whole base.
TEST(AbsoluteLinksOf, ResolvesEachKindOfLinkAsAgainstTheWholeBase) {
  // The bases cover userinfo with a port, a query and a fragment, a directory ending in '/', and a
  // 300-character query.
  const std::string bases[] = {
      "http://u:p@h.example:8080/d/p.html?q=1#f",
      "https://h.example/d/",
      "http://h.example/p?" + std::string(300, 'q'),
  };
  // The links include control bytes, tabs and newlines inside the scheme, backslashes, and schemes
  // with and without "//".
  const std::string links[] = {
      "a.zip",
      "../a.zip",
      "./",
      "..",
      "?x=1",
      "?",
      "#g",
      "#",
      "\x01",
      "\x01#g",
      "/r.zip",
      "//o.example/x",
      "\\\\o.example\\x",
      "/\\o.example/x",
      "\\r.zip",
      // The base's own scheme without "//": a relative link.
      "http:same.zip",
      "http:/root.zip",
      "http:?q=2",
      "http:#g",
      "http:",
      "http:\x01",
      "h\ttt\np:#g",
      "HTTP://X.example/",
      "https:other.zip",
      "HTTPS:#g",
      "https://s.example/",
      "javascript:x",
      "ftp://f.example/",
      "a:b",
      "1a:b",
      "abcdefghijklmnopqrstuvwxyz:b",
  };
  for (const std::string& base : bases) {
    for (const std::string& link : links) {
      // The resolver's own answer against the whole base. AbsoluteLinksOf drops fragments, so the
      // '#' part is erased here too. When there is no '#', find gives npos, min turns it into
      // size(), and nothing is erased.
      std::optional<std::string> expected = ResolveHttpUrl(link, base, Charset::kUtf8);
      if (expected) expected->erase(std::min(expected->find('#'), expected->size()));
      // When the resolver gives no address, the link must be dropped, so the expected list is
      // empty.
      EXPECT_EQ(
          AbsoluteLinksOf("<a href='" + link + "'>", "text/html; charset=utf-8", base),
          expected ? Links{*expected} : Links{})
          << "link \"" << link << "\" against " << base;
    }
  }
}

// A base made long on purpose and relative links by the dozen: the base
// handed over for each adds up, and past a budget the links that need it
// are left; a link that needs no base is still taken.
TEST(AbsoluteLinksOf, StopsResolvingAgainstAHugeBaseAfterABudget) {
  std::string page = "<base href='/" + std::string(1 << 20, 'p') + "/'>";
  for (int n = 0; n < 40; ++n) page += "<a href=" + std::to_string(n) + ".zip>";
  page += "<a href=http://a.example/last.zip>";
  // 40 relative links follow, and then 1 absolute link, 41 in all.
  const Links links = AbsoluteLinksOf(page, "", kPageUrl);
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(links.back(), "http://a.example/last.zip");
  EXPECT_GT(links.size(), 10u);
  // More than 10 results shows the first relative links were resolved. Fewer than 41 shows the
  // budget stopped the rest, while the absolute link still came last.
  EXPECT_LT(links.size(), 41u) << "every relative link was resolved";
  EXPECT_EQ(links.front(), "http://h.example/" + std::string(1 << 20, 'p') + "/0.zip");
}

// With an empty page address, the relative link is dropped and only the absolute one is kept. An
// absolute <base> still lets relative links resolve when the page address does not parse.
TEST(AbsoluteLinksOf, KeepsOnlyAbsoluteLinksWhenThePageAddressIsNone) {
  EXPECT_EQ(
      AbsoluteLinksOf(R"(<a href="a.zip"><a href="http://a.example/b.zip">)", "", ""),
      Links{"http://a.example/b.zip"});
  EXPECT_EQ(AbsoluteLinksOf(R"(<base href="http://b.example/d/"><a href="a.zip">)", "",
                            "not an address"),
            Links{"http://b.example/d/a.zip"});
}

}  // namespace
}  // namespace fenlodar::net
