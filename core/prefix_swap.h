// The console program's rule for moving many task files from a dead
// address to a new one: a download address that begins with OLD gets NEW
// in place of that beginning.
#pragma once

#include <optional>
#include <string>

namespace fenlodar {

// `address` with its leading `old_prefix` replaced by `new_prefix`, byte for
// byte; nothing when it does not begin with `old_prefix` (or that is empty).
std::optional<std::string> SwapPrefix(const std::string& address,
                                      const std::string& old_prefix,
                                      const std::string& new_prefix);

// Whether a task file was already moved from `old_prefix` to `new_prefix`:
// its backup's download address begins with `old_prefix`, and its own is
// exactly that address with the prefix swapped. Judged before any prefix
// match, so that a second run never rewrites a file twice, even where one
// prefix begins with the other.
bool IsDoneBefore(const std::string& task_address, const std::string& backup_address,
                  const std::string& old_prefix, const std::string& new_prefix);

}  // namespace fenlodar
