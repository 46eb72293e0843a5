/*
 * Pins the UTF-8 validator and the conversions between UTF-8 and the three charsets. Decoding into
 * UTF-8 writes U+FFFD for what cannot be read, and the rows fix how many replacements each bad
 * sequence yields and which following bytes survive; encoding out of UTF-8 writes characters the
 * target lacks as decimal references. The last tests sweep the GBK pair range, the basic plane and
 * all 256 Latin-1 bytes in both directions, so a gap in the GBK table shows as a failed round trip
 * or a wrong count.
 */
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace fenlodar::testing {
namespace {

using net::Charset;
using net::FromUtf8;
using net::IsValidUtf8;
using net::ToUtf8;

// The UTF-8 form of U+FFFD; the validator must accept it as ordinary text.
const std::string kReplacement = "\xEF\xBF\xBD";

// Rows sit on both sides of each limit, so an off-by-one in any range check flips exactly one row.
TEST(IsValidUtf8, StrictAboutOverlongsSurrogatesAndRange) {
  struct Case {
    const char* why;
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"ASCII", "abc", true},
      {"Chinese", "\xE4\xB8\xAD", true},
      {"smallest two-byte", "\xC2\x80", true},
      {"largest two-byte", "\xDF\xBF", true},
      {"smallest three-byte", "\xE0\xA0\x80", true},
      {"last before the surrogates", "\xED\x9F\xBF", true},
      {"first after the surrogates", "\xEE\x80\x80", true},
      {"U+FFFD itself", kReplacement, true},
      {"smallest four-byte", "\xF0\x90\x80\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"overlong NUL", "\xC0\x80", false},
      {"overlong two-byte", "\xC1\xBF", false},
      {"overlong three-byte", "\xE0\x9F\xBF", false},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
      {"first surrogate", "\xED\xA0\x80", false},
      {"last surrogate", "\xED\xBF\xBF", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"FF", "\xFF", false},
      {"lone continuation", "a\x80", false},
      {"cut short at the end", "a\xE4\xB8", false},
      {"ASCII where a continuation belongs", "\xE4\x41\xAD", false},
      {"GBK bytes", "\xD6\xD0\xCE\xC4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.why;
}

struct ConversionCase {
  const char* why;
  std::string in;
  std::string out;
};

// A byte that can start no sequence and each stray continuation after it are replaced one by one;
// a sequence cut short by the end or by ASCII is one replacement with the ASCII kept; a surrogate
// or above-range sequence gets one per byte.
TEST(ToUtf8, Utf8ReplacesEachBadSequenceOnce) {
  const ConversionCase cases[] = {
      {"valid passes", "a\xE4\xB8\xAD", "a\xE4\xB8\xAD"},
      {"bad lead and its continuation", "a\xC0\x80z",
       "a" + kReplacement + kReplacement + "z"},
      {"truncated sequence is one", "\xE4\xB8", kReplacement},
      {"truncated before ASCII", "\xE4\xB8\x41", kReplacement + "A"},
      {"surrogate is three", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"above the range is four", "\xF4\x90\x80\x80",
       kReplacement + kReplacement + kReplacement + kReplacement},
  };
  for (const ConversionCase& c : cases)
    EXPECT_EQ(ToUtf8(c.in, Charset::kUtf8), c.out) << c.why;
}

// After a lead byte, an ASCII-range trail is read as part of the pair, 0x7F is refused and kept, a
// high non-trail byte is swallowed with the lead, and an unmapped pair loses its trail only when
// that trail is not ASCII.
TEST(ToUtf8, Gbk) {
  const ConversionCase cases[] = {
      {"two characters", "\xD6\xD0\xCE\xC4", "中文"},
      {"ASCII between", "a\xD6\xD0-b", "a中-b"},
      {"first pair of the table", "\x81\x40", "丂"},
      {"trail byte 0x5C is no backslash", "\x81\x5C", "乗"},
      {"ideographic space", "\xA1\xA1", "\xE3\x80\x80"},
      {"last lead", "\xFE\x4F", "\xEF\xA8\xA9"},
      {"0x80 is the euro sign", "\x80", "€"},
      {"0xFF is nothing", "\xFF", kReplacement},
      {"lead at the end", "a\xD6", "a" + kReplacement},
      {"trail byte in ASCII", "\xD6\x41", "諥"},
      {"0x7F after a lead is kept", "\xD6\x7F", kReplacement + "\x7F"},
      {"bad high trail eaten", "\xD6\xFFz", kReplacement + "z"},
      {"unmapped pair with a high trail is one", "\xFE\xFEz", kReplacement + "z"},
      {"unmapped pair leaves an ASCII trail", "\xA1\x40z", kReplacement + "@z"},
  };
  for (const ConversionCase& c : cases)
    EXPECT_EQ(ToUtf8(c.in, Charset::kGbk), c.out) << c.why;
}

// Bytes that windows-1252 leaves undefined, such as 0x81, become the C1 control of the same value
// rather than U+FFFD, which is what lets every byte round-trip below.
TEST(ToUtf8, Latin1IsWindows1252) {
  const ConversionCase cases[] = {
      {"ASCII", "abc", "abc"},
      {"e acute", "\xE9", "é"},
      {"0x80 is the euro sign", "\x80", "€"},
      {"0x9F", "\x9F", "Ÿ"},
      {"undefined 0x81 stays a C1 control", "\x81", "\xC2\x81"},
      {"no-break space", "\xA0", "\xC2\xA0"},
      {"last byte", "\xFF", "ÿ"},
  };
  for (const ConversionCase& c : cases)
    EXPECT_EQ(ToUtf8(c.in, Charset::kLatin1), c.out) << c.why;
}

// A lacking character becomes &#N; with its decimal code point, e.g. U+1F600 gives &#128512;;
// invalid UTF-8 is first repaired to U+FFFD, which GBK then writes as &#65533;.
TEST(FromUtf8, UnmappableBecomesAReference) {
  struct Case {
    const char* why;
    Charset charset;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"GBK", Charset::kGbk, "a中文", "a\xD6\xD0\xCE\xC4"},
      {"GBK euro", Charset::kGbk, "€", "\x80"},
      {"GBK pinyin letter", Charset::kGbk, "é", "\xA8\xA6"},
      {"GBK lacks y diaeresis", Charset::kGbk, "ÿ", "&#255;"},
      {"GBK lacks emoji", Charset::kGbk, "😀x", "&#128512;x"},
      {"GBK: bad UTF-8 is U+FFFD, which it lacks", Charset::kGbk, "\xC0", "&#65533;"},
      {"Latin-1", Charset::kLatin1, "é€Ÿ", "\xE9\x80\x9F"},
      {"Latin-1 C1 control kept", Charset::kLatin1, "\xC2\x81", "\x81"},
      {"Latin-1 lacks U+0080", Charset::kLatin1, "\xC2\x80", "&#128;"},
      {"Latin-1 lacks Chinese", Charset::kLatin1, "中", "&#20013;"},
      {"UTF-8 passes", Charset::kUtf8, "a中", "a中"},
      {"UTF-8 repaired", Charset::kUtf8, "a\xFF", "a" + kReplacement},
  };
  for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.in, c.charset), c.out) << c.why;
}

// Every pair the table maps comes back as itself; the count pins the
// table's size, so a generator that dropped a region is caught.
TEST(Gbk, EveryMappedPairRoundTrips) {
  // 126 lead values against 191 trail values give 24066 pairs; a pair whose decoding holds U+FFFD
  // is counted as unmapped.
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = ToUtf8(pair, Charset::kGbk);
      if (utf8.find(kReplacement) != std::string::npos) continue;
      ++mapped;
      // ASSERT stops at the first broken pair, printed in hex, instead of reporting thousands.
      ASSERT_EQ(FromUtf8(utf8, Charset::kGbk), pair) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_EQ(mapped, 21791);
}

// Every character of the basic plane that GBK has comes back as itself.
TEST(Gbk, EveryEncodableCharacterRoundTrips) {
  int encodable = 0;
  // Starting at 1 leaves out NUL; surrogates are skipped because they have no UTF-8 form.
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string one;
    if (cp < 0x80) {
      one = std::string(1, static_cast<char>(cp));
    } else if (cp < 0x800) {
      one = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      one = {static_cast<char>(0xE0 | cp >> 12),
             static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
             static_cast<char>(0x80 | (cp & 0x3F))};
    }
    const std::string gbk = FromUtf8(one, Charset::kGbk);
    // A result starting with "&#" is FromUtf8's reference for a character GBK lacks, so it is not
    // counted.
    if (gbk.rfind("&#", 0) == 0) continue;
    ++encodable;
    ASSERT_EQ(ToUtf8(gbk, Charset::kGbk), one) << std::hex << static_cast<int>(cp);
  }
  // The mapped pairs, the euro sign and ASCII but NUL.
  EXPECT_EQ(encodable, 21791 + 1 + 127);
}

TEST(Latin1, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(FromUtf8(ToUtf8(byte, Charset::kLatin1), Charset::kLatin1), byte) << b;
  }
}

}  // namespace
}  // namespace fenlodar::testing
