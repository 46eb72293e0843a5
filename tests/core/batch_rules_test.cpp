// The rules of moving many task files from a dead address to a new one,
// and of the file name patterns that select them.
#include <gtest/gtest.h>

#include "prefix_swap.h"
#include "wildcard.h"

namespace fenlodar::testing {
namespace {

TEST(SwapPrefix, ReplacesOnlyALeadingMatch) {
  struct Case {
    const char* address;
    const char* old_prefix;
    const char* new_prefix;
    const char* moved;  // nullptr: no match
  } cases[] = {
      {"http://a.example/x/f.zip", "http://a.example/", "http://b.example/y/",
       "http://b.example/y/x/f.zip"},
      {"http://a.example/", "http://a.example/", "ftp://c/", "ftp://c/"},  // all of it
      // Only at the start, byte for byte: no case folding, no inner match.
      {"http://A.example/f", "http://a.example/", "http://b/", nullptr},
      {"x http://a.example/f", "http://a.example/", "http://b/", nullptr},
      {"http://a.ex", "http://a.example/", "http://b/", nullptr},  // shorter than OLD
      {"", "http://a/", "http://b/", nullptr},
      {"http://a/f", "", "http://b/", nullptr},  // an empty OLD matches nothing
      // GBK bytes are compared as they are.
      {"http://\xcf\xc2\xd4\xd8/f", "http://\xcf\xc2", "http://x", "http://x\xd4\xd8/f"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> moved =
        SwapPrefix(c.address, c.old_prefix, c.new_prefix);
    if (c.moved == nullptr)
      EXPECT_FALSE(moved) << c.address;
    else
      EXPECT_EQ(moved.value_or("(none)"), c.moved) << c.address;
  }
}

TEST(IsDoneBefore, OnlyAMoveFromTheBackupsAddressCounts) {
  struct Case {
    const char* task;
    const char* backup;
    const char* old_prefix;
    const char* new_prefix;
    bool done;
  } cases[] = {
      {"http://b/f", "http://a/f", "http://a/", "http://b/", true},
      // OLD a prefix of NEW: the moved address matches OLD again.
      {"http://a/b/f", "http://a/f", "http://a/", "http://a/b/", true},
      // NEW a prefix of OLD.
      {"http://a/f", "http://a/b/f", "http://a/b/", "http://a/", true},
      // Not yet moved: the task file still holds the backup's address.
      {"http://a/f", "http://a/f", "http://a/", "http://b/", false},
      // Moved elsewhere, or from another address.
      {"http://c/f", "http://a/f", "http://a/", "http://b/", false},
      {"http://b/g", "http://a/f", "http://a/", "http://b/", false},
      // No backup address: never done before.
      {"http://b/f", "", "http://a/", "http://b/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsDoneBefore(c.task, c.backup, c.old_prefix, c.new_prefix), c.done)
        << c.task << " from " << c.backup;
}

TEST(Wildcard, MatchesAsWindowsConsoleToolsDo) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"a.td.cfg", "*", true},
      {"a.td.cfg", "*.cfg", true},
      {"a.td.cfg", "*.CFG", true},  // ASCII letters regardless of case
      {"A.TD.CFG", "a.td.cfg", true},
      {"a.td.cfg", "?.td.cfg", true},
      {"ab.td.cfg", "?.td.cfg", false},
      {".td.cfg", "?.td.cfg", false},  // "?" is exactly one character
      {"a.td.cfg", "a.td.cfg?", false},
      {"a.td.cfg.bak", "*.cfg", false},
      {"series 01.td.cfg", "series*01*", true},
      {"aaab", "*a*b", true},  // needs the step back to the last "*"
      {"abcabd", "*abd", true},
      {"abcabe", "*abd", false},
      {"a.td.cfg", "**.td.cfg", true},
      // A double-byte character is one character for "?", and is not
      // folded: its bytes must be the same.
      {"\xb5\xda"
       "1.td.cfg",
       "?1.td.cfg", true},
      {"\xb5\xda"
       "1.td.cfg",
       "??1.td.cfg", false},
      {"\xb5\xda"
       "1.td.cfg",
       "\xb5\xda*", true},
      {"\xb5\xfa"
       "1.td.cfg",
       "\xb5\xda*", false},
      // A trail byte that looks like a letter is not folded with it.
      {"\x81"
       "a.td.cfg",
       "\x81"
       "A*",
       false},
      // A trail byte 0x5C stays part of its character.
      {"\xb1\x5c"
       ".td.cfg",
       "?.td.cfg", true},
      // A lead byte in last place stands alone.
      {"x\xb5", "x?", true},
      // Lead bytes are 0x80..0xFF, so each end of the range makes one
      // character of two bytes; 0x7F is a character by itself.
      {"\x80"
       "1.td.cfg",
       "??.td.cfg", false},
      {"\xff"
       "1.td.cfg",
       "??.td.cfg", false},
      {"\x7f"
       "1.td.cfg",
       "??.td.cfg", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches)
        << c.name << " ~ " << c.pattern;
}

TEST(Wildcard, OnlyStarAndQuestionMarkAreWildcards) {
  EXPECT_TRUE(HasWildcard("*.cfg"));
  EXPECT_TRUE(HasWildcard("a?.cfg"));
  EXPECT_FALSE(HasWildcard("a[1].td.cfg"));
  EXPECT_FALSE(HasWildcard("a.td.cfg"));
}

}  // namespace
}  // namespace fenlodar::testing
