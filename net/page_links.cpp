// FindLinks: the tokenizer follows the HTML
// standard's states for text, tags, attributes and comments, as far as
// links need them: every state moves forward over the bytes, so a page of
// any shape is read in one pass, and nothing nests.
#include "page_links.h"

#include "bare_addresses.h"
#include "html_char_refs.h"

namespace fenlodar::net {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string_view Stripped(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// How the text after a start tag is read until its end tag.
enum class TextKind {
  kMarkup,     // ordinary: tags and comments
  kRaw,        // script, style and their kind: taken as written
  kReplaced,   // title, textarea: character references decoded, no tags
  kPlaintext,  // plaintext: the rest of the page, as written
};

TextKind TextKindAfter(std::string_view tag) {
  if (tag == "script" || tag == "style" || tag == "xmp" || tag == "iframe" ||
      tag == "noembed" || tag == "noframes" || tag == "noscript")
    return TextKind::kRaw;
  if (tag == "title" || tag == "textarea") return TextKind::kReplaced;
  if (tag == "plaintext") return TextKind::kPlaintext;
  return TextKind::kMarkup;
}

// Long enough for every name TextKindAfter and the link attributes know;
// a longer name is kept cut, one letter longer than any of them.
constexpr std::size_t kNameCap = 10;

class LinkFinder {
 public:
  LinkFinder(std::string_view page, std::vector<std::string>& links,
             std::string& base_href)
      : page_(page), links_(links), base_href_(base_href) {}

  void Run() {
    std::size_t i = 0;
    while (i < page_.size()) {
      const std::size_t lt = page_.find('<', i);
      AppendText(i, lt == std::string_view::npos ? page_.size() : lt);
      // Any '<' ends an address in the text, whether markup follows or not.
      FlushText();
      if (lt == std::string_view::npos) break;
      i = Markup(lt);
    }
  }

 private:
  // At a '<': returns where the text goes on.
  std::size_t Markup(std::size_t lt) {
    const std::size_t n = page_.size();
    const std::size_t i = lt + 1;
    if (i >= n) return n;
    const char c = page_[i];
    if (c == '!') {
      if (page_.compare(i + 1, 2, "--") == 0) return Comment(i + 3);
      return PastNext('>', i + 1);  // <!DOCTYPE ...>, <![CDATA[...]]> and the like
    }
    if (c == '/') {
      if (i + 1 >= n) return n;
      if (IsAlpha(page_[i + 1])) return Tag(i + 1, /*end_tag=*/true);
      if (page_[i + 1] == '>') return i + 2;
      return PastNext('>', i + 1);
    }
    if (c == '?') return PastNext('>', i);
    if (IsAlpha(c)) return Tag(i, /*end_tag=*/false);
    return i;  // a '<' of the text: "a < b"
  }

  std::size_t PastNext(char c, std::size_t from) const {
    const std::size_t at = page_.find(c, from);
    return at == std::string_view::npos ? page_.size() : at + 1;
  }

  // After "<!--": past "-->" or "--!>"; "<!-->" and "<!--->" are whole
  // comments. Without an end the comment takes the rest of the page.
  std::size_t Comment(std::size_t from) const {
    const std::size_t n = page_.size();
    if (page_.compare(from, 1, ">") == 0) return from + 1;
    if (page_.compare(from, 2, "->") == 0) return from + 2;
    for (std::size_t i = page_.find('-', from); i != std::string_view::npos;
         i = page_.find('-', i + 1)) {
      if (page_.compare(i, 3, "-->") == 0) return i + 3;
      if (page_.compare(i, 4, "--!>") == 0) return i + 4;
    }
    return n;
  }

  // The values of a tag's first href and first src, in the order written:
  // a repeated attribute is dropped, the first one counts.
  struct TagValues {
    std::string value[2];
    bool is_href[2] = {false, false};
    int count = 0;
    bool seen_href = false;
    bool seen_src = false;

    // Where the value of an attribute of this name goes, if anywhere.
    std::string* For(const std::string& attribute) {
      const bool href = attribute == "href" && !seen_href;
      const bool src = attribute == "src" && !seen_src;
      seen_href = seen_href || attribute == "href";
      seen_src = seen_src || attribute == "src";
      if (!href && !src) return nullptr;
      is_href[count] = href;
      return &value[count++];
    }
  };

  // From the first letter of a tag's name: reads the tag and, once its '>'
  // is reached, takes its links. A tag cut off by the end of the page is
  // dropped, as browsers drop it.
  std::size_t Tag(std::size_t i, bool end_tag) {
    const std::size_t n = page_.size();
    std::string name;
    for (; i < n && !IsSpace(page_[i]) && page_[i] != '/' && page_[i] != '>'; ++i)
      if (name.size() < kNameCap) name += Lower(page_[i]);
    TagValues values;
    for (;;) {
      while (i < n && IsSpace(page_[i])) ++i;
      if (i >= n) return n;
      if (page_[i] == '>') return EndOfTag(i + 1, end_tag, name, values);
      if (page_[i] == '/') {
        ++i;  // "/>" closes the tag; a '/' elsewhere is passed over
        continue;
      }
      // The attribute's name; its first character may be '='.
      std::string attribute;
      do {
        if (attribute.size() < kNameCap) attribute += Lower(page_[i]);
        ++i;
      } while (i < n && !IsSpace(page_[i]) && page_[i] != '/' && page_[i] != '>' &&
               page_[i] != '=');
      std::string* value = values.For(attribute);
      while (i < n && IsSpace(page_[i])) ++i;
      if (i >= n) return n;
      if (page_[i] != '=') continue;  // no value: the next attribute or the end
      ++i;
      while (i < n && IsSpace(page_[i])) ++i;
      if (i >= n) return n;
      if (page_[i] == '"' || page_[i] == '\'') {
        const char quote = page_[i++];
        const std::size_t end = page_.find(quote, i);
        if (end == std::string_view::npos) return n;
        if (value != nullptr) AppendValue(i, end, *value);
        i = end + 1;
      } else {
        const std::size_t start = i;
        while (i < n && !IsSpace(page_[i]) && page_[i] != '>') ++i;
        if (value != nullptr) AppendValue(start, i, *value);
      }
    }
  }

  // An attribute value's characters, references decoded as in a value.
  void AppendValue(std::size_t from, std::size_t to, std::string& value) const {
    const std::string_view s = page_.substr(0, to);
    for (std::size_t i = from; i < to;) {
      const std::size_t amp = s.find('&', i);
      const std::size_t stop = amp == std::string_view::npos ? to : amp;
      value.append(s, i, stop - i);
      if (stop == to) break;
      const std::size_t taken = DecodeCharRef(s, stop, CharRefPlace::kAttribute, value);
      if (taken == 0) value += '&';
      i = stop + (taken == 0 ? 1 : taken);
    }
  }

  std::size_t EndOfTag(std::size_t after, bool end_tag, const std::string& name,
                       const TagValues& values) {
    if (end_tag) return after;  // an end tag's attributes mean nothing
    for (int k = 0; k < values.count; ++k) {
      const std::string_view value = Stripped(values.value[k]);
      if (name == "base") {
        // The first <base href> is the page's base, wherever it stands.
        if (values.is_href[k] && !have_base_) {
          have_base_ = true;
          base_href_ = value;
        }
      } else if (!value.empty()) {
        links_.emplace_back(value);
      }
    }
    const TextKind kind = TextKindAfter(name);
    return kind == TextKind::kMarkup ? after : SpecialText(after, name, kind);
  }

  // The text of script, style, title and their kind, up to the element's
  // own end tag: no tag inside counts, so no link comes from an attribute
  // there. Bare addresses in it do count, script text included: pages
  // often hold their download links in script strings. Each '<' is looked
  // at once; an element never closed takes the rest of the page.
  std::size_t SpecialText(std::size_t from, std::string_view name, TextKind kind) {
    const std::size_t n = page_.size();
    std::size_t end = n;
    if (kind != TextKind::kPlaintext) {
      for (std::size_t lt = page_.find("</", from); lt != std::string_view::npos;
           lt = page_.find("</", lt + 1)) {
        if (IsEndTagOf(lt, name)) {
          end = lt;
          break;
        }
      }
    }
    if (kind == TextKind::kReplaced) {
      AppendText(from, end);
      FlushText();
    } else {
      AppendBareAddresses(page_.substr(from, end - from), links_);
    }
    return end == n ? n : Tag(end + 2, /*end_tag=*/true);
  }

  // "</name" followed by white space, '/' or '>', the name in any case.
  bool IsEndTagOf(std::size_t lt, std::string_view name) const {
    const std::size_t after = lt + 2 + name.size();
    if (after >= page_.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k)
      if (Lower(page_[lt + 2 + k]) != name[k]) return false;
    const char c = page_[after];
    return IsSpace(c) || c == '/' || c == '>';
  }

  // Text between tags, references decoded, kept until FlushText looks
  // for addresses in it.
  void AppendText(std::size_t from, std::size_t to) {
    const std::string_view s = page_.substr(0, to);
    for (std::size_t i = from; i < to;) {
      const std::size_t amp = s.find('&', i);
      const std::size_t stop = amp == std::string_view::npos ? to : amp;
      text_.append(s, i, stop - i);
      if (stop == to) break;
      const std::size_t taken = DecodeCharRef(s, stop, CharRefPlace::kText, text_);
      if (taken == 0) text_ += '&';
      i = stop + (taken == 0 ? 1 : taken);
    }
  }

  void FlushText() {
    AppendBareAddresses(text_, links_);
    text_.clear();
  }

  std::string_view page_;
  std::vector<std::string>& links_;
  std::string& base_href_;
  bool have_base_ = false;
  std::string text_;
};

}  // namespace

std::vector<std::string> FindLinks(std::string_view page_utf8, std::string& base_href) {
  std::vector<std::string> links;
  base_href.clear();
  LinkFinder(page_utf8, links, base_href).Run();
  return links;
}

}  // namespace fenlodar::net
