// PageCharsetOf: which charset a page's bytes are read in, decided as a
// browser decides it, simplified to the three charsets the tool decodes.
#include <optional>
#include <string>
#include <string_view>

#include "page_links.h"
#include "text_encoding.h"

namespace fenlodar::net {

namespace {

constexpr std::size_t kPrescanBytes = 1024;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string LowerTrimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  std::string out;
  for (char c : s) out += Lower(c);
  return out;
}

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view lower_prefix) {
  if (s.size() - at < lower_prefix.size()) return false;
  for (std::size_t k = 0; k < lower_prefix.size(); ++k)
    if (Lower(s[at + k]) != lower_prefix[k]) return false;
  return true;
}

// The labels of the charsets the tool decodes. Any other label, even one
// of a real charset (big5, shift_jis), is passed over: the next rule
// then decides.
std::optional<Charset> CharsetOfLabel(std::string_view label) {
  struct Label {
    std::string_view name;
    Charset charset;
  };
  static constexpr Label kLabels[] = {
      {"utf-8", Charset::kUtf8},
      {"utf8", Charset::kUtf8},
      {"unicode-1-1-utf-8", Charset::kUtf8},
      {"unicode11utf8", Charset::kUtf8},
      {"unicode20utf8", Charset::kUtf8},
      {"x-unicode20utf8", Charset::kUtf8},
      {"gbk", Charset::kGbk},
      {"gb2312", Charset::kGbk},
      {"gb_2312", Charset::kGbk},
      {"gb_2312-80", Charset::kGbk},
      {"gb18030", Charset::kGbk},
      {"x-gbk", Charset::kGbk},
      {"cp936", Charset::kGbk},
      {"windows-936", Charset::kGbk},
      {"chinese", Charset::kGbk},
      {"csgb2312", Charset::kGbk},
      {"csiso58gb231280", Charset::kGbk},
      {"iso-ir-58", Charset::kGbk},
      {"windows-1252", Charset::kLatin1},
      {"x-cp1252", Charset::kLatin1},
      {"cp1252", Charset::kLatin1},
      {"iso-8859-1", Charset::kLatin1},
      {"iso8859-1", Charset::kLatin1},
      {"iso88591", Charset::kLatin1},
      {"iso_8859-1", Charset::kLatin1},
      {"iso_8859-1:1987", Charset::kLatin1},
      {"iso-ir-100", Charset::kLatin1},
      {"csisolatin1", Charset::kLatin1},
      {"latin1", Charset::kLatin1},
      {"l1", Charset::kLatin1},
      {"ibm819", Charset::kLatin1},
      {"cp819", Charset::kLatin1},
      {"us-ascii", Charset::kLatin1},
      {"ascii", Charset::kLatin1},
      {"ansi_x3.4-1968", Charset::kLatin1},
  };
  const std::string key = LowerTrimmed(label);
  for (const Label& known : kLabels)
    if (known.name == key) return known.charset;
  return std::nullopt;
}

// The charset parameter of a Content-Type value: `text/html; charset=gbk`,
// `text/html;charset="GBK"`. The first charset parameter counts.
std::optional<Charset> CharsetOfContentType(std::string_view type) {
  std::size_t i = type.find(';');
  while (i != std::string_view::npos && i < type.size()) {
    ++i;  // past ';'
    while (i < type.size() && IsSpace(type[i])) ++i;
    const std::size_t name_start = i;
    while (i < type.size() && type[i] != '=' && type[i] != ';') ++i;
    const std::string name = LowerTrimmed(type.substr(name_start, i - name_start));
    if (i >= type.size() || type[i] == ';') continue;  // a parameter without a value
    ++i;                                               // past '='
    std::string value;
    if (i < type.size() && type[i] == '"') {
      for (++i; i < type.size() && type[i] != '"'; ++i) {
        if (type[i] == '\\' && i + 1 < type.size()) ++i;
        value += type[i];
      }
      i = type.find(';', i);
    } else {
      const std::size_t end = type.find(';', i);
      value = type.substr(
          i, end == std::string_view::npos ? std::string_view::npos : end - i);
      i = end;
    }
    if (name == "charset") return CharsetOfLabel(value);
  }
  return std::nullopt;
}

