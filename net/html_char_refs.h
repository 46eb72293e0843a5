// Character references of HTML text and attribute values ("&amp;",
// "&#38;", "&#x26;"), decoded as a browser's tokenizer does, so that a link
// written with them on a page is the link the browser follows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fenlodar::net {

// Where a reference stands: the two differ only for a named reference
// without its ";" (legacy names such as "&amp"): text decodes it
// whatever follows, an attribute value leaves it alone when a letter,
// digit or "=" follows, so that "?a=1&copy=2" stays a query.
enum class CharRefPlace { kText, kAttribute };

// `s[at]` is '&'. Appends the decoded character to `out` (UTF-8) and
// returns how many bytes of `s` the reference took; returns 0 and appends
// nothing when no reference starts there (the '&' is then an ordinary
// character). Looks at most a few dozen bytes ahead, except over the
// digits of a numeric reference, which it takes all of.
std::size_t DecodeCharRef(std::string_view s, std::size_t at, CharRefPlace place,
                          std::string& out);

}  // namespace fenlodar::net
