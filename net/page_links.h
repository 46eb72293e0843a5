// The links of a referring page, ready to be asked: found by an HTML
// tokenizer (href and src attributes, quoted either way or bare, character
// references decoded; bare http:// and https:// addresses in the text),
// resolved against the page's <base href> or the address that answered,
// and kept only when they are http or https. One pass over the bytes, no
// tree and no recursion, so that no page can make it slow or deep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text_encoding.h"

namespace fenlodar::net {

// The charset a page is decoded by: the Content-Type header's charset,
// then a <meta charset> or http-equiv in its first 1024 bytes, then UTF-8
// when the bytes are valid UTF-8, else GBK.
Charset PageCharsetOf(std::string_view content_type, std::string_view page);

// The raw links of a page given as UTF-8, in page order, duplicates kept,
// not yet resolved; white space around a value is stripped, and a value
// left empty is no link. `base_href` gets the first <base href>, if any.
std::vector<std::string> FindLinks(std::string_view page_utf8, std::string& base_href);

// Every distinct absolute http or https link of a page, in page order, as
// a browser sends it: without its fragment.
std::vector<std::string> AbsoluteLinksOf(std::string_view page, std::string_view content_type,
                                         std::string_view page_url);

}  // namespace fenlodar::net
