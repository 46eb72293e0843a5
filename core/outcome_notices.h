// The notice text that belongs to each outcome of the task file
// operations: the window shows it in a box, the console program prints it
// as the reason of a refused or failed file.
#pragma once

#include "task_operations.h"

namespace fenlodar {

// The notice of a refused file; the empty text for kAccepted.
const char* NoticeOf(TaskVerdict verdict);
// The notice of a refusal or failure; for the written and would-write
// outcomes the window's confirmation "修改成功!".
const char* NoticeOf(RewriteOutcome outcome);
// The notice of a refusal or failure; for the restored and would-restore
// outcomes the window's confirmation "恢复成功!,".
const char* NoticeOf(RestoreOutcome outcome);

}  // namespace fenlodar
