/*
 * Parses http and https addresses the way browsers do and writes them back in one canonical form.
 * Parse cleans the input and reads its scheme. It then either parses an authority of its own or
 * takes the base's, followed by path segments, query and fragment, each percent-encoded with its
 * own set, and Serialize joins the Url back into a string. A host is bracketed IPv6, IPv4 in any
 * number form browsers accept, or a domain lower-cased and punycoded; the query is encoded in the
 * charset of its page, and every other scheme is refused.
 */
#include "url.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace fenlodar::net {

namespace {

// A byte is percent-encoded when its set says so. Every set holds the C0
// controls, space and all bytes above '~', so what comes out is visible
// ASCII whatever went in.
using EncodeSet = std::array<bool, 256>;

constexpr EncodeSet MakeSet(std::string_view extra) {
  EncodeSet set{};
  // Example: extra "\"<>`" gives 0x00..0x20, '"', '<', '>', '`' and 0x7F..0xFF. No set holds '%',
  // so escapes already present pass through unchanged.
  for (int b = 0; b < 256; ++b) set[b] = b <= 0x20 || b > 0x7E;
  for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr EncodeSet kFragmentSet = MakeSet("\"<>`");
constexpr EncodeSet kQuerySet = MakeSet("\"#<>'");  // the special-query set
constexpr EncodeSet kPathSet = MakeSet("\"#<>?^`{}");
constexpr EncodeSet kUserinfoSet = MakeSet("\"#<>?^`{}/:;=@[\\]|");

// Bytes that may not appear in a domain once it is decoded.
constexpr EncodeSet kForbiddenDomain = [] {
  EncodeSet set{};
  // Unlike the encode sets this allows bytes above 0x7F, but DomainToAscii has already made every
  // label ASCII by then.
  for (int b = 0; b <= 0x20; ++b) set[b] = true;
  for (char c : std::string_view("#%/:<>?@[\\]^|"))
    set[static_cast<unsigned char>(c)] = true;
  set[0x7F] = true;
  return set;
}();

// A parsed http or https address.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;  // serialized: lower case, IPv4 dotted, IPv6 in brackets
  int port = -1;     // -1: the scheme's default
  // One entry per segment between slashes; a path of "/" is one empty segment.
  std::vector<std::string> path;
  // Empty and absent differ: "x?" keeps an empty query and serializes with its '?'.
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

constexpr char kHex[] = "0123456789ABCDEF";

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSlash(char c) { return c == '/' || c == '\\'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Anything but https gets 80; only http and https reach here.
int DefaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

void PercentEncode(std::string_view bytes, const EncodeSet& set, std::string& out) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (set[b]) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
}

// Leading and trailing C0 controls and spaces go, and so do tabs and
// newlines anywhere, as a browser strips them from an href.
std::string Clean(std::string_view input) {
  std::size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i)
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') out += input[i];
  return out;
}

// The scheme at the start of a cleaned input, lower case, and the offset
// after its colon; nothing when the input does not start with one.
std::optional<std::string> SchemePrefix(std::string_view s, std::size_t& after) {
  if (s.empty() || !IsAlpha(s[0])) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ':') {
      after = i + 1;
      return scheme;
    }
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') break;
    scheme += Lower(c);
  }
  return std::nullopt;
}

// ---- IPv4 ----

// One part of an IPv4 address: decimal, 0x hex or 0 octal. Values past
// 2^32 are held at 2^32 so they stay too big without overflowing.
std::optional<std::uint64_t> Ipv4Number(std::string_view s) {
  // Example: "0x1F" is 31, "017" is 15, "0x" is 0, and "09" fails because 9 is no octal digit.
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : s) {
    const int digit = HexValue(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = std::min<std::uint64_t>(value * radix + digit, 1ull << 32);
  }
  return value;
}

