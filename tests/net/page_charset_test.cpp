/*
 * Checks how PageCharsetOf picks a page's charset from a Content-Type value and the page's bytes.
 * A byte order mark wins first, then the header's charset parameter, then a meta tag lying wholly
 * within the first 1024 bytes, and otherwise whether the bytes are valid UTF-8. A label the
 * function cannot decode is passed over, so the next source decides. The second test runs every
 * known label through both the header and a meta, and unknown labels through the header alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "page_links.h"

namespace fenlodar::net {
namespace {

// "下载" in each encoding.
const std::string kUtf8Text = "\xe4\xb8\x8b\xe8\xbd\xbd";
// Not valid UTF-8, so an unlabelled page holding it is read as GBK.
const std::string kGbkText = "\xcf\xc2\xd4\xd8";

// One row of the first test; content_type is empty when there is no header, and why names the row
// when it fails.
struct CharsetCase {
  const char* why;
  std::string content_type;
  std::string page;
  // For an unlabelled page this is kUtf8 when the bytes are valid UTF-8, including an empty page
  // or one cut inside its last character, and kGbk in rows whose UTF-8 breaks before the end.
  Charset expected;
};

TEST(PageCharsetOf, TakesTheHeaderThenTheMetaThenTheBytes) {
  // The three 1024-byte rows fix the prescan's edge: the 18-byte tag after 1005 spaces ends at
  // byte 1023 and counts, while after 1010 spaces it runs to byte 1028 and does not, though it
  // starts inside the limit.
  const CharsetCase cases[] = {
      // The header.
      {"header", "text/html; charset=gbk", "<meta charset=utf-8>" + kUtf8Text,
       Charset::kGbk},
      {"header, quoted, upper case", "text/html; CHARSET=\"UTF-8\"", kGbkText,
       Charset::kUtf8},
      {"header, no space, single label", "text/html;charset=GB2312", kUtf8Text,
       Charset::kGbk},
      {"header, after another parameter", "text/html; q=\"a;b\"; charset=windows-1252",
       kUtf8Text, Charset::kLatin1},
      {"header, spaces around the value", "text/html; charset= gb18030 ", kUtf8Text,
       Charset::kGbk},
      {"header, the first charset counts", "text/html; charset=gbk; charset=utf-8",
       kUtf8Text, Charset::kGbk},
      {"header label we cannot decode: the meta decides", "text/html; charset=big5",
       "<meta charset=gbk>", Charset::kGbk},
      {"header without charset", "text/html", "<meta charset=\"gb2312\">" + kUtf8Text,
       Charset::kGbk},
      {"'charset' as a type's word is no parameter", "text/charset=gbk", kUtf8Text,
       Charset::kUtf8},
      // The meta prescan.
      {"meta charset", "", "<!DOCTYPE html><html><head><meta charset=GBK>" + kUtf8Text,
       Charset::kGbk},
      {"meta charset, quoted, tag in upper case", "", "<META CHARSET='x-gbk'>",
       Charset::kGbk},
      {"meta charset after '/'", "", "<meta/charset=latin1>", Charset::kLatin1},
      {"http-equiv", "",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">" +
           kUtf8Text,
       Charset::kGbk},
      {"http-equiv after content", "",
       "<meta content='text/html;charset=\"gbk\"' http-equiv=content-type>",
       Charset::kGbk},
      {"content without http-equiv does not count", "",
       "<meta content=\"text/html; charset=gbk\">" + kUtf8Text, Charset::kUtf8},
      {"http-equiv of another kind does not count", "",
       "<meta http-equiv=refresh content=\"0; charset=gbk\">" + kUtf8Text,
       Charset::kUtf8},
      {"meta label we cannot decode: the next meta", "",
       "<meta charset=shift_jis><meta charset=gbk>", Charset::kGbk},
      {"meta in a comment does not count", "",
       "<!-- > <meta charset=gbk> -->" + kUtf8Text, Charset::kUtf8},
      {"meta in another tag's value does not count", "",
       "<div title=\"<meta charset=gbk>\">" + kUtf8Text, Charset::kUtf8},
      {"'<metax' is no meta", "", "<metax charset=gbk>" + kUtf8Text, Charset::kUtf8},
      {"meta past the first 1024 bytes", "",
       std::string(1024, ' ') + "<meta charset=gbk>" + kUtf8Text, Charset::kUtf8},
      {"meta cut by the 1024th byte", "",
       std::string(1010, ' ') + "<meta charset=gbk>" + kUtf8Text, Charset::kUtf8},
      {"meta just within 1024 bytes", "",
       std::string(1024 - 19, ' ') + "<meta charset=gbk>" + kUtf8Text, Charset::kGbk},
      // The byte order mark and the bytes.
      {"BOM beats the header", "text/html; charset=gbk", "\xEF\xBB\xBF" + kGbkText,
       Charset::kUtf8},
      {"BOM beats the meta", "", "\xEF\xBB\xBF<meta charset=gbk>", Charset::kUtf8},
      {"valid UTF-8", "", "<p>" + kUtf8Text + "</p>", Charset::kUtf8},
      {"plain ASCII", "", "<p>a</p>", Charset::kUtf8},
      {"empty page", "", "", Charset::kUtf8},
      {"GBK bytes", "", "<p>" + kGbkText + "</p>", Charset::kGbk},
      {"UTF-8 cut inside its last character", "", kUtf8Text + kUtf8Text.substr(0, 2),
       Charset::kUtf8},
      {"UTF-8 with a bad byte before the end", "", kUtf8Text.substr(0, 2) + "a",
       Charset::kGbk},
      {"a lone continuation byte at the end", "", kUtf8Text + "\x80", Charset::kGbk},
  };
  // EXPECT rather than ASSERT lets every row run, each failure tagged with its why.
  for (const CharsetCase& c : cases)
    EXPECT_EQ(PageCharsetOf(c.content_type, c.page), c.expected) << c.why;
}

TEST(PageCharsetOf, KnowsTheLabelsOfItsCharsets) {
  // Labels are spelled in mixed case and with odd punctuation to show they are matched without
  // regard to case.
  const struct {
    const char* label;
    Charset expected;
  } cases[] = {
      {"utf-8", Charset::kUtf8},
      {"UTF8", Charset::kUtf8},
      {"unicode-1-1-utf-8", Charset::kUtf8},
      {"gbk", Charset::kGbk},
      {"gb2312", Charset::kGbk},
      {"GB_2312-80", Charset::kGbk},
      {"gb18030", Charset::kGbk},
      {"x-gbk", Charset::kGbk},
      {"cp936", Charset::kGbk},
      {"windows-936", Charset::kGbk},
      {"chinese", Charset::kGbk},
      {"csgb2312", Charset::kGbk},
      {"iso-ir-58", Charset::kGbk},
      {"windows-1252", Charset::kLatin1},
      {"ISO-8859-1", Charset::kLatin1},
      {"latin1", Charset::kLatin1},
      {"us-ascii", Charset::kLatin1},
      {"ascii", Charset::kLatin1},
      {"l1", Charset::kLatin1},
      {"cp1252", Charset::kLatin1},
  };
  // The page alone would give the other answer: GBK bytes say GBK, and
  // each label must overrule that (a UTF-8 label) or stand (the others).
  for (const auto& c : cases) {
    // kUtf8Text sniffs as UTF-8 and kGbkText as GBK, so the page always points away from the
    // label's answer and a label that were ignored would fail.
    const std::string page = c.expected == Charset::kGbk ? kUtf8Text : kGbkText;
    EXPECT_EQ(PageCharsetOf(std::string("text/html; charset=") + c.label, page),
              c.expected)
        << c.label << " in the header";
    // The header is empty here, so only the meta prescan can supply the label.
    EXPECT_EQ(PageCharsetOf("", std::string("<meta charset=\"") + c.label + "\">" + page),
              c.expected)
        << c.label << " in a meta";
  }
  // An unknown or empty label in the header is skipped and no meta follows, so the bytes decide:
  // UTF-8 for one page, GBK for the other.
  for (const char* unknown : {"big5", "shift_jis", "utf-16", "euc-kr", "gbk2", ""}) {
    EXPECT_EQ(PageCharsetOf(std::string("text/html; charset=") + unknown, kUtf8Text),
              Charset::kUtf8)
        << unknown;
    EXPECT_EQ(PageCharsetOf(std::string("text/html; charset=") + unknown, kGbkText),
              Charset::kGbk)
        << unknown;
  }
}

}  // namespace
}  // namespace fenlodar::net
