// The file name of a download address, the thing a dead download and its
// fresh link on the referring page have in common.
#pragma once

#include <string>
#include <string_view>

namespace fenlodar::net {

// The last segment of the address's path, before "?" and "#", with its
// percent-escapes decoded, as GBK bytes: decoded bytes that are valid
// UTF-8 are converted to GBK, other bytes are taken to be GBK already. So
// a UTF-8 name on a UTF-8 page equals the same name stored in GBK in a
// task. Empty when the path ends in "/" or the address has no path.
std::string FileNameOf(std::string_view url);

}  // namespace fenlodar::net
