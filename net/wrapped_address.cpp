#include "wrapped_address.h"

#include <optional>

#include "url.h"

namespace fenlodar::net {
namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;  // standard or URL-safe
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Strict base64, with or without its padding: the bits left over at the
// end must be zero, which mostly tells a "/" added after the code from
// one that is part of it.
std::optional<std::string> Base64Decoded(std::string_view text) {
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  if (padding > 0 && text.size() % 4 != 0) return std::nullopt;
  text.remove_suffix(padding);
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (char c : text) {
    const int value = Base64Value(c);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<char>((bits >> bit_count) & 0xff));
    }
  }
  if ((bits & ((1u << bit_count) - 1)) != 0) return std::nullopt;
  return bytes;
}

// The wrapped address between the wrapper's markers, when the code
// decodes and the markers are there.
std::optional<std::string> Unwrapped(std::string_view code, std::string_view head,
                                     std::string_view tail) {
  const auto bytes = Base64Decoded(code);
  if (!bytes || bytes->size() < head.size() + tail.size()) return std::nullopt;
  const std::string_view text = *bytes;
  if (text.substr(0, head.size()) != head ||
      text.substr(text.size() - tail.size()) != tail) {
    return std::nullopt;
  }
  return std::string(text.substr(head.size(), text.size() - head.size() - tail.size()));
}

// An address request lines can carry: bytes outside visible ASCII
// percent-encoded as they stand.
std::string VisibleAscii(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xf]);
    }
  }
  return out;
}

bool IsHttp(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

AddressToAsk AddressToAskFor(std::string_view stored) {
  AddressToAsk ask;
  ask.scheme = SchemeOf(stored);
  if (IsHttp(ask.scheme)) {
    ask.askable = true;
    ask.url = std::string(stored);
    ask.scheme.clear();
    return ask;
  }
  std::string_view head, tail;
  if (ask.scheme == "thunder") {
    head = "AA", tail = "ZZ";
  } else if (ask.scheme == "flashget") {
    head = tail = "[FLASHGET]";
  } else if (ask.scheme != "qqdl") {
    return ask;
  }
  std::string_view code = stored.substr(ask.scheme.size() + 1);
  if (code.substr(0, 2) == "//") code.remove_prefix(2);
  // Some pages add their own parameters after the code.
  if (ask.scheme == "flashget") code = code.substr(0, code.find('&'));
  // Some pages add a "/" after the code. A code that decodes as it stands
  // (strictly, markers and all) keeps its "/"; for qqdl, which has no
  // markers, an unpadded code plus "/" can still decode with one byte
  // too many, a limit of the wrapper itself.
  std::optional<std::string> inner = Unwrapped(code, head, tail);
  if (!inner && !code.empty() && code.back() == '/') {
    inner = Unwrapped(code.substr(0, code.size() - 1), head, tail);
  }
  if (!inner) return ask;
  const std::string url = VisibleAscii(*inner);
  const std::string inner_scheme = SchemeOf(url);
  if (!IsHttp(inner_scheme)) {
    ask.scheme = inner_scheme;
    return ask;
  }
  ask.askable = true;
  ask.url = url;
  ask.scheme.clear();
  return ask;
}

}  // namespace fenlodar::net
