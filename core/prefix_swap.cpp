/*
 * Swaps a leading address prefix, and uses that same swap to recognise a task file already moved,
 * by comparing its address with its backup's.
 */
#include "prefix_swap.h"

namespace fenlodar {

std::optional<std::string> SwapPrefix(const std::string& address,
                                      const std::string& old_prefix,
                                      const std::string& new_prefix) {
  // An empty old prefix is refused, since it would match every address.
  if (old_prefix.empty() || address.compare(0, old_prefix.size(), old_prefix) != 0)
    return std::nullopt;
  return new_prefix + address.substr(old_prefix.size());
}

bool IsDoneBefore(const std::string& task_address, const std::string& backup_address,
                  const std::string& old_prefix, const std::string& new_prefix) {
  const std::optional<std::string> moved =
      SwapPrefix(backup_address, old_prefix, new_prefix);
  return moved && *moved == task_address;
}

}  // namespace fenlodar
