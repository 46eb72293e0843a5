/*
 * Checks that FileNameOf takes the last path segment of an address, ignoring the query and the
 * fragment, and decodes percent escapes only after splitting, so "%2F" stays inside the name. The
 * result is GBK: decoded UTF-8 is converted, bytes that are not valid UTF-8 are kept as they are,
 * and a character GBK lacks becomes a numeric reference. Malformed escapes stay literal.
 */
#include "file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace fenlodar::testing {
namespace {

using net::FileNameOf;

// "中文" in GBK.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";

TEST(FileNameOf, LastPathSegmentDecodedAsGbk) {
  struct Case {
    const char* why;
    std::string url;
    std::string name;
  };
  const Case cases[] = {
      {"plain", "http://a/dir/file.zip", "file.zip"},
      {"query and fragment stripped", "http://a/dir/file.zip?x=1#y", "file.zip"},
      {"slash in the fragment ignored", "http://a/dir/file.zip#y/z", "file.zip"},
      {"slash in the query ignored", "http://a/get?f=x/y.zip", "get"},
      {"name only in the query", "http://a/dir/?name=x.zip", ""},
      {"trailing slash", "http://a/dir/", ""},
      {"no path", "http://a", ""},
      {"no path before the query", "http://a?x/y.zip", ""},
      {"UTF-8 page name becomes GBK", "http://a/%E4%B8%AD%E6%96%87.zip",
       kChineseGbk + ".zip"},
      {"GBK page name, upper-case escapes", "http://a/%D6%D0%CE%C4.zip",
       kChineseGbk + ".zip"},
      {"GBK page name, lower-case escapes", "http://a/%d6%d0%ce%c4.zip",
       kChineseGbk + ".zip"},
      {"raw GBK bytes kept", "http://a/" + kChineseGbk + ".zip", kChineseGbk + ".zip"},
      {"escaped ASCII", "http://a/a%20b%41.zip", "a bA.zip"},
      {"% without hex digits kept", "http://a/100%.zip", "100%.zip"},
      {"bad escapes kept", "http://a/%zz%4.zip", "%zz%4.zip"},
      {"% at the very end kept", "http://a/x%", "x%"},
      {"one hex digit at the end kept", "http://a/x%4", "x%4"},
      {"escaped slash does not split", "http://a/b%2Fc.zip", "b/c.zip"},
      {"mixed UTF-8 and GBK is taken as GBK", "http://a/%E4%B8%AD%D6%D0",
       "\xE4\xB8\xAD\xD6\xD0"},
      {"a character GBK lacks", "http://a/%F0%9F%98%80.zip", "&#128512;.zip"},
  };
  // An empty expected name means the address has no last segment to name, as with a trailing slash
  // or no path at all.
  for (const Case& c : cases) EXPECT_EQ(FileNameOf(c.url), c.name) << c.why;
}

}  // namespace
}  // namespace fenlodar::testing
