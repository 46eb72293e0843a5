// The console faces of the network commands: `check` asks each task's
// download address, `refresh` also repairs a dead one from its referring
// page. The network layer does the asking; this turns its lines into the
// program's lines, its summary and its exit status.
#pragma once

#include <string>
#include <vector>

#include "batch_run.h"
#include "invocation.h"
#include "task_paths.h"

namespace fenlodar::batch {

// Runs check or refresh (as `invocation` says) over `files`, one line per
// file in their order, each written out as soon as it is known. The exit
// status: 0 when every task came out well, 1 when any did not, when the
// run was interrupted, or when `some_unlisted` (a folder not listed whole).
int RunNetworkCommand(const Invocation& invocation, const std::vector<FoundFile>& files,
                      bool some_unlisted, Output& out, Output& err,
                      const Network& network);

}  // namespace fenlodar::batch
