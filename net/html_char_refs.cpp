/*
 * Decodes one HTML character reference at a time. DecodeCharRef sends "&#" forms to DecodeNumeric
 * and all others to DecodeNamed; each returns the bytes it consumed, or 0 to leave the '&' as
 * text. Named references are found by binary search in a small sorted table. Numeric ones are
 * clamped to valid code points, with 0x80..0x9F remapped through a table. Every result is appended
 * to the caller's string as UTF-8 by AppendUtf8, and nothing is kept between calls.
 */
#include "html_char_refs.h"

#include <algorithm>
#include <iterator>

namespace fenlodar::net {

namespace {

struct NamedRef {
  std::string_view name;
  char32_t code_point;
  bool legacy;  // also recognised without its ";"
};

// The names pages use in addresses and around them, not the standard's
// two thousand: an unknown name stays as written, which is what an
// address with a real "&" in it needs anyway. Sorted by name.
constexpr NamedRef kNamedRefs[] = {
    {"AMP", 0x26, true},       {"COPY", 0xA9, true},      {"GT", 0x3E, true},
    {"LT", 0x3C, true},        {"QUOT", 0x22, true},      {"REG", 0xAE, true},
    {"acute", 0xB4, true},     {"amp", 0x26, true},       {"apos", 0x27, false},
    {"brvbar", 0xA6, true},    {"bull", 0x2022, false},   {"cedil", 0xB8, true},
    {"cent", 0xA2, true},      {"copy", 0xA9, true},      {"curren", 0xA4, true},
    {"deg", 0xB0, true},       {"divide", 0xF7, true},    {"emsp", 0x2003, false},
    {"ensp", 0x2002, false},   {"euro", 0x20AC, false},   {"frac12", 0xBD, true},
    {"frac14", 0xBC, true},    {"frac34", 0xBE, true},    {"gt", 0x3E, true},
    {"hellip", 0x2026, false}, {"iexcl", 0xA1, true},     {"iquest", 0xBF, true},
    {"laquo", 0xAB, true},     {"ldquo", 0x201C, false},  {"lrm", 0x200E, false},
    {"lsquo", 0x2018, false},  {"lt", 0x3C, true},        {"macr", 0xAF, true},
    {"mdash", 0x2014, false},  {"micro", 0xB5, true},     {"middot", 0xB7, true},
    {"nbsp", 0xA0, true},      {"ndash", 0x2013, false},  {"not", 0xAC, true},
    {"ordf", 0xAA, true},      {"ordm", 0xBA, true},      {"para", 0xB6, true},
    {"plusmn", 0xB1, true},    {"pound", 0xA3, true},     {"quot", 0x22, true},
    {"raquo", 0xBB, true},     {"rdquo", 0x201D, false},  {"reg", 0xAE, true},
    {"rlm", 0x200F, false},    {"rsquo", 0x2019, false},  {"sect", 0xA7, true},
    {"shy", 0xAD, true},       {"sup1", 0xB9, true},      {"sup2", 0xB2, true},
    {"sup3", 0xB3, true},      {"thinsp", 0x2009, false}, {"times", 0xD7, true},
    {"trade", 0x2122, false},  {"uml", 0xA8, true},       {"yen", 0xA5, true},
    {"zwj", 0x200D, false},    {"zwnj", 0x200C, false},
};
// This checks at compile time the order that FindNamed's lower_bound depends on, so adding a name
// out of order fails the build instead of making lookups miss.
static_assert(std::is_sorted(std::begin(kNamedRefs), std::end(kNamedRefs),
                             [](const NamedRef& a, const NamedRef& b) {
                               return a.name < b.name;
                             }),
              "FindNamed searches by halves");
// This is the length of the longest names in the table, and DecodeNamed reads no more letters than
// this. So "&ampersand;" is looked up as "ampers", then found as the legacy "amp", taking 4 bytes.
constexpr std::size_t kMaxNameLength = 6;

// Numbers 0x80..0x9F name the windows-1252 characters, as pages written
// in that code page meant them; 0 where the code page has a hole.
constexpr char32_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// `c` as UTF-8.
void AppendUtf8(char32_t c, std::string& out) {
  // Picks the byte count the code point needs: 1 below 0x80, 2 below 0x800, 3 below 0x10000, else
  // 4. Callers pass at most 0x10FFFF.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  // Only valid for a character IsHexDigit accepted. OR-ing 0x20 lowers 'A'..'F', so 'F' gives 'f'
  // - 'a' + 10 = 15. Decimal digits are handled by the first branch.
  return (c | 0x20) - 'a' + 10;
}

const NamedRef* FindNamed(std::string_view name) {
  const auto it = std::lower_bound(
      std::begin(kNamedRefs), std::end(kNamedRefs), name,
      [](const NamedRef& ref, std::string_view key) { return ref.name < key; });
  // Only an exact match counts, so a prefix such as "am" yields null even though lower_bound lands
  // on "amp".
  return it != std::end(kNamedRefs) && it->name == name ? it : nullptr;
}

std::size_t DecodeNumeric(std::string_view s, std::size_t at, std::string& out) {
  std::size_t i = at + 2;  // past "&#"
  const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
  if (hex) ++i;
  const std::size_t digits_start = i;
  constexpr char32_t kTooLarge = 0x110000;
  char32_t value = 0;
  // Every digit is read, however many, but the value stops growing once
  // it is out of range: it cannot overflow.
  while (i < s.size() && (hex ? IsHexDigit(s[i]) : IsDigit(s[i]))) {
    // For "&#x41;", value goes 4, then 4*16+1 = 65, and the call returns 6. The value grows only
    // while it is below 0x110000, and 0x10FFFF*16+15 still fits in char32_t.
    if (value < kTooLarge) value = value * (hex ? 16 : 10) + HexValue(s[i]);
    ++i;
  }
  if (i == digits_start) return 0;  // "&#" or "&#x" without digits
  if (i < s.size() && s[i] == ';') ++i;
  // Zero, numbers past 0x10FFFF and surrogate halves become U+FFFD. A C1 number whose table entry
  // is 0 is kept as written.
  if (value == 0 || value >= kTooLarge || (value >= 0xD800 && value <= 0xDFFF))
    value = 0xFFFD;
  else if (value >= 0x80 && value <= 0x9F && kC1Replacements[value - 0x80] != 0)
    value = kC1Replacements[value - 0x80];
  AppendUtf8(value, out);
  return i - at;
}

std::size_t DecodeNamed(std::string_view s, std::size_t at, CharRefPlace place,
                        std::string& out) {
  const std::size_t start = at + 1;
  std::size_t run = 0;
  while (run < kMaxNameLength && start + run < s.size() && IsAlnum(s[start + run])) ++run;
  const std::size_t after_run = start + run;
  // With ';' only the exact whole run counts: "&amp;" has a run of 3 and takes 5 bytes. An unknown
  // run falls through to the legacy search.
  if (run > 0 && after_run < s.size() && s[after_run] == ';') {
    if (const NamedRef* ref = FindNamed(s.substr(start, run))) {
      AppendUtf8(ref->code_point, out);
      return run + 2;
    }
  }
  // Without ";": the longest legacy name the run starts with.
  for (std::size_t length = run; length > 0; --length) {
    const NamedRef* ref = FindNamed(s.substr(start, length));
    if (ref == nullptr || !ref->legacy) continue;
    const std::size_t next = start + length;
    // In an attribute the first legacy match decides. For "&ampx", text takes 4 bytes, while an
    // attribute returns 0 without trying shorter names.
    if (place == CharRefPlace::kAttribute && next < s.size() &&
        (IsAlnum(s[next]) || s[next] == '='))
      return 0;
    AppendUtf8(ref->code_point, out);
    return length + 1;
  }
  return 0;
}

}  // namespace

std::size_t DecodeCharRef(std::string_view s, std::size_t at, CharRefPlace place,
                          std::string& out) {
  // A lone '&' at the end goes to DecodeNamed, whose run is 0, so 0 is returned.
  if (at + 1 < s.size() && s[at + 1] == '#') return DecodeNumeric(s, at, out);
  return DecodeNamed(s, at, place, out);
}

}  // namespace fenlodar::net
