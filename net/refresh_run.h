// The refresh of many tasks: a dead download's referring page read, the
// links to the same file found on it, and the one of them that answers
// alive handed on to be written. Like the check, one line per task in the
// order of the tasks, each as soon as it and every line before it are
// known; every page and every candidate asked once per run.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check_run.h"
#include "fetcher.h"
#include "transport.h"

namespace fenlodar::net {

enum class RefreshKind {
  kLeftAlone,  // the download answered alive, moved, busy or unchecked: `check`
  kNoPage,     // no http(s) referring page (b empty), or it did not answer 2xx (b: check's word)
  kFound,      // exactly one alive candidate: `new_address`
  kNotFound,   // no alive candidate; b: the number of candidates
  kAmbiguous,  // several different alive candidates; b: their number
};

struct RefreshLine {
  RefreshKind kind = RefreshKind::kNoPage;
  CheckLine check;          // kLeftAlone: the check's line of the download
  std::string b;            // see RefreshKind
  std::string new_address;  // kFound: the link as found on the page (resolved)
};

// Refreshes every entry (CheckEntry: the stored address and referring
// page; nothing for an entry whose line the caller already has). `emit(i,
// line)` is called for i = 0, 1, 2, ... in order, from inside the run, so
// the caller may write a task file there. False when interrupted.
bool RefreshAll(const std::vector<std::optional<CheckEntry>>& entries, Transport& transport,
                const Limits& limits,
                const std::function<void(std::size_t, const std::optional<RefreshLine>&)>& emit);

}  // namespace fenlodar::net
