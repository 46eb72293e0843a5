// The address a check asks for a download address as the task stores it.
#pragma once

#include <string>
#include <string_view>

namespace fenlodar::net {

struct AddressToAsk {
  bool askable = false;  // http or https, after unwrapping
  std::string url;       // askable: the address to request (visible ASCII)
  std::string scheme;    // not askable: the scheme found, empty when none
};

// http and https addresses as they stand; thunder://, flashget:// and
// qqdl:// (base64 around the real address, with their own markers) at
// the address they wrap; anything else is not askable.
AddressToAsk AddressToAskFor(std::string_view stored);

}  // namespace fenlodar::net
