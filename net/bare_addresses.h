// Addresses written as plain text on a page ("下载：http://example.com/a.zip，
// 密码 ..."), found where a reader's eye and a linkifier would find them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenlodar::net {

// Appends every http:// and https:// address (scheme in any case, not
// glued to a letter or digit before it) in `text_utf8` to `links`. An
// address ends at white space, a quote, '<', '>', '`', the spaces and
// punctuation of CJK text (，。、：；！？（）「」【】《》 and their kind) and
// curly quotes; trailing ".,:;!?*~" and an unbalanced ')', ']' or '}' are
// left out, as a sentence puts them after an address. One pass.
void AppendBareAddresses(std::string_view text_utf8, std::vector<std::string>& links);

}  // namespace fenlodar::net