// The charset named after "charset=" in a meta element's content
// attribute: `text/html; charset=gbk`.
std::optional<Charset> CharsetOfMetaContent(std::string_view content) {
  for (std::size_t at = 0;;) {
    std::size_t i = std::string::npos;
    for (std::size_t k = at; k < content.size(); ++k)
      if (StartsWithNoCase(content, k, "charset")) {
        i = k + 7;
        break;
      }
    if (i == std::string::npos) return std::nullopt;
    while (i < content.size() && IsSpace(content[i])) ++i;
    if (i >= content.size() || content[i] != '=') {
      at = i;  // "charset" without "=": look further
      continue;
    }
    ++i;
    while (i < content.size() && IsSpace(content[i])) ++i;
    if (i >= content.size()) return std::nullopt;
    if (content[i] == '"' || content[i] == '\'') {
      const std::size_t end = content.find(content[i], i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      return CharsetOfLabel(content.substr(i + 1, end - i - 1));
    }
    std::size_t end = i;
    while (end < content.size() && !IsSpace(content[end]) && content[end] != ';') ++end;
    return CharsetOfLabel(content.substr(i, end - i));
  }
}

// The first bytes of a page, read as the HTML standard's prescan reads
// them: comments and other tags are stepped over whole (so a "<meta" in a
// comment or in another tag's attribute does not count), each <meta> is
// asked for its charset.
class Prescan {
 public:
  explicit Prescan(std::string_view page) : s_(page.substr(0, kPrescanBytes)) {}

  std::optional<Charset> Run() {
    while (i_ < s_.size()) {
      if (s_.compare(i_, 4, "<!--") == 0) {
        // The first "-->" whose '>' comes after the "<!": "<!-->" ends too.
        const std::size_t end = s_.find("-->", i_ + 2);
        if (end == std::string_view::npos) return std::nullopt;
        i_ = end + 3;
      } else if (StartsWithNoCase(s_, i_, "<meta") && i_ + 5 < s_.size() &&
                 (IsSpace(s_[i_ + 5]) || s_[i_ + 5] == '/')) {
        i_ += 6;
        bool complete = false;
        const std::optional<Charset> found = Meta(complete);
        if (!complete) return std::nullopt;
        if (found) return found;
      } else if (s_[i_] == '<' && i_ + 1 < s_.size() &&
                 (IsAlpha(s_[i_ + 1]) ||
                  (s_[i_ + 1] == '/' && i_ + 2 < s_.size() && IsAlpha(s_[i_ + 2])))) {
        while (i_ < s_.size() && !IsSpace(s_[i_]) && s_[i_] != '>') ++i_;
        std::string name, value;
        while (Attribute(name, value)) {
        }
        if (i_ >= s_.size()) return std::nullopt;
        ++i_;
      } else if (s_.compare(i_, 2, "<!") == 0 || s_.compare(i_, 2, "</") == 0 ||
                 s_.compare(i_, 2, "<?") == 0) {
        const std::size_t end = s_.find('>', i_);
        if (end == std::string_view::npos) return std::nullopt;
        i_ = end + 1;
      } else {
        ++i_;
      }
    }
    return std::nullopt;
  }

 private:
  // After "<meta": reads its attributes. `complete` is false when the
  // bytes ran out inside the element.
  std::optional<Charset> Meta(bool& complete) {
    bool seen_http_equiv = false, seen_content = false, seen_charset = false;
    bool got_pragma = false;
    std::optional<bool> need_pragma;
    std::optional<Charset> charset;
    std::string name, value;
    while (Attribute(name, value)) {
      // Only the first of each name counts, as in any tag.
      if (name == "http-equiv" && !seen_http_equiv) {
        seen_http_equiv = true;
        got_pragma = value == "content-type";
      } else if (name == "content" && !seen_content) {
        seen_content = true;
        if (!need_pragma) {
          charset = CharsetOfMetaContent(value);
          if (charset) need_pragma = true;
        }
      } else if (name == "charset" && !seen_charset) {
        seen_charset = true;
        charset = CharsetOfLabel(value);
        need_pragma = false;
      }
    }
    complete = i_ < s_.size();
    if (!need_pragma || (*need_pragma && !got_pragma)) return std::nullopt;
    return charset;
  }

  // One attribute of a tag, name and value in lower case; false at the
  // tag's '>' or when the bytes run out.
  bool Attribute(std::string& name, std::string& value) {
    name.clear();
    value.clear();
    while (i_ < s_.size() && (IsSpace(s_[i_]) || s_[i_] == '/')) ++i_;
    if (i_ >= s_.size() || s_[i_] == '>') return false;
    for (;; ++i_) {
      if (i_ >= s_.size()) return false;
      const char c = s_[i_];
      if (c == '=' && !name.empty()) break;
      if (IsSpace(c)) {
        while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
        if (i_ >= s_.size()) return false;
        if (s_[i_] != '=') return true;  // an attribute without a value
        break;
      }
      if (c == '/' || c == '>') return true;
      name += Lower(c);
    }
    ++i_;  // past '='
    while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
    if (i_ >= s_.size()) return false;
    const char quote = s_[i_];
    if (quote == '"' || quote == '\'') {
      for (++i_; i_ < s_.size(); ++i_) {
        if (s_[i_] == quote) {
          ++i_;
          return true;
        }
        value += Lower(s_[i_]);
      }
      return false;
    }
    if (quote == '>') return true;
    for (; i_ < s_.size(); ++i_) {
      if (IsSpace(s_[i_]) || s_[i_] == '>') return true;
      value += Lower(s_[i_]);
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// Valid UTF-8 but for a character cut short at the very end, as a page
// read only up to the size limit may be.
bool IsUtf8ButForItsEnd(std::string_view page) {
  std::size_t back = 0;
  while (back < 3 && back < page.size() &&
         (static_cast<unsigned char>(page[page.size() - 1 - back]) & 0xC0) == 0x80)
    ++back;
  if (back < page.size()) {
    const auto lead = static_cast<unsigned char>(page[page.size() - 1 - back]);
    const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0xC0 && needed > back + 1) page.remove_suffix(back + 1);
  }
  return IsValidUtf8(page);
}

}  // namespace

Charset PageCharsetOf(std::string_view content_type, std::string_view page) {
  // A byte order mark wins over every label, as in browsers.
  if (page.substr(0, 3) == "\xEF\xBB\xBF") return Charset::kUtf8;
  if (const std::optional<Charset> charset = CharsetOfContentType(content_type))
    return *charset;
  if (const std::optional<Charset> charset = Prescan(page).Run()) return *charset;
  return IsUtf8ButForItsEnd(page) ? Charset::kUtf8 : Charset::kGbk;
}

}  // namespace fenlodar::net