std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = s.find('.', start);
    // A string without dots gives one part; "a..b." gives "a", "", "b" and a final empty part.
    parts.push_back(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool EndsInNumber(std::string_view domain) {
  auto parts = SplitDots(domain);
  // One trailing dot is ignored. Example: "a.0x1f" ends in a number, but "example.com" does not,
  // as "com" is no decimal number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  bool all_digits = !last.empty();
  for (char c : last) all_digits = all_digits && IsDigit(c);
  return all_digits || Ipv4Number(last).has_value();
}

std::optional<std::string> ParseIpv4(std::string_view domain) {
  auto parts = SplitDots(domain);
  // A trailing dot is dropped before counting, so "1.2.3.4." has four parts.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto n = Ipv4Number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last part fills every byte the others left.
  const std::size_t n = numbers.size();
  if (numbers.back() >= (1ull << (8 * (5 - n)))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < n; ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// ---- IPv6 ----

std::optional<std::array<std::uint16_t, 8>> ParseIpv6(std::string_view s) {
  std::array<std::uint16_t, 8> pieces{};
  int index = 0, compress = -1;
  std::size_t p = 0;
  // Past the end, at gives '\0', which matches nothing below, so lookahead needs no bounds checks.
  auto at = [&](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
  // A leading "::" is the compression; a lone leading ':' fails.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++index;
  }
  while (p < s.size()) {
    if (index == 8) return std::nullopt;
    // A "::" inside the address shows up here as a second ':' right after the one that ended the
    // previous piece; only one is allowed.
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++index;
      continue;
    }
    int value = 0, length = 0;
    // At most four hex digits per piece; a fifth is then an unexpected character and fails below.
    while (length < 4 && HexValue(at(p)) >= 0) {
      value = value * 16 + HexValue(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0 || index > 6) return std::nullopt;
      p -= length;
      int numbers_seen = 0;
      while (p < s.size()) {
        if (numbers_seen > 0) {
          if (at(p) != '.' || numbers_seen >= 4) return std::nullopt;
          ++p;
        }
        if (!IsDigit(at(p))) return std::nullopt;
        int part = -1;
        while (IsDigit(at(p))) {
          const int digit = at(p) - '0';
          if (part == 0) return std::nullopt;  // no leading zeros
          part = part < 0 ? digit : part * 10 + digit;
          if (part > 255) return std::nullopt;
          ++p;
        }
        pieces[index] = static_cast<std::uint16_t>(pieces[index] * 0x100 + part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single trailing ':', as in "1:", fails.
      if (p == s.size()) return std::nullopt;
    } else if (p < s.size()) {
      return std::nullopt;
    }
    pieces[index++] = static_cast<std::uint16_t>(value);
  }
  // The pieces after the compression are moved to the end and the gap stays zero. Example: "1::2"
  // stores 1 at index 0 and 2 at index 2 with compress 2, and one swap gives 1, 0, 0, 0, 0, 0, 0,
  // 2. Without compression exactly eight pieces are needed.
  if (compress != -1) {
    int swaps = index - compress;
    for (int i = 7; i != 0 && swaps > 0; --i, --swaps)
      std::swap(pieces[i], pieces[compress + swaps - 1]);
  } else if (index != 8) {
    return std::nullopt;
  }
  return pieces;
}

std::string SerializeIpv6(const std::array<std::uint16_t, 8>& pieces) {
  // The first longest run of two or more zero pieces becomes "::".
  int best = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  // Example: 2001, db8, 0, 0, 0, 0, 0, 1 gives "[2001:db8::1]"; a single zero piece stays "0",
  // since runs shorter than two are not compressed.
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    // The ':' after the previous piece is already written, so one more is added, or "::" when the
    // run starts the address; a run to the end gives e.g. "[1::]".
    if (i == best) {
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    static constexpr char kLowerHex[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (pieces[i] >> shift) & 0xF;
      // Leading zeros are dropped but the last digit is always written, so 0 gives "0" and 0x0db8
      // gives "db8".
      if (digit || started || shift == 0) {
        out += kLowerHex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out + "]";
}

// ---- Domains ----

bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
  // The lead byte gives the length and IsValidUtf8 checks that slice, so an invalid or truncated
  // sequence fails the whole host instead of becoming U+FFFD.
  for (std::size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    const int length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    if (i + length > s.size() || !IsValidUtf8(s.substr(i, length))) return false;
    // The mask 0x7F >> length keeps the 5, 4 or 3 payload bits of a 2-, 3- or 4-byte lead.
    char32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) cp = cp << 6 | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return true;
}

// A plain lower-casing, not the full IDNA mapping: ASCII, Latin-1, Greek
// and Cyrillic capitals, full-width ASCII to ASCII and the ideographic
// full stops to dots, which covers the host names Chinese pages write.
char32_t MapForHost(char32_t c) {
  // Full-width forms move to ASCII first so that their capitals are lowered below, e.g. U+FF21
  // becomes 'A' and then 'a'.
  if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
  if (c == 0x3002 || c == 0xFF61) c = '.';
  // U+00D7 and U+03A2 sit inside these ranges but are no capitals, so they are left.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
      (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
    return c + 0x20;
  // Cyrillic U+0400..U+040F lower to U+0450..U+045F.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Punycode's parameters, from its RFC.
constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr char32_t kInitialN = 0x80;

char PunycodeDigit(std::uint64_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// The first delta of a label is damped by kDamp, later ones only halved.
std::uint32_t PunycodeAdapt(std::uint64_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return static_cast<std::uint32_t>(k + (kBase - kTMin + 1) * delta / (delta + kSkew));
}

// The label's punycode form, without its "xn--".
std::string Punycode(const std::vector<char32_t>& label) {
  // Basic code points are copied first in order, then a '-' if there were any. Example: "bücher"
  // gives "bcher-kva".
  std::string out;
  for (char32_t c : label)
    if (c < 0x80) out += static_cast<char>(c);
  const auto basic = static_cast<std::uint32_t>(out.size());
  if (basic) out += '-';
  std::uint64_t n = kInitialN, delta = 0;
  std::uint32_t bias = kInitialBias;
  // Each round takes the smallest code point not yet handled and writes, for each of its
  // occurrences, how many positions were passed since the last write, so code points come out in
  // increasing order.
  for (std::uint32_t handled = basic; handled < label.size();) {
    std::uint64_t next = UINT64_MAX;
    for (char32_t c : label)
      if (c >= n && c < next) next = c;
    delta += (next - n) * (handled + 1);
    n = next;
    for (char32_t c : label) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint64_t q = delta;
      // t is this digit's threshold, clamped to kTMin..kTMax around bias.
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += PunycodeDigit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += PunycodeDigit(q);
      bias = PunycodeAdapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

// Longer labels cannot be DNS names; refusing them keeps the encoder,
// which is quadratic in a label's length, fast on any page.
constexpr std::size_t kMaxLabel = 63;

std::optional<std::string> DomainToAscii(std::string_view utf8) {
  std::vector<char32_t> code_points;
  if (!DecodeUtf8(utf8, code_points)) return std::nullopt;
  std::string out;
  std::vector<char32_t> label;
  bool wide = false;
  // The loop runs one past the end with a '.' so that the last label is flushed like every other.
  for (std::size_t i = 0; i <= code_points.size(); ++i) {
    const char32_t c = i < code_points.size() ? MapForHost(code_points[i]) : U'.';
    if (c != U'.' || i == code_points.size()) {
      if (c != U'.') {
        label.push_back(c);
        wide = wide || c >= 0x80;
        continue;
      }
    }
    // Only a label with a non-ASCII code point is punycoded and length-checked; an ASCII label is
    // copied as it is, of any length.
    if (wide) {
      if (label.size() > kMaxLabel) return std::nullopt;
      out += "xn--" + Punycode(label);
    } else {
      for (char32_t a : label) out += static_cast<char>(a);
    }
    // Dots are kept even around empty labels, so a trailing dot survives.
    if (i < code_points.size()) out += '.';
    label.clear();
    wide = false;
  }
  return out;
}

std::optional<std::string> ParseHost(std::string_view input) {
  if (input.empty()) return std::nullopt;
  if (input.front() == '[') {
    if (input.back() != ']') return std::nullopt;
    const auto pieces = ParseIpv6(input.substr(1, input.size() - 2));
    if (!pieces) return std::nullopt;
    return SerializeIpv6(*pieces);
  }
  // Escapes are decoded before mapping, so "%41.com" becomes "a.com"; the forbidden-byte check
  // runs afterwards on the ASCII result, so a decoded '/' or '%' fails.
  auto ascii = DomainToAscii(PercentDecode(input));
  if (!ascii || ascii->empty()) return std::nullopt;
  for (char c : *ascii)
    if (kForbiddenDomain[static_cast<unsigned char>(c)]) return std::nullopt;
  // A domain ending in a number must be a whole valid IPv4 address, so "a.1" fails instead of
  // being a domain.
  if (EndsInNumber(*ascii)) return ParseIpv4(*ascii);
  return ascii;
}

// ---- The parser ----

// Userinfo, host and port, from `p` to the first of "/\?#".
bool ParseAuthority(std::string_view s, std::size_t& p, Url& url) {
  // p moves to the end of the authority even when parsing it fails.
  std::size_t end = s.find_first_of("/\\?#", p);
  if (end == std::string_view::npos) end = s.size();
  std::string_view host_port = s.substr(p, end - p);
  p = end;
  const std::size_t at = host_port.rfind('@');
  if (at != std::string_view::npos) {
    // Every '@' but the last belongs to the userinfo, where it is encoded.
    const std::string_view userinfo = host_port.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    // The first ':' splits user from password, so later colons stay in the password, encoded.
    PercentEncode(userinfo.substr(0, colon), kUserinfoSet, url.username);
    if (colon != std::string_view::npos)
      PercentEncode(userinfo.substr(colon + 1), kUserinfoSet, url.password);
    host_port.remove_prefix(at + 1);
  }
  // The port's colon is the first one outside brackets.
  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < host_port.size() && colon == std::string_view::npos; ++i) {
    if (host_port[i] == '[') in_brackets = true;
    if (host_port[i] == ']') in_brackets = false;
    if (host_port[i] == ':' && !in_brackets) colon = i;
  }
  const auto host = ParseHost(host_port.substr(0, colon));
  if (!host) return false;
  url.host = *host;
  if (colon == std::string_view::npos) return true;
  const std::string_view port = host_port.substr(colon + 1);
  if (port.empty()) return true;
  long value = 0;
  for (char c : port) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
    // Checked after each digit, so a long run of digits fails before the value can overflow.
    if (value > 65535) return false;
  }
  url.port = value == DefaultPort(url.scheme) ? -1 : static_cast<int>(value);
  return true;
}

bool IsSingleDot(std::string_view segment) {
  // Segments arrive percent-encoded, which leaves '.' and '%' alone, so both spellings are seen as
  // written.
  return segment == "." || segment == "%2e" || segment == "%2E";
}

bool IsDoubleDot(std::string_view segment) {
  // Any mix of '.' and "%2e" in either case, six bytes at most.
  if (segment.size() < 2 || segment.size() > 6) return false;
  std::string lower;
  for (char c : segment) lower += Lower(c);
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// The query, encoded in `charset` as a page in that charset sends it. A
// character the charset lacks goes as its escaped character reference.
void EncodeQuery(std::string_view s, Charset charset, std::string& out) {
  // Non-ASCII UTF-8 bytes are escaped byte by byte, so a UTF-8 query needs no conversion.
  if (charset == Charset::kUtf8) {
    PercentEncode(s, kQuerySet, out);
    return;
  }
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      PercentEncode(s.substr(i++, 1), kQuerySet, out);
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80) ++end;
    // Non-ASCII text: its encoding's bytes are all >= 0x40, so an '&' in
    // them can only start a character reference.
    const std::string bytes = FromUtf8(s.substr(i, end - i), charset);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      if (bytes[k] != '&') {
        PercentEncode(std::string_view(bytes).substr(k, 1), kQuerySet, out);
        continue;
      }
      const std::size_t semicolon = bytes.find(';', k);
      // Example: windows-1252 lacks U+4E2D, FromUtf8 gives "&#20013;", and it is written
      // "%26%2320013%3B".
      out += "%26%23" + bytes.substr(k + 2, semicolon - k - 2) + "%3B";
      k = semicolon;
    }
    i = end;
  }
}

// The path's segments from `p` to the first '?' or '#'; gives where the
// path ends.
std::size_t ParsePath(std::string_view s, std::size_t p, Url& url) {
  for (;;) {
    std::size_t end = s.find_first_of("/\\?#", p);
    if (end == std::string_view::npos) end = s.size();
    std::string segment;
    PercentEncode(s.substr(p, end - p), kPathSet, segment);
    // A segment is last when it ends the input or is followed by '?' or '#'; a backslash separates
    // segments just as '/' does.
    const bool last = end == s.size() || !IsSlash(s[end]);
    if (IsDoubleDot(segment)) {
      // ".." never climbs above the root: with the path empty it removes nothing.
      if (!url.path.empty()) url.path.pop_back();
      // A final "." or ".." adds an empty segment so the path ends in '/'. Example: "a/b/.." gives
      // "a", "" and serializes as "/a/".
      if (last) url.path.emplace_back();
    } else if (IsSingleDot(segment)) {
      if (last) url.path.emplace_back();
    } else {
      url.path.push_back(std::move(segment));
    }
    if (last) return end;
    p = end + 1;
  }
}

// The query and the fragment, `p` at the '?', the '#' or the end.
void ParseQueryAndFragment(std::string_view s, std::size_t p, Url& url, Charset charset) {
  // The query runs to the first '#' after the '?'; a '?' after that is fragment text.
  if (p < s.size() && s[p] == '?') {
    std::size_t end = s.find('#', p);
    if (end == std::string_view::npos) end = s.size();
    url.query.emplace();
    EncodeQuery(s.substr(p + 1, end - p - 1), charset, *url.query);
    p = end;
  }
  if (p < s.size()) {
    url.fragment.emplace();
    // A '#' with nothing after it still leaves an empty fragment, so "x#" keeps its '#'.
    PercentEncode(s.substr(p + 1), kFragmentSet, *url.fragment);
  }
}

std::optional<Url> Parse(std::string_view input, const Url* base, Charset charset) {
  const std::string s = Clean(input);
  std::size_t p = 0;
  Url url;
  if (const auto scheme = SchemePrefix(s, p)) {
    // Any other scheme fails even with a base, so "mailto:" and "javascript:" links give nothing.
    if (*scheme != "http" && *scheme != "https") return std::nullopt;
    url.scheme = *scheme;
    // "http:x" is relative to an http base, as in browsers; a base of the
    // other scheme is not used.
    if (base && base->scheme != url.scheme) base = nullptr;
  } else {
    // Without a scheme the input is relative and needs a base.
    if (!base) return std::nullopt;
    url.scheme = base->scheme;
  }
  // Two slashes, '/' or '\\' in any mix, start an authority of the input's own, as in "//host/p"
  // against a base.
  const bool two_slashes = p + 1 < s.size() && IsSlash(s[p]) && IsSlash(s[p + 1]);
  if (!base || two_slashes) {
    while (p < s.size() && IsSlash(s[p])) ++p;
    if (!ParseAuthority(s, p, url)) return std::nullopt;
    if (p < s.size() && IsSlash(s[p])) ++p;
    ParseQueryAndFragment(s, ParsePath(s, p, url), url, charset);
    return url;
  }
  // Same scheme and no authority of its own: the base's userinfo, host and port carry over.
  url.username = base->username;
  url.password = base->password;
  url.host = base->host;
  url.port = base->port;
  // A path starting with a slash replaces the whole base path and drops the base query.
  if (p < s.size() && IsSlash(s[p])) {
    ParseQueryAndFragment(s, ParsePath(s, p + 1, url), url, charset);
    return url;
  }
  url.path = base->path;
  // The base query survives only when the input is empty or only a fragment.
  if (p == s.size() || s[p] == '#') url.query = base->query;
  if (p < s.size() && s[p] != '?' && s[p] != '#') {
    // A relative path replaces the last base segment: "c" against "/a/b" gives "/a/c".
    if (!url.path.empty()) url.path.pop_back();
    p = ParsePath(s, p, url);
  }
  ParseQueryAndFragment(s, p, url, charset);
  return url;
}

std::string Serialize(const Url& url) {
  std::string out = url.scheme + "://";
  // Userinfo is written when either part is set; a password alone gives ":pw@".
  if (!url.username.empty() || !url.password.empty()) {
    out += url.username;
    if (!url.password.empty()) out += ':' + url.password;
    out += '@';
  }
  out += url.host;
  if (url.port >= 0) out += ':' + std::to_string(url.port);
  // Each segment follows a slash, so the path [""] prints as "/".
  for (const std::string& segment : url.path) out += '/' + segment;
  if (url.query) out += '?' + *url.query;
  if (url.fragment) out += '#' + *url.fragment;
  return out;
}

}  // namespace

std::optional<std::string> ResolveHttpUrl(std::string_view input, std::string_view base,
                                          Charset query_charset) {
  std::optional<Url> base_url;
  // The base is parsed as UTF-8 with no base of its own; one that fails to parse is ignored, and
  // the input must then be absolute.
  if (!base.empty()) base_url = Parse(base, nullptr, Charset::kUtf8);
  const auto url = Parse(input, base_url ? &*base_url : nullptr, query_charset);
  if (!url) return std::nullopt;
  return Serialize(*url);
}

std::string SchemeOf(std::string_view address) {
  std::size_t after = 0;
  // Gives "" with no scheme and the lower-cased scheme of any kind otherwise; it does not require
  // http.
  return SchemePrefix(Clean(address), after).value_or("");
}

std::optional<HttpUrlParts> SplitHttpUrl(std::string_view url) {
  auto parsed = Parse(url, nullptr, Charset::kUtf8);
  if (!parsed) return std::nullopt;
  HttpUrlParts parts;
  parts.secure = parsed->scheme == "https";
  parts.host = parsed->host;
  parts.port = parsed->port >= 0 ? parsed->port : DefaultPort(parsed->scheme);
  // Fragment and userinfo are not part of a request, so they are cleared before the target is cut
  // out.
  parsed->fragment.reset();
  parsed->username.clear();
  parsed->password.clear();
  const std::string whole = Serialize(*parsed);
  parts.target = whole.substr(whole.find('/', parsed->scheme.size() + 3));
  return parts;
}

std::string HostKeyOf(std::string_view url) {
  const auto parts = SplitHttpUrl(url);
  if (!parts) return "";
  return parts->host + ':' + std::to_string(parts->port);
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded; "%zz" or a '%' too near the end is kept as
    // it is.
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
        HexValue(s[i + 2]) >= 0) {
      // One pass only: "%2541" gives "%41", not "A".
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace fenlodar::net
