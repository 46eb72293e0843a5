// The check of many tasks: each task's download address asked once per
// distinct address, and one line per task handed on in the order of the
// tasks, each as soon as it and every line before it are known.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fetcher.h"
#include "transport.h"

namespace fenlodar::net {

enum class CheckStatus {
  kAlive,      // b: the size in bytes, empty when the server does not say
  kMoved,      // b: the address that answered
  kDead,       // b: http-404, http-410
  kForbidden,  // b: http-401, http-403, ...
  kBusy,       // b: http-429, http-503
  kError,      // b: one fixed word
  kUnchecked,  // b: the scheme, empty when the task has no address
};

struct CheckLine {
  CheckStatus status = CheckStatus::kUnchecked;
  std::string b;
};

// One entry of a run. A task's stored download address and referring page;
// or nothing, for an entry whose line the caller already has (a file that
// is no task file): its place in the order is kept all the same.
struct CheckEntry {
  std::string address;
  std::string referer;
};

// Checks every entry; `emit(i, line)` is called for i = 0, 1, 2, ... in
// order (line empty for an entry given as nothing). Returns false when the
// run was interrupted: the entries not yet emitted are then not emitted.
bool CheckAll(const std::vector<std::optional<CheckEntry>>& entries, Transport& transport,
              const Limits& limits,
              const std::function<void(std::size_t, const std::optional<CheckLine>&)>& emit);

// The line a finished fetch gives (the mapping is shared with refresh).
CheckLine CheckLineOf(const FetchResult& result);

// What a download's request carries as its Referer: the task's referring
// page when it is a web page, else nothing (shared with refresh).
std::string RefererOfPage(const std::string& page);

}  // namespace fenlodar::net
