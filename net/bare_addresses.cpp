#include "bare_addresses.h"

#include <cstddef>

namespace fenlodar::net {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool EndsAddressAscii(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' ||
         c == '`';
}

bool EndsAddressUnicode(char32_t c) {
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:  // spaces
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:  // curly quotes
    case 0x2026:  // …
    case 0x3001:
    case 0x3002:  // 、。
    case 0xFF01:
    case 0xFF02:
    case 0xFF07:
    case 0xFF08:
    case 0xFF09:
    case 0xFF0C:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1C:
    case 0xFF1E:
    case 0xFF1F:  // ！＂＇（）, ：；＜＞？
      return true;
    default:
      return (c >= 0x2000 && c <= 0x200B) ||  // spaces of typography
             (c >= 0x3008 && c <= 0x3011) ||  // 〈〉《》「」『』【】
             (c >= 0x3014 && c <= 0x301B);    // 〔〕 and their kind
  }
}

// The code point of the UTF-8 sequence at `i` and its length; length 0
// when the bytes there are no whole sequence.
char32_t CodePointAt(std::string_view s, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(s[i]);
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || s.size() - i < length) {
    length = 0;
    return 0;
  }
  char32_t c = lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) {
      length = 0;
      return 0;
    }
    c = (c << 6) | (next & 0x3F);
  }
  return c;
}

// Where the address whose scheme ends before `from` ends.
std::size_t AddressEnd(std::string_view s, std::size_t from) {
  std::size_t i = from;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (EndsAddressAscii(c)) break;
      ++i;
      continue;
    }
    std::size_t length = 0;
    const char32_t code_point = CodePointAt(s, i, length);
    if (length == 0) {
      ++i;  // a stray byte is part of the address: the resolver escapes it
      continue;
    }
    if (EndsAddressUnicode(code_point)) break;
    i += length;
  }
  return i;
}

// Leaves out the punctuation a sentence (or a script or a style sheet:
// "url(http://a/b.png)}") puts after an address. Brackets are counted
// once, so a run of ")" costs no rescans.
std::size_t TrimmedEnd(std::string_view s, std::size_t from, std::size_t end) {
  static constexpr std::string_view kOpen = "([{", kClose = ")]}";
  std::size_t open[3] = {0, 0, 0}, close[3] = {0, 0, 0};
  for (std::size_t i = from; i < end; ++i) {
    if (const std::size_t k = kOpen.find(s[i]); k != std::string_view::npos) ++open[k];
    if (const std::size_t k = kClose.find(s[i]); k != std::string_view::npos) ++close[k];
  }
  while (end > from) {
    const char c = s[end - 1];
    const std::size_t k = kClose.find(c);
    if (k != std::string_view::npos && close[k] > open[k]) {
      --close[k];
      --end;
    } else if (std::string_view(".,:;!?*~").find(c) != std::string_view::npos) {
      --end;
    } else {
      break;
    }
  }
  return end;
}

// 7 for "http://", 8 for "https://" at `i`, in any case; 0 otherwise.
std::size_t SchemeLengthAt(std::string_view s, std::size_t i) {
  static constexpr std::string_view kHttp = "http";
  if (s.size() - i < 7) return 0;
  for (std::size_t k = 0; k < kHttp.size(); ++k)
    if ((s[i + k] | 0x20) != kHttp[k]) return 0;
  std::size_t at = i + 4;
  if ((s[at] | 0x20) == 's') ++at;
  return s.substr(at, 3) == "://" ? at + 3 - i : 0;
}

}  // namespace

void AppendBareAddresses(std::string_view text, std::vector<std::string>& links) {
  std::size_t i = 0;
  while (i < text.size()) {
    if ((text[i] | 0x20) != 'h' || (i > 0 && IsAsciiAlnum(text[i - 1]))) {
      ++i;
      continue;
    }
    const std::size_t scheme = SchemeLengthAt(text, i);
    if (scheme == 0) {
      ++i;
      continue;
    }
    const std::size_t end = AddressEnd(text, i + scheme);
    const std::size_t kept = TrimmedEnd(text, i + scheme, end);
    if (kept > i + scheme) links.emplace_back(text.substr(i, kept - i));
    i = end;
  }
}

}  // namespace fenlodar::net
