#include "wildcard.h"

#include <cstddef>
#include <vector>

namespace fenlodar {

namespace {

struct Character {
  std::size_t at;
  std::size_t size;
};

// The characters of `text`: a lead byte takes the byte after it; one in
// last place stands alone.
std::vector<Character> CharactersOf(const std::string& text) {
  std::vector<Character> characters;
  for (std::size_t i = 0; i < text.size();) {
    const bool lead = static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size();
    characters.push_back({i, lead ? 2u : 1u});
    i += lead ? 2 : 1;
  }
  return characters;
}

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameCharacter(const std::string& a, Character x, const std::string& b, Character y) {
  if (x.size != y.size) return false;
  if (x.size == 1) return FoldAscii(a[x.at]) == FoldAscii(b[y.at]);
  return a.compare(x.at, x.size, b, y.at, y.size) == 0;
}

}  // namespace

bool HasWildcard(const std::string& pattern) {
  for (const Character c : CharactersOf(pattern))
    if (c.size == 1 && (pattern[c.at] == '*' || pattern[c.at] == '?')) return true;
  return false;
}

bool MatchesWildcard(const std::string& name, const std::string& pattern) {
  const std::vector<Character> n = CharactersOf(name);
  const std::vector<Character> p = CharactersOf(pattern);
  auto is = [&](std::size_t i, char c) {
    return p[i].size == 1 && pattern[p[i].at] == c;
  };
  // Greedy with one step back to the last "*": linear in practice, and
  // never worse than the product of the two lengths.
  std::size_t ni = 0, pi = 0;
  std::size_t star = p.size(), star_name = 0;
  while (ni < n.size()) {
    if (pi < p.size() && is(pi, '*')) {
      star = pi++;
      star_name = ni;
    } else if (pi < p.size() &&
               (is(pi, '?') || SameCharacter(name, n[ni], pattern, p[pi]))) {
      ++ni;
      ++pi;
    } else if (star != p.size()) {
      pi = star + 1;
      ni = ++star_name;
    } else {
      return false;
    }
  }
  while (pi < p.size() && is(pi, '*')) ++pi;
  return pi == p.size();
}

}  // namespace fenlodar
