/*
 * Converts text between UTF-8, GBK and windows-1252 bytes. DecodeNext is the one UTF-8 reader:
 * IsValidUtf8 checks with it, ToUtf8 uses it to turn bad sequences into U+FFFD, and FromUtf8 reads
 * its input through it before writing each code point in the target charset. GBK is decoded
 * through the kGbkToUcs table and encoded through a reverse map built from that same table on
 * first use. A character the target charset lacks is written as a decimal character reference.
 */
#include "text_encoding.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace fenlodar::net {

namespace {

#include "gbk_table.inc"

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEuro = 0x20AC;

// The bytes 0x80..0x9F of windows-1252; the five it leaves undefined map
// to the C1 control of the same value, as browsers decode them.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

unsigned char Byte(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// Decodes one UTF-8 sequence at `at` into `cp` and advances `at`. An
// invalid sequence gives false and U+FFFD, and skips its longest valid
// prefix (at least one byte), as the encoding standard's decoder does.
bool DecodeNext(std::string_view s, std::size_t& at, char32_t& cp) {
  // Set first so that every failing return leaves U+FFFD in cp.
  cp = kReplacement;
  const unsigned char b0 = Byte(s, at++);
  if (b0 < 0x80) {
    cp = b0;
    return true;
  }
  int more = 0;
  char32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;
  // Leads 0x80..0xC1 and 0xF5..0xFF never start a sequence and fail after one byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return false;
  }
  for (int i = 0; i < more; ++i) {
    if (at >= s.size()) return false;
    const unsigned char b = Byte(s, at);
    if (b < low || b > high) return false;
    // The narrowed range holds for the first continuation byte only. Example: E0 80 fails on 80
    // and advances past E0 alone, so 80 is read next and gives its own U+FFFD; E4 B8 at the end of
    // the input advances two bytes and gives one U+FFFD.
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (b & 0x3F);
    ++at;
  }
  cp = value;
  return true;
}

char32_t NextCodePoint(std::string_view s, std::size_t& at) {
  char32_t cp;
  DecodeNext(s, at, cp);
  return cp;
}

// Expects a code point up to U+10FFFF, which is all that DecodeNext and the tables give; it does
// not check.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Example: U+4E2D gives "&#20013;".
void AppendReference(char32_t cp, std::string& out) {
  out += "&#";
  out += std::to_string(static_cast<std::uint32_t>(cp));
  out += ';';
}

bool IsGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsGbkTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// UCS-2 to the GBK pair (lead << 8 | trail), 0 for none; built once from
// the decoding table so that only one table is kept in the source.
const std::vector<std::uint16_t>& UcsToGbk() {
  static const std::vector<std::uint16_t> map = [] {
    // Indexed by code point; 0 means none, which no pair can equal since a lead is at least 0x81.
    // When two pairs decode to one code point, the later in table order wins. The function-local
    // static is built once, on the first GBK encoding.
    std::vector<std::uint16_t> m(0x10000);
    for (int i = 0; i < static_cast<int>(std::size(kGbkToUcs)); ++i) {
      if (kGbkToUcs[i] == 0) continue;
      // The table runs lead by lead, kGbkTrailCount entries per lead, from lead 0x81 and trail
      // 0x40.
      const int lead = 0x81 + i / kGbkTrailCount;
      const int trail = 0x40 + i % kGbkTrailCount;
      m[kGbkToUcs[i]] = static_cast<std::uint16_t>(lead << 8 | trail);
    }
    return m;
  }();
  return map;
}

void GbkToUtf8(std::string_view bytes, std::string& out) {
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = Byte(bytes, i++);
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b == 0x80) {
      AppendUtf8(kEuro, out);
    } else if (!IsGbkLead(b) || i == bytes.size()) {
      AppendUtf8(kReplacement, out);
    } else {
      // Example: 81 7F is no pair and 7F is below 0x80, so the result is U+FFFD and then DEL from
      // the 7F itself.
      const unsigned char t = Byte(bytes, i);
      const char16_t cp =
          IsGbkTrail(t) ? kGbkToUcs[(b - 0x81) * kGbkTrailCount + (t - 0x40)] : 0;
      // A pair that maps to nothing leaves an ASCII second byte to be read
      // on its own, as browsers decode it.
      if (cp || t >= 0x80) ++i;
      AppendUtf8(cp ? cp : kReplacement, out);
    }
  }
}

void Latin1ToUtf8(std::string_view bytes, std::string& out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = Byte(bytes, i);
    // 0xA0..0xFF are their own code points; only 0x80..0x9F go through the table, e.g. 0x80 to
    // U+20AC.
    AppendUtf8(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b, out);
  }
}

void AppendGbk(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  if (cp == kEuro) {
    out += '\x80';
    return;
  }
  // Code points above U+FFFF are never in the map and always become references.
  const std::uint16_t pair = cp < 0x10000 ? UcsToGbk()[cp] : 0;
  if (pair == 0) {
    AppendReference(cp, out);
    return;
  }
  out += static_cast<char>(pair >> 8);
  out += static_cast<char>(pair & 0xFF);
}

void AppendLatin1(char32_t cp, std::string& out) {
  // Anything else is searched for in the 32 table entries, so a windows-1252 character or one of
  // the five C1 controls comes back as its byte; the rest become references.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out += static_cast<char>(cp);
    return;
  }
  for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
    if (kWindows1252High[i] == cp) {
      out += static_cast<char>(0x80 + i);
      return;
    }
  }
  AppendReference(cp, out);
}

}  // namespace

// Stops at the first bad sequence; an empty input is valid.
bool IsValidUtf8(std::string_view bytes) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();)
    if (!DecodeNext(bytes, i, cp)) return false;
  return true;
}

std::string ToUtf8(std::string_view bytes, Charset charset) {
  std::string out;
  out.reserve(bytes.size());
  switch (charset) {
    case Charset::kUtf8:
      // Decoding and re-encoding leaves valid UTF-8 unchanged and turns each invalid sequence into
      // U+FFFD.
      for (std::size_t i = 0; i < bytes.size();) AppendUtf8(NextCodePoint(bytes, i), out);
      break;
    case Charset::kGbk:
      GbkToUtf8(bytes, out);
      break;
    case Charset::kLatin1:
      Latin1ToUtf8(bytes, out);
      break;
  }
  return out;
}

std::string FromUtf8(std::string_view utf8, Charset charset) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // Invalid UTF-8 input reaches the target charset as U+FFFD.
    const char32_t cp = NextCodePoint(utf8, i);
    switch (charset) {
      case Charset::kUtf8:
        AppendUtf8(cp, out);
        break;
      case Charset::kGbk:
        AppendGbk(cp, out);
        break;
      case Charset::kLatin1:
        AppendLatin1(cp, out);
        break;
    }
  }
  return out;
}

}  // namespace fenlodar::net
