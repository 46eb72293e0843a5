#include "backup_restore.h"

#include "current_task.h"
#include "outcome_notices.h"
#include "task_loading.h"
#include "task_operations.h"

namespace fenlodar {

void OnRestoreClicked(TaskWindow& window) { RestoreFromBackup(window); }

void RestoreFromBackup(TaskWindow& window) {
  // Emptied first, on every press: after the reload it holds a text again
  // only if an address was found, which is what the confirmation judges.
  window.SetBoxText(Box::OriginalAddressBox, "");
  const RestoreOutcome outcome = RestoreTaskFile(CurrentTaskPath).outcome;
  if (outcome != RestoreOutcome::kRestored) {
    if (outcome == RestoreOutcome::kWriteFailed) LoadTaskFile(window);
    window.ShowNotice(NoticeOf(outcome));
    return;
  }
  LoadTaskFile(window);
  if (window.BoxText(Box::OriginalAddressBox).size() > 12)
    window.ShowNotice(NoticeOf(outcome));
}

}  // namespace fenlodar
