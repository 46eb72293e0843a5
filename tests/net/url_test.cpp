/*
 * Tests ResolveHttpUrl, which turns an address, possibly relative to a base, into one normalized
 * http or https URL or fails, and the readers SplitHttpUrl, HostKeyOf and SchemeOf. Most tests are
 * tables fed through ExpectResolves, one per part of the URL: scheme and slashes, userinfo and
 * port, domain, IPv4 and IPv6 hosts, path, query and fragment. Only the query follows the page's
 * charset; the rest is escaped UTF-8. A byte sweep checks that nothing outside visible ASCII ever
 * comes out.
 */
#include "url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fenlodar::testing {
namespace {

using net::Charset;
using net::ResolveHttpUrl;

// Used as a row's expected value, it demands that ResolveHttpUrl return nothing.
constexpr std::nullopt_t kFails = std::nullopt;

struct UrlCase {
  const char* why;
  std::string input;
  std::optional<std::string> expected;
};

// Taking the array by reference deduces N, so a table of any length needs no size; the empty
// default base means the input must resolve alone.
template <std::size_t N>
void ExpectResolves(const UrlCase (&cases)[N], const std::string& base = "") {
  for (const UrlCase& c : cases) {
    // The charset is fixed to UTF-8; charset-dependent queries have their own loop.
    EXPECT_EQ(ResolveHttpUrl(c.input, base, Charset::kUtf8), c.expected)
        << c.why << ": \"" << c.input << "\" against \"" << base << "\"";
  }
}

// Trimmed control bytes and spaces, dropped tabs and newlines, backslashes as slashes, and zero to
// three slashes after the scheme are all accepted; in this table only a missing host fails.
TEST(ResolveHttpUrl, SchemeAndLayout) {
  const UrlCase cases[] = {
      {"plain", "http://example.com/", "http://example.com/"},
      {"scheme and host lower-cased, path kept", "HTTP://EXAMPLE.COM/A",
       "http://example.com/A"},
      {"C0 controls and spaces trimmed at both ends", "\x01 http://a/b \x1f",
       "http://a/b"},
      {"tab and newlines removed inside", "ht\ttp://a/\nb\r", "http://a/b"},
      {"backslashes as slashes", "http:\\\\a\\b\\c", "http://a/b/c"},
      {"no slashes after the scheme", "http:a/b", "http://a/b"},
      {"one slash after the scheme", "http:/a", "http://a/"},
      {"three slashes after the scheme", "http:///a/b", "http://a/b"},
      {"no host at all", "http:", kFails},
      {"empty host", "http://", kFails},
      {"empty path becomes /", "https://a", "https://a/"},
      {"query without path", "http://a?x#y", "http://a/?x#y"},
      {"empty query and fragment kept", "http://a/?#", "http://a/?#"},
  };
  ExpectResolves(cases);
}

// A port equal to the scheme's default after leading zeros (0080 is 80) is removed, as is an empty
// one; above 65535 or with a non-digit it fails. The last @ ends the userinfo, so earlier ones
// become %40; the first colon ends the user, so later ones become %3A.
TEST(ResolveHttpUrl, PortsAndUserinfo) {
  const UrlCase cases[] = {
      {"https default dropped", "https://a:443/", "https://a/"},
      {"443 is not http's default", "http://a:443/", "http://a:443/"},
      {"http default dropped", "http://a:80/", "http://a/"},
      {"leading zeros, then default", "http://a:0080/x", "http://a/x"},
      {"empty port", "http://a:/", "http://a/"},
      {"largest port", "http://a:65535/", "http://a:65535/"},
      {"port too large", "http://a:65536/", kFails},
      {"letter in port", "http://a:8a/", kFails},
      {"sign in port", "http://a:-1/", kFails},
      {"second colon", "http://a:b:c/", kFails},
      {"no host before the port", "http://:80/", kFails},
      {"space in password encoded", "http://user:pa ss@a/", "http://user:pa%20ss@a/"},
      {"earlier @ belongs to the userinfo", "http://u@v@a/", "http://u%40v@a/"},
      {"empty userinfo dropped", "http://:@a/", "http://a/"},
      {"empty password dropped", "http://u:@a/", "http://u@a/"},
      {"password without user", "http://:p@a/", "http://:p@a/"},
      {"lone @", "http://@a/", "http://a/"},
      {"userinfo without host", "http://a:b@/x", kFails},
      {"second colon goes into the password", "http://u:p:q@a/", "http://u:p%3Aq@a/"},
      {"userinfo set", "http://u{}[]|^:p;=@a/", "http://u%7B%7D%5B%5D%7C%5E:p%3B%3D@a/"},
  };
  ExpectResolves(cases);
}

// The host is percent-decoded first, so an escape yielding a forbidden byte or non-UTF-8 fails
// like the raw byte. Non-ASCII labels are lower-cased and full-width forms folded before becoming
// xn-- labels; a label of 63 code points resolves, one of 64 fails.
TEST(ResolveHttpUrl, DomainHosts) {
  const UrlCase cases[] = {
      {"trailing dot kept", "http://EXAMPLE.com.", "http://example.com./"},
      {"percent-decoded, then lower-cased", "http://a%41.com/", "http://aa.com/"},
      {"space forbidden", "http://a b/", kFails},
      {"< forbidden", "http://a<b/", kFails},
      {"^ forbidden", "http://a^b/", kFails},
      {"| forbidden", "http://a|b/", kFails},
      {"decoded % forbidden", "http://a%25b/", kFails},
      {"decoded NUL forbidden", "http://a%00b/", kFails},
      {"bad escape leaves a % behind", "http://%zz/", kFails},
      {"decoded bytes not UTF-8", "http://%ff/", kFails},
      {"Chinese host to punycode", "http://中文.com/", "http://xn--fiq228c.com/"},
      {"percent-encoded UTF-8 host", "http://%E4%B8%AD.com/", "http://xn--fiq.com/"},
      {"ideographic full stop separates labels", "http://例子。测试/",
       "http://xn--fsqu00a.xn--0zwm56d/"},
      {"mixed label, capital lower-cased", "http://Bücher.example/",
       "http://xn--bcher-kva.example/"},
      {"Latin-1 capitals lower-cased", "http://BÜCHER.example/",
       "http://xn--bcher-kva.example/"},
      {"Cyrillic capitals lower-cased", "http://ПРИМЕР.рф/",
       "http://xn--e1afmkfd.xn--p1ai/"},
      {"full-width letters to ASCII", "http://ＥＸＡＭＰＬＥ.com/",
       "http://example.com/"},
      {"non-ASCII label of 63 code points", "http://" + std::string(62, 'a') + "中/",
       "http://xn--" + std::string(62, 'a') + "-1y63h/"},
      {"non-ASCII label longer than DNS allows", "http://" + std::string(63, 'a') + "中/",
       kFails},
  };
  ExpectResolves(cases);
}

// A host ending in a number is IPv4: parts may be decimal, octal with a leading 0, or hex with 0x,
// and the last fills the bytes the others leave, so 0x7f.1 is 127.0.0.1. A host ending in a number
// that does not parse fails rather than becoming a domain.
TEST(ResolveHttpUrl, Ipv4Hosts) {
  const UrlCase cases[] = {
      {"hex part and fewer parts", "http://0x7f.1/", "http://127.0.0.1/"},
      {"one decimal number", "http://2130706433/", "http://127.0.0.1/"},
      {"octal part", "http://0177.0.0.1/", "http://127.0.0.1/"},
      {"two parts", "http://127.1/", "http://127.0.0.1/"},
      {"three parts", "http://127.0.1/", "http://127.0.0.1/"},
      {"one hex number, upper case X", "http://0X7F000001/", "http://127.0.0.1/"},
      {"trailing dot dropped", "http://127.0.0.1./", "http://127.0.0.1/"},
      {"bare 0x is zero", "http://127.0.0.0x/", "http://127.0.0.0/"},
      {"largest", "http://4294967295/", "http://255.255.255.255/"},
      {"one past the largest", "http://4294967296/", kFails},
      {"hex past the largest", "http://0x100000000/", kFails},
      {"first part over 255", "http://256.0.0.1/", kFails},
      {"last part over 255", "http://127.0.0.256/", kFails},
      {"last part fills two bytes", "http://127.0.65535/", "http://127.0.255.255/"},
      {"last part too big for two bytes", "http://127.0.65536/", kFails},
      {"five parts", "http://1.2.3.4.5/", kFails},
      {"not ending in a number: a domain", "http://1.2.3.4.5.example/",
       "http://1.2.3.4.5.example/"},
      {"ends in a number but is no address", "http://example.1/", kFails},
      {"8 is no octal digit", "http://08/", kFails},
      {"two trailing dots: a domain", "http://127.0.0.1../", "http://127.0.0.1../"},
      {"percent-encoded digit", "http://%30x7f.1/", "http://127.0.0.1/"},
      {"full-width digits", "http://０ｘ７ｆ.１/", "http://127.0.0.1/"},
      {"many leading zeros", "http://00000000000000000000000000000000000177.1/",
       "http://127.0.0.1/"},
  };
  ExpectResolves(cases);
}

// The longest run of zero pieces becomes ::, the first wins a tie, a lone zero stays, and an
// embedded dotted IPv4 becomes two hex pieces; that dotted part needs exactly four parts, each at
// most 255, without leading zeros.
TEST(ResolveHttpUrl, Ipv6Hosts) {
  const UrlCase cases[] = {
      {"loopback", "http://[::1]/", "http://[::1]/"},
      {"zeros compressed, port kept", "http://[0:0:0:0:0:0:0:1]:8080/",
       "http://[::1]:8080/"},
      {"compressed at the end", "http://[1:0::]/", "http://[1::]/"},
      {"all zero", "http://[::]/", "http://[::]/"},
      {"embedded IPv4 as hex", "http://[::127.0.0.1]/", "http://[::7f00:1]/"},
      {"longest zero run compressed", "http://[1:2:0:0:5:0:0:0]/",
       "http://[1:2:0:0:5::]/"},
      {"first of equal runs compressed", "http://[1:0:0:2:0:0:3:4]/",
       "http://[1::2:0:0:3:4]/"},
      {"single zero not compressed", "http://[1:0:2:3:4:5:6:7]/",
       "http://[1:0:2:3:4:5:6:7]/"},
      {"lower case", "http://[ABCD::]/", "http://[abcd::]/"},
      {"IPv4 part short", "http://[::1.2.3.]/", kFails},
      {"IPv4 part long", "http://[::1.2.3.4.5]/", kFails},
      {"IPv4 leading zero", "http://[::01.2.3.4]/", kFails},
      {"IPv4 part over 255", "http://[::1.2.3.256]/", kFails},
      {"two ::", "http://[1::2::3]/", kFails},
      {"lone leading colon", "http://[:1]/", kFails},
      {"trailing colon", "http://[1:2::3:]/", kFails},
      {"nine pieces", "http://[1:2:3:4:5:6:7:8:9]/", kFails},
      {"seven pieces", "http://[1:2:3:4:5:6:7]/", kFails},
      {"five hex digits", "http://[12345::]/", kFails},
      {"text after the bracket", "http://[::1]x/", kFails},
      {"bracket not closed", "http://[::1/", kFails},
  };
  ExpectResolves(cases);
}

// Existing escapes, even malformed ones like %zz, are kept as written. Dot escapes count as dots,
// so %2e%2E, .%2e and %2E. are all ..; a trailing . or .. leaves the path ending in /, and ..
// never climbs above the root.
TEST(ResolveHttpUrl, PathEncodingAndDotSegments) {
  const UrlCase cases[] = {
      {"space and quote encoded", "http://a/b c/d\"e", "http://a/b%20c/d%22e"},
      {"path set", "http://a/{x}^`y<>", "http://a/%7Bx%7D%5E%60y%3C%3E"},
      {"kept as they are", "http://a/'|!$&()*+,;=:@[]~", "http://a/'|!$&()*+,;=:@[]~"},
      {"DEL encoded", "http://a/\x7f", "http://a/%7F"},
      {"non-ASCII in UTF-8", "http://a/中", "http://a/%E4%B8%AD"},
      {"escapes kept, bad ones too", "http://a/%zz%41", "http://a/%zz%41"},
      {"..", "http://a/b/c/../d", "http://a/b/d"},
      {".", "http://a/b/./c", "http://a/b/c"},
      {".. at the end keeps the slash", "http://a/b/..", "http://a/"},
      {". at the end keeps the slash", "http://a/b/.", "http://a/b/"},
      {"encoded dots, either case", "http://a/b/%2e%2E/c", "http://a/c"},
      {"half-encoded ..", "http://a/b/.%2e/c", "http://a/c"},
      {"other half-encoded ..", "http://a/b/%2E./c", "http://a/c"},
      {"encoded .", "http://a/b/%2e/c", "http://a/b/c"},
      {"no going above the root", "http://a/../../x", "http://a/x"},
      {"three dots are a name", "http://a/b/...", "http://a/b/..."},
      {"dots and more are a name", "http://a/b/..x", "http://a/b/..x"},
      {"backslashes between dots", "http://a/b\\..\\c", "http://a/c"},
      {".. before a query", "http://a/b/c/..?q", "http://a/b/?q"},
      {". before a fragment", "http://a/b/.#f", "http://a/b/#f"},
      {"empty segments kept", "http://a/b//c", "http://a/b//c"},
  };
  ExpectResolves(cases);
}

// Backtick and braces stay in a query, but the backtick is escaped in a fragment; only the first #
// splits.
TEST(ResolveHttpUrl, QueryAndFragment) {
  const UrlCase cases[] = {
      {"special-query set, fragment split off", "http://a/?b c'd\"<>#f",
       "http://a/?b%20c%27d%22%3C%3E#f"},
      {"kept in a query", "http://a/?`{}|^", "http://a/?`{}|^"},
      {"escapes kept", "http://a/?a=%zz&b=%41", "http://a/?a=%zz&b=%41"},
      {"fragment set", "http://a/#b c\"<>`{", "http://a/#b%20c%22%3C%3E%60{"},
      {"fragment in UTF-8", "http://a/#中", "http://a/#%E4%B8%AD"},
      {"# inside the fragment kept", "http://a/#a#b", "http://a/#a#b"},
  };
  ExpectResolves(cases);
}

// Non-ASCII in the query is encoded in the page's charset before escaping; a lacking character
// becomes a &#N; reference whose &, # and ; are escaped too, giving %26%23128512%3B for U+1F600.
TEST(ResolveHttpUrl, QueryInThePagesCharset) {
  struct Case {
    const char* why;
    Charset charset;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-8 page", Charset::kUtf8, "http://a/中?中", "http://a/%E4%B8%AD?%E4%B8%AD"},
      {"GBK page: the path stays UTF-8", Charset::kGbk, "http://a/中?中#中",
       "http://a/%E4%B8%AD?%D6%D0#%E4%B8%AD"},
      {"GBK trail byte in ASCII kept", Charset::kGbk, "http://a/?丂", "http://a/?%81@"},
      {"GBK euro is one byte", Charset::kGbk, "http://a/?€", "http://a/?%80"},
      {"GBK lacks it: escaped reference", Charset::kGbk, "http://a/?x=😀y",
       "http://a/?x=%26%23128512%3By"},
      {"ASCII around it kept", Charset::kGbk, "http://a/?a&b;中&c",
       "http://a/?a&b;%D6%D0&c"},
      {"Latin-1 page", Charset::kLatin1, "http://a/?é€", "http://a/?%E9%80"},
      {"Latin-1 lacks it", Charset::kLatin1, "http://a/?中", "http://a/?%26%2320013%3B"},
      {"relative query on a GBK page", Charset::kGbk, "?名=值",
       "http://h.example/p?%C3%FB=%D6%B5"},
  };
  // value_or turns a failure into text that matches no row, so the comparison stays on strings.
  for (const Case& c : cases) {
    EXPECT_EQ(
        ResolveHttpUrl(c.input, "http://h.example/p", c.charset).value_or("(fails)"),
        c.expected)
        << c.why;
  }
}

// The base carries a query and a fragment so rows show which relative forms keep its query; its
// fragment is dropped in every row.
const std::string kPage = "http://h.example/dir/page.html?q#f";

TEST(ResolveHttpUrl, RelativeToAPage) {
  const UrlCase cases[] = {
      {"empty: the page without fragment", "", "http://h.example/dir/page.html?q"},
      {"file name", "x.zip", "http://h.example/dir/x.zip"},
      {"./", "./x.zip", "http://h.example/dir/x.zip"},
      {"../", "../x.zip", "http://h.example/x.zip"},
      {"../ past the root", "../../../x", "http://h.example/x"},
      {".", ".", "http://h.example/dir/"},
      {"..", "..", "http://h.example/"},
      {"path-absolute", "/x.zip", "http://h.example/x.zip"},
      {"path-absolute with backslash", "\\x.zip", "http://h.example/x.zip"},
      {"path-absolute with dots", "/%2e%2E/x", "http://h.example/x"},
      {"/..", "/..", "http://h.example/"},
      {"scheme-relative", "//other.example/x", "http://other.example/x"},
      {"scheme-relative with backslashes", "\\\\other.example\\x",
       "http://other.example/x"},
      {"scheme-relative without host", "//", kFails},
      {"three slashes: the next name is the host", "///x", "http://x/"},
      {"query only", "?y", "http://h.example/dir/page.html?y"},
      {"empty query", "?", "http://h.example/dir/page.html?"},
      {"fragment only keeps the query", "#g", "http://h.example/dir/page.html?q#g"},
      {"empty fragment", "#", "http://h.example/dir/page.html?q#"},
      {"same scheme without slashes is relative", "http:x.zip",
       "http://h.example/dir/x.zip"},
      {"same scheme, one slash", "http:/x.zip", "http://h.example/x.zip"},
      {"same scheme, one backslash", "http:\\x.zip", "http://h.example/x.zip"},
      {"other scheme without slashes names a host", "https:x.zip", "https://x.zip/"},
      {"absolute", "http://other/x", "http://other/x"},
      {"spaces trimmed and encoded", "  x y.zip ", "http://h.example/dir/x%20y.zip"},
      {"not a scheme: starts with a digit", "1x:y", "http://h.example/dir/1x:y"},
      {"query and fragment", "x?中#中", "http://h.example/dir/x?%E4%B8%AD#%E4%B8%AD"},
  };
  ExpectResolves(cases, kPage);
  const UrlCase others[] = {
      {"userinfo and port of the base kept", "x", "https://u:p@h.example:8443/a/x"},
  };
  // The base's userinfo and non-default port carry over to the result.
  ExpectResolves(others, "https://u:p@h.example:8443/a/b");
  const UrlCase directory[] = {{"base ends in /", "x", "http://h/d/x"}};
  ExpectResolves(directory, "http://h/d/");
}

// Schemes other than http and https fail even with a valid base, a drive letter reads as scheme c,
// and a relative reference fails with no base or an ftp base.
TEST(ResolveHttpUrl, NotHttpGivesNothing) {
  const UrlCase cases[] = {
      {"javascript", "javascript:void(0)", kFails},
      {"mailto", "mailto:a@b", kFails},
      {"ftp", "ftp://h/x", kFails},
      {"file", "file:///c:/x", kFails},
      {"data", "data:text/plain,x", kFails},
      {"ed2k", "ed2k://|file|x|1|h|/", kFails},
      {"magnet", "magnet:?xt=urn", kFails},
      {"thunder", "thunder://QUFodHRw", kFails},
      {"drive letter reads as a scheme", "c:/x", kFails},
  };
  ExpectResolves(cases, kPage);
  const UrlCase relative[] = {{"relative needs a base", "x", kFails}};
  ExpectResolves(relative);
  ExpectResolves(relative, "ftp://h/");
}

// Whatever byte goes in, what comes out is visible ASCII.
TEST(ResolveHttpUrl, OutputIsVisibleAscii) {
  // Each of the 256 byte values goes into every part of an absolute and a relative URL under three
  // charsets, 1536 resolutions that must all succeed.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    for (const std::string& input : {"http://u" + byte + ":p" + byte + "@h/a" + byte +
                                         "b?c" + byte + "d#e" + byte + "f",
                                     "./x" + byte + "y?" + byte + "#" + byte}) {
      for (Charset charset : {Charset::kUtf8, Charset::kGbk, Charset::kLatin1}) {
        const auto url = ResolveHttpUrl(input, "http://h/", charset);
        ASSERT_TRUE(url) << "byte " << b;
        // Whether char is signed or not, space, DEL and any high-bit byte fail one of the two
        // bounds.
        for (char c : *url)
          ASSERT_TRUE(c > 0x20 && c < 0x7F) << "byte " << b << " gave " << *url;
      }
    }
  }
}

