// Conversions between the encodings a web page or a task file comes in.
// Portable: GBK is converted by a table of its own, not by the platform.
#pragma once

#include <string>
#include <string_view>

namespace fenlodar::net {

enum class Charset {
  kUtf8,
  kGbk,     // code page 936; the GB2312 and GB18030 labels read as it
  kLatin1,  // windows-1252 and its aliases
};

bool IsValidUtf8(std::string_view bytes);
// Bytes in `charset` to UTF-8; a byte sequence that does not decode
// becomes U+FFFD, as a browser shows it.
std::string ToUtf8(std::string_view bytes, Charset charset);
// UTF-8 to `charset`. A character the charset lacks becomes "&#N;" (N its
// decimal code point), which is what a browser sends in a query.
std::string FromUtf8(std::string_view utf8, Charset charset);

}  // namespace fenlodar::net
