// File name patterns as Windows console tools take them: "*" is any run of
// characters, "?" exactly one. Names are walked by characters of the
// double-byte code page (a byte 0x80..0xFF and the byte after it are one
// character), ASCII letters match regardless of case, and every other
// character only itself.
#pragma once

#include <string>

namespace fenlodar {

bool HasWildcard(const std::string& pattern);

bool MatchesWildcard(const std::string& name, const std::string& pattern);

}  // namespace fenlodar