// Gives the connection's pieces: the port with its default filled in, the host lower-cased with
// IPv6 brackets kept and userinfo left out, and the target as path plus query without the
// fragment.
TEST(SplitHttpUrl, GivesWhatARequestNeeds) {
  struct Case {
    std::string url;
    bool secure;
    std::string host;
    int port;
    std::string target;
  };
  const Case cases[] = {
      {"https://u:p@Host.example:8443/a/b?c#d", true, "host.example", 8443, "/a/b?c"},
      {"http://a", false, "a", 80, "/"},
      {"https://[::1]/x", true, "[::1]", 443, "/x"},
      {"http://a/#f", false, "a", 80, "/"},
      {"http://a?x#y", false, "a", 80, "/?x"},
      {"http://a:8080/%E4%B8%AD?%D6%D0", false, "a", 8080, "/%E4%B8%AD?%D6%D0"},
  };
  for (const Case& c : cases) {
    const auto parts = net::SplitHttpUrl(c.url);
    ASSERT_TRUE(parts) << c.url;
    EXPECT_EQ(parts->secure, c.secure) << c.url;
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
    EXPECT_EQ(parts->target, c.target) << c.url;
  }
  EXPECT_FALSE(net::SplitHttpUrl("ftp://a/"));
  EXPECT_FALSE(net::SplitHttpUrl("/relative"));
}

