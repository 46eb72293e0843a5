#include "address_rewrite.h"

#include "current_task.h"
#include "outcome_notices.h"
#include "task_loading.h"
#include "task_operations.h"
#include "text_ops.h"

namespace fenlodar {

namespace {

// One pass: replaces the first occurrence at or after `from`. Gives the
// position just behind the replacement, or kNotFound with `content` as it was.
Position ReplaceOnce(std::string& content, const std::string& old_address,
                     const std::string& new_address, std::size_t from) {
  const Position at = FindByteSequence(content, old_address, from);
  if (at == kNotFound) return kNotFound;
  const auto start = static_cast<std::size_t>(at);
  content = ReplaceByteRange(content, start, old_address.size(), new_address);
  return static_cast<Position>(start + new_address.size());
}

}  // namespace

std::string BackupPathOf(const std::string& task_path) {
  return task_path + BackupSuffix;
}

RewriteResult ReplaceFirstTwo(const std::string& content, const std::string& old_address,
                              const std::string& new_address) {
  RewriteResult result{content, 0};
  const Position behind = ReplaceOnce(result.content, old_address, new_address, 0);
  if (behind == kNotFound) return result;
  result.replaced = 1;
  if (ReplaceOnce(result.content, old_address, new_address,
                  static_cast<std::size_t>(behind)) != kNotFound)
    result.replaced = 2;
  return result;
}

void OnModifyClicked(TaskWindow& window) { RewriteAddress(window, CurrentTaskPath); }

void RewriteAddress(TaskWindow& window, const std::string& task_path) {
  const RewriteOutcome outcome =
      RewriteTaskFile(task_path, TextToBytes(window.BoxText(Box::OriginalAddressBox)),
                      TextToBytes(window.BoxText(Box::NewAddressBox)));
  // After a write, or a write that failed, the boxes show what the task
  // file now holds; a refusal changed nothing, so there is nothing to show.
  if (outcome == RewriteOutcome::kWritten || outcome == RewriteOutcome::kWriteFailed)
    LoadTaskFile(window);
  window.ShowNotice(NoticeOf(outcome));
}

}  // namespace fenlodar
