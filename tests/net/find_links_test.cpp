/*
 * Tests FindLinks, which scans an HTML page and returns, in page order, each href and src
 * attribute value and each bare http or https address found in text. It also sets its
 * out-parameter to the first base href. The cases follow HTML tokenizing rules: quoting, case
 * folding, character references, comments, raw-text elements and recovery from malformed markup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_links.h"

namespace fenlodar::net {
namespace {

using namespace std::string_literals;
using Links = std::vector<std::string>;

// The why field labels a failure; expected is the exact list that must come back.
struct LinkCase {
  const char* why;
  std::string page;
  Links expected;
};

// Each case starts with a fresh empty base and compares the whole returned list, so order,
// duplicates and the absence of extra links all matter; the base value is not checked here.
template <std::size_t N>
void ExpectLinks(const LinkCase (&cases)[N]) {
  for (const LinkCase& c : cases) {
    std::string base;
    EXPECT_EQ(FindLinks(c.page, base), c.expected) << c.why << "\n  page: " << c.page;
  }
}

// Empty or white-space-only values give no link rather than an empty string. White space is
// trimmed at both ends but kept inside, as in "a b.zip". An unquoted value runs only to white
// space or '>', so quotes, '=' and a trailing '/' belong to it. Only attributes named exactly href
// or src count, on any tag.
TEST(FindLinks, ReadsAttributeValuesQuotedEitherWayOrBare) {
  const LinkCase cases[] = {
      {"double quotes", R"(<a href="a.zip">)", {"a.zip"}},
      {"single quotes", R"(<a href='a.zip'>)", {"a.zip"}},
      {"no quotes", R"(<a href=a.zip>)", {"a.zip"}},
      {"no quotes, ends at white space", R"(<a href=a.zip title=x>)", {"a.zip"}},
      {"no quotes, keeps quotes and '=' inside", R"(<a href=a"b'c=d>)", {R"(a"b'c=d)"}},
      {"no quotes, keeps the '/' of '/>'", R"(<img src=a.png/>)", {"a.png/"}},
      {"the other quote inside",
       R"(<a href="it's.zip"><a href='say "x".zip'>)",
       {"it's.zip", R"(say "x".zip)"}},
      {"'>' and '<' inside quotes", R"(<a href="a>b<c.zip">)", {"a>b<c.zip"}},
      {"white space around the value stripped",
       "<a href=\" \n\ta b.zip \r\n\">",
       {"a b.zip"}},
      {"empty value", R"(<a href="">)", {}},
      {"value of white space only", R"(<a href="  ">)", {}},
      {"src of any tag",
       R"(<img src="i.png"><script src="s.js"></script><x-y src=z>)",
       {"i.png", "s.js", "z"}},
      {"href of any tag", R"(<link href="c.css"><area href=m.zip>)", {"c.css", "m.zip"}},
      {"both, in the order written",
       R"(<a src="s" href="h"><a href="h2" src="s2">)",
       {"s", "h", "h2", "s2"}},
      {"other attributes ignored",
       R"(<a data-href="1" xhref="2" hrefs="3" title="href=4" srcset="5 2x">)",
       {}},
      {"links kept in page order, duplicates too",
       R"(<a href="b"><a href="a"><a href="b">)",
       {"b", "a", "b"}},
      {"every character of a long value",
       "<a href=\"" + std::string(5000, 'x') + "\">",
       {std::string(5000, 'x')}},
  };
  ExpectLinks(cases);
}

// Tag and attribute names match in any case, while values keep theirs. Only the first of repeated
// attributes counts, even one with no value, so "<a href href=\"b.zip\">" gives nothing. White
// space may surround '=', '/' may separate attributes, and end tags' attributes are never read.
TEST(FindLinks, FoldsNamesAndKeepsTheFirstOfRepeatedAttributes) {
  const LinkCase cases[] = {
      {"upper-case tag and attribute",
       R"(<A HREF="a.zip"><IMG SRC=b.png>)",
       {"a.zip", "b.png"}},
      {"mixed case", R"(<a HrEf="a.zip">)", {"a.zip"}},
      {"value's case kept", R"(<a href="A.ZIP">)", {"A.ZIP"}},
      {"repeated href: the first counts", R"(<a href="a.zip" href="b.zip">)", {"a.zip"}},
      {"repeated in another case", R"(<a HREF="a.zip" href="b.zip">)", {"a.zip"}},
      {"repeated src", R"(<img src="a.png" src="b.png">)", {"a.png"}},
      {"an empty first href still wins", R"(<a href href="b.zip">)", {}},
      {"attribute without value before", R"(<a download href="a.zip">)", {"a.zip"}},
      {"href without value", R"(<a href>)", {}},
      {"href without value, '=' and then '>'", R"(<a href=>)", {}},
      {"spaces around '='", R"(<a href = "a.zip">)", {"a.zip"}},
      {"new lines around '='", "<a\nhref\n=\n'a.zip'\n>", {"a.zip"}},
      {"no space after a quoted value",
       R"(<a href="a.zip"title="t"src='s'>)",
       {"a.zip", "s"}},
      {"'/' between attributes", R"(<a/href="a.zip"/ /src=s>)", {"a.zip", "s"}},
      {"self-closing tags",
       R"(<img src="a.png"/><br/><a href="b.zip" />)",
       {"a.png", "b.zip"}},
      {"end tags give nothing", R"(</a href="a.zip"></img src=b>)", {}},
  };
  ExpectLinks(cases);
}

// Values use the attribute rule: a legacy name without ';' is decoded only if the next character
// is neither '=' nor an ASCII letter or digit, so "&copy=" and "&ampb" stay, while "&amp/" and
// "&copy" at the value's end decode. Numeric references need no ';' and take every digit, so
// "&#x26c" is U+026C. Zero, surrogates, numbers past U+10FFFF, and numbers large enough to wrap a
// 32-bit value all give U+FFFD. 0x80 to 0x9F map through windows-1252, except unmapped ones such
// as 0x81. A reference ends at the closing quote.
TEST(FindLinks, DecodesReferencesInValuesByTheAttributeRule) {
  const LinkCase cases[] = {
      {"&amp;", R"(<a href="d?a=1&amp;b=2">)", {"d?a=1&b=2"}},
      {"&#38;", R"(<a href="d?a=1&#38;b=2">)", {"d?a=1&b=2"}},
      {"&#x26;", R"(<a href="d?a=1&#x26;b=2">)", {"d?a=1&b=2"}},
      {"&#X26; and leading zeros",
       R"(<a href="d?a=1&#X0026;b=2&#00038;c">)",
       {"d?a=1&b=2&c"}},
      {"unquoted value", R"(<a href=d?a=1&amp;b=2>)", {"d?a=1&b=2"}},
      {"single quotes", R"(<a href='d?a=1&amp;b=2'>)", {"d?a=1&b=2"}},
      {"numbers without ';'", R"(<a href="a&#38b&#x26g">)", {"a&b&g"}},
      {"hex digits run on", R"(<a href="a&#x26c">)", {"a\u026c"}},
      {"&amp without ';' before '/' decoded", R"(<a href="a&amp/b">)", {"a&/b"}},
      {"&amp without ';' before a letter kept",
       R"(<a href="d?a=1&ampb=2">)",
       {"d?a=1&ampb=2"}},
      // "&copy" is a name that needs no ';' in text; in a value it stays.
      {"&copy= kept: it is a query", R"(<a href="d?a=1&copy=2">)", {"d?a=1&copy=2"}},
      {"&not before a digit kept", R"(<a href="d?x&not1">)", {"d?x&not1"}},
      {"&copy at the value's end decoded", R"(<a href="c&copy">)", {"c\u00a9"}},
      {"names that need ';'", R"(<a href="x&apos;y&hellip;&apos">)", {"x'y\u2026&apos"}},
      {"unknown names kept", R"(<a href="a&foo;b&zz">)", {"a&foo;b&zz"}},
      {"case of names matters", R"(<a href="a&AMP;b&Amp;c">)", {"a&b&Amp;c"}},
      {"a lone '&'", R"(<a href="a & b&">)", {"a & b&"}},
      {"'&#' without digits kept", R"(<a href="a&#;b&#x;c&#xg">)", {"a&#;b&#x;c&#xg"}},
      {"&lt; &gt; &quot; &nbsp;", R"(<a href="&lt;x&gt;&quot;&nbsp;">)", {"<x>\"\u00a0"}},
      {"non-ASCII number", R"(<a href="&#20013;&#x6587;.zip">)", {"\u4e2d\u6587.zip"}},
      {"beyond the BMP", R"(<a href="&#x1F600;">)", {"\U0001F600"}},
      {"zero", R"(<a href="a&#0;">)", {"a\ufffd"}},
      {"surrogate", R"(<a href="a&#xD800;&#57343;">)", {"a\ufffd\ufffd"}},
      {"past U+10FFFF", R"(<a href="a&#x110000;">)", {"a\ufffd"}},
      {"past 2^32, where a number would wrap round to '&'",
       R"(<a href="a&#4294967334;&#x100000026;">)",
       {"a\ufffd\ufffd"}},
      {"a number far too long",
       R"(<a href="a&#99999999999999999999999;b">)",
       {"a\ufffd"
        "b"}},
      {"0x80..0x9F as windows-1252",
       R"(<a href="&#128;&#x99;&#x81;">)",
       {"\u20ac\u2122\u0081"}},
      {"a reference does not reach past the quote",
       R"(<a href="a&amp" b='&#x26'>)",
       {"a&"}},
  };
  ExpectLinks(cases);
}

// Comments end at "-->" or "--!>", and "<!-->" and "<!--->" close at once; an unclosed comment
// hides the rest of the page, and addresses inside comments are not found. A doctype, a bogus "<!"
// comment, a "<?" instruction, CDATA, and "</" followed by no letter each end at the first '>',
// hiding any tag before it.
TEST(FindLinks, SkipsComments) {
  const LinkCase cases[] = {
      {"comment hides a link", R"(<!-- <a href="a.zip"> --><a href="b.zip">)", {"b.zip"}},
      {"comment with '>' and '--' inside",
       R"(<!-- a > <a href="a"> -- c --><a href="b">)",
       {"b"}},
      {"'--!>' ends a comment", R"(<!-- x --!><a href="b">)", {"b"}},
      {"'<!-->' is a whole comment", R"(<!--><a href="b">)", {"b"}},
      {"'<!--->' is a whole comment", R"(<!---><a href="b">)", {"b"}},
      {"'<!---->' is a whole comment", R"(<!----><a href="b">)", {"b"}},
      {"unclosed comment hides the rest", R"(<a href="a"><!-- <a href="b"> -- >)", {"a"}},
      {"bare address in a comment", "<!-- http://c.example/x.zip -->", {}},
      {"doctype", R"(<!DOCTYPE html><a href="b">)", {"b"}},
      {"bogus comment ends at the first '>'",
       R"(<! x <a href="a"> ><a href="b">)",
       {"b"}},
      {"processing instruction", R"(<?xml <a href="a.zip"> ?><a href="b">)", {"b"}},
      {"CDATA outside foreign content", R"(<![CDATA[<a href="a">]]><a href="b">)", {"b"}},
      {"'</' and no letter", R"(</ <a href="a"><a href="b">)", {"b"}},
      {"'</>' is nothing", R"(</><a href="b">)", {"b"}},
  };
  ExpectLinks(cases);
}

// Script and style are raw text: no tags or references are read, but bare addresses are still
// found. Raw text ends only at an end tag of the same name, in any case, followed by white space
// or '>'; "</script" at the end of input does not close it, and "<script/>" still opens one.
// Textarea and title decode references but read no tags. Tags inside the other listed elements
// give no links, though the opening tag's own attributes count, and plaintext runs to the end of
// input.
TEST(FindLinks, TakesScriptStyleAndTheirKindAsRawText) {
  const LinkCase cases[] = {
      {"tag inside script",
       R"(<script>s = '<a href="a.zip">';</script><a href="b">)",
       {"b"}},
      {"bare address in a script string",
       R"(<script>location.href = "http://d.example/a.zip";</script>)",
       {"http://d.example/a.zip"}},
      {"references not decoded in script",
       "<script>u='http://d.example/?a=1&amp;b=2'</script>",
       {"http://d.example/?a=1&amp;b=2"}},
      {"address in a style",
       "<style>a{background:url(http://s.example/x.png)}</style>",
       {"http://s.example/x.png"}},
      {"tag inside style", R"(<style><a href="a"></style><a href="b">)", {"b"}},
      {"tag and end tag in other cases",
       R"(<SCRIPT><a href="a"></sCrIpT ><a href="b">)",
       {"b"}},
      {"end tag with attributes",
       R"(<script>x</script foo="<a href='c'>"><a href="b">)",
       {"b"}},
      {"'</scripty' is no end",
       R"(<script></scripty><a href="a"></script><a href="b">)",
       {"b"}},
      {"another element's end tag is no end",
       R"(<style></script><a href="a"></style><a href="b">)",
       {"b"}},
      {"'<script/>' still opens a script",
       R"(<script/><a href="a"></script><a href="b">)",
       {"b"}},
      {"script never closed",
       R"(<script><a href="a"> http://d.example/x)",
       {"http://d.example/x"}},
      {"'</script' at the end is no end", R"(<script><a href="a"></script)", {}},
      {"textarea: references decoded, no tags",
       R"(<textarea><a href="a"> http://t.example/a&amp;b</textarea><a href="b">)",
       {"http://t.example/a&b", "b"}},
      {"title",
       R"(<title>http://t.example/x <a href="a"></title>)",
       {"http://t.example/x"}},
      {"xmp iframe noembed noframes noscript",
       R"(<xmp><a href=1></xmp><iframe><a href=2></iframe><noembed><a href=3></noembed>)"
       R"(<noframes><a href=4></noframes><noscript><a href=5></noscript><a href=6>)",
       {"6"}},
      {"attributes of the opening tag count",
       R"(<iframe src="f.html"><a href=a></iframe>)",
       {"f.html"}},
      {"plaintext takes the rest",
       R"(<plaintext></plaintext><a href="a"> http://p.example/)",
       {"http://p.example/"}},
      {"a name that only starts like script", R"(<scripts><a href="a">)", {"a"}},
  };
  ExpectLinks(cases);
}

TEST(FindLinks, FindsBareAddressesInText) {
  const LinkCase cases[] = {
      {"in a sentence",
       "get it at http://a.example/x.zip today",
       {"http://a.example/x.zip"}},
      {"https, scheme in upper case",
       "HTTPS://A.example/X.zip",
       {"HTTPS://A.example/X.zip"}},
      {"ends at '<'", "<p>http://a.example/x.zip<br>", {"http://a.example/x.zip"}},
      {"ends at quotes and '>'",
       "'http://a.example/q' \"http://a.example/r\">",
       {"http://a.example/q", "http://a.example/r"}},
      {"sentence's full stop left out",
       "see http://a.example/x.zip.",
       {"http://a.example/x.zip"}},
      {"trailing punctuation left out",
       "http://a.example/x.zip?!,;: next",
       {"http://a.example/x.zip"}},
      {"in parentheses", "(http://a.example/x.zip)", {"http://a.example/x.zip"}},
      {"balanced parentheses kept",
       "(see http://a.example/A_(b).zip) http://a.example/A_(c)",
       {"http://a.example/A_(b).zip", "http://a.example/A_(c)"}},
      {"in brackets",
       "[http://a.example/x] {http://a.example/y}",
       {"http://a.example/x", "http://a.example/y"}},
      {"inner punctuation kept",
       "http://a.example/a.b,c;d?e=1&f=2#g",
       {"http://a.example/a.b,c;d?e=1&f=2#g"}},
      {"CJK punctuation ends it",
       "\u4e0b\u8f7d\uff1ahttp://a.example/\u6587\u4ef6.zip\uff0c\u5bc6\u7801",
       {"http://a.example/\u6587\u4ef6.zip"}},
      {"CJK full stop and brackets",
       "\u3010http://a.example/x\u3011http://b.example/y\u3002",
       {"http://a.example/x", "http://b.example/y"}},
      {"ideographic space and no-break space",
       "http://a.example/x\u3000http://b.example/y\u00a0z",
       {"http://a.example/x", "http://b.example/y"}},
      {"curly quotes", "\u201chttp://a.example/x\u201d", {"http://a.example/x"}},
      {"glued to a word: not an address", "xhttp://a.example/ 9http://b.example/", {}},
      {"after a non-ASCII letter",
       "\u5730\u5740http://a.example/x",
       {"http://a.example/x"}},
      {"scheme alone", "http:// https://", {}},
      {"not http", "ftp://a.example/x httpx://b hxxp://c", {}},
      {"references in text decoded first",
       "http://a.example/a?x=1&amp;y=2&#38;z=3 http://b.example/&lt;q&gt;",
       {"http://a.example/a?x=1&y=2&z=3", "http://b.example/"}},
      // In text, a legacy name needs no ';' whatever follows, as browsers show it.
      {"text rule for names without ';'",
       "http://a.example/?a&copy=2",
       {"http://a.example/?a\u00a9=2"}},
      {"split by a tag", "http://a.example/<b>x.zip</b>", {"http://a.example/"}},
      {"across a comment: two pieces",
       "http://a.example/d<!-- -->/x",
       {"http://a.example/d"}},
      {"inside an address: one address",
       "http://a.example/r?u=http://b.example/x",
       {"http://a.example/r?u=http://b.example/x"}},
      {"at the very end", "http://a.example", {"http://a.example"}},
  };
  ExpectLinks(cases);
}

// The base is the trimmed, decoded href of the first base tag that has one, even when it is empty
// and even when it comes after the links; that href is not also returned as a link. With no base,
// the out-value is set to empty.
TEST(FindLinks, TakesTheFirstBaseHref) {
  struct BaseCase {
    const char* why;
    std::string page;
    std::string base;
    Links links;
  };
  const BaseCase cases[] = {
      {"one",
       R"(<base href="http://b.example/d/"><a href="x">)",
       "http://b.example/d/",
       {"x"}},
      {"the first of two", R"(<base href="/one/"><base href="/two/">)", "/one/", {}},
      {"a base without href does not count",
       R"(<base target="_top"><base href="/b/">)",
       "/b/",
       {}},
      {"after the links, still the base",
       R"(<a href="y"><BASE HREF=" /b/ ">)",
       "/b/",
       {"y"}},
      {"an empty first one counts", R"(<base href=""><base href="/b/">)", "", {}},
      {"in a comment: none", R"(<!-- <base href="/b/"> -->)", "", {}},
      {"none", R"(<a href="x">)", "", {"x"}},
      {"references decoded", R"(<base href="/a&amp;b/">)", "/a&b/", {}},
  };
  for (const BaseCase& c : cases) {
    // It starts non-empty so that the check proves FindLinks clears it when the page has no base.
    std::string base = "left over";
    EXPECT_EQ(FindLinks(c.page, base), c.links) << c.why;
    EXPECT_EQ(base, c.base) << c.why;
  }
}

// A tag cut off at the end of input is dropped along with any value it was reading. '<' followed
// by no letter is text, while a '<' inside a tag becomes part of an attribute name, so "<a <a
// href=\"a.zip\">" still gives "a.zip". Zero bytes and invalid UTF-8 pass through unchanged, and a
// 3000-letter tag name is still read.
TEST(FindLinks, SurvivesMalformedMarkup) {
  const LinkCase cases[] = {
      {"tag cut off at the end is dropped", R"(<a href="a"><a href="b.zip")", {"a"}},
      {"value cut off at the end", R"(<a href="b.zip)", {}},
      {"'=' at the end", R"(<a href=)", {}},
      {"'<' at the end", "<", {}},
      {"'</' at the end", "</", {}},
      {"'<<'", R"(<<a href="b">)", {"b"}},
      {"'<' and a space is text", R"(< a href="x"> 1 < 2 <a href="b">)", {"b"}},
      {"'<' inside a tag starts an attribute", R"(<a <a href="a.zip">)", {"a.zip"}},
      {"'<' after a value", R"(<a href="a"<b>)", {"a"}},
      {"quotes in an attribute name", R"(<a "x"=1 href="a">)", {"a"}},
      {"'=' first in an attribute name", R"(<a =href="x" href="a">)", {"a"}},
      {"markup inside a value", R"(<img alt='<a href="a.zip">' src=b>)", {"b"}},
      {"a value that is a tag", R"(<a href="<a href='x'>">)", {"<a href='x'>"}},
      {"zero bytes", "<a href=\"a\0b\">\0<a href=c>"s, {"a\0b"s, "c"}},
      {"invalid UTF-8 passes through", "<a href=\"\xff\xfe\">", {"\xff\xfe"}},
      {"a tag name of 3000 letters", "<" + std::string(3000, 'a') + " href=x>", {"x"}},
      {"nested tags", "<div><div><p><a href=\"a\"></p></div></div>", {"a"}},
  };
  ExpectLinks(cases);
}

}  // namespace
}  // namespace fenlodar::net
