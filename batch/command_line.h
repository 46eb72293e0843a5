// Cutting a command line into arguments, as the C runtime of Windows
// programs does, over the bytes of the ANSI code page.
#pragma once

#include <string>
#include <vector>

namespace fenlodar::batch {

// The arguments of `line`, the program's own name first. Blanks and tabs
// separate them; double quotes group; 2n backslashes before a quote give n
// and the quote groups, 2n+1 give n and a literal quote; other backslashes
// are literal. A lead byte of the double-byte code page takes the byte
// after it as it is, so a trail byte 0x5C is never a backslash.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace fenlodar::batch
