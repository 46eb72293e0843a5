/*
 * Maps each outcome of the task file operations to the notice text the user sees, one overload per
 * outcome type. Each returns a pointer to a constant text that the caller shows or prints. Success
 * outcomes map to confirmations, and an accepted file maps to the empty text.
 */
#include "outcome_notices.h"

#include "texts.h"

namespace fenlodar {

// kAccepted gives the empty text; LoadTaskFile and ValidateTaskFile ask for a notice only after a
// refusal.
const char* NoticeOf(TaskVerdict verdict) {
  switch (verdict) {
    case TaskVerdict::kAccepted:
      return "";
    case TaskVerdict::kTooLarge:
      return texts::kNoticeFileTooLarge;
    case TaskVerdict::kUnreadable:
      return texts::kNoticeReadFailed;
    case TaskVerdict::kNotTaskFile:
      return texts::kNoticeNotTaskFile;
  }
  // Reached only by a value outside the four enumerators, which a scoped enum can still hold; it
  // is reported as a failed read.
  return texts::kNoticeReadFailed;
}

const char* NoticeOf(RewriteOutcome outcome) {
  switch (outcome) {
    case RewriteOutcome::kWritten:
    // A dry run that passed every check gets the same confirmation as a real write.
    case RewriteOutcome::kWouldWrite:
      return texts::kNoticeModifyDone;
    case RewriteOutcome::kNewAddressTooShort:
      return texts::kNoticeNewAddressTooShort;
    case RewriteOutcome::kNoTaskFile:
      return texts::kNoticeNoTaskLoaded;
    case RewriteOutcome::kTooLarge:
      return texts::kNoticeFileTooLarge;
    case RewriteOutcome::kReadFailed:
      return texts::kNoticeReadFailed;
    case RewriteOutcome::kOldAddressNotFound:
      return texts::kNoticeOldAddressNotFound;
    case RewriteOutcome::kBackupFailed:
      return texts::kNoticeBackupFailed;
    case RewriteOutcome::kWriteFailed:
      return texts::kNoticeModifyWriteFailed;
  }
  // Any value outside the enumerators reads as a failed write.
  return texts::kNoticeModifyWriteFailed;
}

const char* NoticeOf(RestoreOutcome outcome) {
  switch (outcome) {
    case RestoreOutcome::kRestored:
    case RestoreOutcome::kWouldRestore:
      return texts::kNoticeRestoreDone;
    case RestoreOutcome::kNoTaskFile:
      return texts::kNoticeNoTaskLoaded;
    case RestoreOutcome::kTooLarge:
      return texts::kNoticeFileTooLarge;
    case RestoreOutcome::kTaskUnreadable:
      return texts::kNoticeRestoreTaskUnreadable;
    case RestoreOutcome::kBackupUnreadable:
      // An unreadable backup gets the generic read-failure notice, while an unreadable task file
      // has a notice of its own.
      return texts::kNoticeReadFailed;
    case RestoreOutcome::kNoBackup:
      return texts::kNoticeRestoreNoBackup;
    case RestoreOutcome::kWriteFailed:
      return texts::kNoticeRestoreWriteFailed;
  }
  return texts::kNoticeRestoreWriteFailed;
}

}  // namespace fenlodar