TEST(HostKeyOf, HostAndPortWithTheDefaultFilledIn) {
  EXPECT_EQ(net::HostKeyOf("http://A:80/x"), "a:80");
  EXPECT_EQ(net::HostKeyOf("https://a/"), "a:443");
  EXPECT_EQ(net::HostKeyOf("http://a:8080"), "a:8080");
  EXPECT_EQ(net::HostKeyOf("http://[::1]:81/"), "[::1]:81");
  EXPECT_EQ(net::HostKeyOf("mailto:x"), "");
}

// Any scheme is read after leading spaces are trimmed; a name starts with a letter and ends at a
// colon, so a leading digit, a slash or no colon gives an empty string.
TEST(SchemeOf, LowerCaseWithoutTheColon) {
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP://a", "http"},
      {"ed2k://|file|x|", "ed2k"},
      {"magnet:?xt=urn", "magnet"},
      {"Thunder://QUFo", "thunder"},
      {"  ftp://x", "ftp"},
      {"c:\\x", "c"},
      {"/x", ""},
      {"1a:b", ""},
      {"", ""},
      {"no-colon", ""},
  };
  for (const auto& [address, scheme] : cases)
    EXPECT_EQ(net::SchemeOf(address), scheme) << address;
}

}  // namespace
}  // namespace fenlodar::testing
