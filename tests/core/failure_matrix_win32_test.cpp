// The failure matrix (failure_matrix.h) under Wine against the real Win32
// backend: its call table, the ways each call fails, and what a failure
// means, over the atomic write (its temporary file beside the target or in
// a folder above it) and the in-place one.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <map>
#include <new>
#include <set>

#include "failure_matrix.h"

namespace fenlodar::testing::matrix {
namespace {

constexpr unsigned kAtomic = Set(Case::kLoad, Case::kRewrite, Case::kFirstRewrite,
                                 Case::kRestore, Case::kWriteOver, Case::kWriteNew);
constexpr unsigned kInPlace =
    Set(Case::kFirstRewriteInPlace, Case::kRewriteInPlace, Case::kRestoreInPlace);
// The temporary file made in the folder above the task file's.
constexpr unsigned kAbove =
    Set(Case::kFirstRewriteAbove, Case::kRewriteAbove, Case::kRestoreAbove);
// Near the limit: the folders above are asked for their volume.
constexpr unsigned kNearLimit = kInPlace | kAbove;
constexpr unsigned kReading =
    Set(Case::kLoad, Case::kRewrite, Case::kFirstRewrite, Case::kRestore) | kNearLimit;
constexpr unsigned kWriting = (kAtomic | kNearLimit) & ~Set(Case::kLoad);
// The cases that replace a file that exists, or create one, atomically.
constexpr unsigned kReplacing =
    Set(Case::kRewrite, Case::kFirstRewrite, Case::kRestore, Case::kWriteOver) | kAbove;
constexpr unsigned kCreating =
    Set(Case::kFirstRewrite, Case::kWriteNew, Case::kFirstRewriteAbove);

// One row per entry of FileCalls, in its order: the cases that must reach
// the call, and the ways Windows documents for it to fail.
constexpr FunctionRow kRows[] = {
    {"CreateFileA", kAtomic | kNearLimit,
     Set(Fault::kAccessDenied, Fault::kSharingViolation, Fault::kPathNotFound,
         Fault::kDiskFull)},
    {"ReadFile", kReading, Set(Fault::kReadFault, Fault::kShort, Fault::kEndOfFile)},
    {"WriteFile", kWriting, Set(Fault::kDiskFull, Fault::kWriteFault, Fault::kShort)},
    {"FlushFileBuffers", kWriting, Set(Fault::kWriteFault, Fault::kDiskFull)},
    {"CloseHandle", kAtomic | kNearLimit, Set(Fault::kWriteFault)},
    {"GetFileSizeEx", kReading, Set(Fault::kAccessDenied)},
    {"GetFileAttributesA", kWriting,
     Set(Fault::kAccessDenied, Fault::kPathNotFound, Fault::kFileNotFound)},
    {"GetFileAttributesExA", kReading, Set(Fault::kAccessDenied, Fault::kPathNotFound)},
    {"SetFileAttributesA", kReplacing, Set(Fault::kAccessDenied)},
    {"MoveFileExA", kCreating,
     Set(Fault::kAccessDenied, Fault::kSharingViolation, Fault::kNotSameDevice,
         Fault::kDiskFull)},
    {"ReplaceFileA", kReplacing,
     Set(Fault::kReplace1175, Fault::kReplace1176, Fault::kReplace1177,
         Fault::kSharingViolation, Fault::kAccessDenied)},
    // After a failed write: of the temporary file, or in place of a new
    // file that could not be written whole.
    // (In place over a file that exists, nothing is deleted.)
    {"DeleteFileA", kWriting & ~Set(Case::kRestoreInPlace, Case::kRewriteInPlace),
     Set(Fault::kAccessDenied, Fault::kSharingViolation)},
    {"FindFirstFileA", Set(Case::kList), Set(Fault::kAccessDenied, Fault::kPathNotFound)},
    {"FindNextFileA", Set(Case::kList), Set(Fault::kAccessDenied, Fault::kIoError)},
    {"FindClose", Set(Case::kList), Set(Fault::kAccessDenied)},
    {"GetFullPathNameA", Set(Case::kList), Set(Fault::kPathNotFound)},
    {"GetFileInformationByHandle", kNearLimit,
     Set(Fault::kAccessDenied, Fault::kIoError)},
    {"Allocate", kReading, Set(Fault::kNoMemory)},
};
// A new entry of the call table needs its row here, or it is never failed.
static_assert(sizeof(FileCalls) == std::size(kRows) * sizeof(void (*)()),
              "every entry of FileCalls needs a row in kRows");
static_assert(EveryRowIsFailed(kRows));

DWORD ErrorOf(Fault f) {
  switch (f) {
    case Fault::kAccessDenied:
      return ERROR_ACCESS_DENIED;
    case Fault::kSharingViolation:
      return ERROR_SHARING_VIOLATION;
    case Fault::kPathNotFound:
      return ERROR_PATH_NOT_FOUND;
    case Fault::kFileNotFound:
      return ERROR_FILE_NOT_FOUND;
    case Fault::kDiskFull:
      return ERROR_DISK_FULL;
    case Fault::kWriteFault:
      return ERROR_WRITE_FAULT;
    case Fault::kReadFault:
      return ERROR_READ_FAULT;
    case Fault::kNotSameDevice:
      return ERROR_NOT_SAME_DEVICE;
    case Fault::kReplace1175:
      return ERROR_UNABLE_TO_REMOVE_REPLACED;
    case Fault::kReplace1176:
      return ERROR_UNABLE_TO_MOVE_REPLACEMENT;
    case Fault::kReplace1177:
      return ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// What each open handle is, for the calls made on it.
std::map<HANDLE, Call>& Handles() {
  static std::map<HANDLE, Call> handles;
  return handles;
}
std::set<HANDLE>& Ended() {  // reads from these give the end
  static std::set<HANDLE> ended;
  return ended;
}
int displaced = 0;

const FileCalls& Real() { return RealFileCalls(); }
Fault Now() { return State().fault; }

Call On(const char* function, const std::string& path) {
  Call call;
  call.function = function;
  call.path = path;
  call.role = RoleOf(path);
  return call;
}
bool HitOn(const char* function, HANDLE handle) {
  Call call = Handles()[handle];
  call.function = function;
  call.opens_to_read = false;
  return Hit(call);
}
template <typename T>
T Fail(T result) {
  SetLastError(ErrorOf(Now()));
  return result;
}

HANDLE WINAPI FakeCreateFileA(LPCSTR path, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                              HANDLE model) {
  Call call = On("CreateFileA", path);
  call.opens_to_read = access == GENERIC_READ;
  // A probe opens an existing file to write and writes nothing.
  call.on_written = (access & GENERIC_WRITE) && disposition != OPEN_EXISTING;
  call.on_folder = (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0;
  call.adds_file = call.on_folder && (access & FILE_ADD_FILE);
  if (Hit(call)) return Fail(INVALID_HANDLE_VALUE);
  const HANDLE h = Real().CreateFileA(path, access, share, sa, disposition, flags, model);
  if (h != INVALID_HANDLE_VALUE) Handles()[h] = call;
  return h;
}
BOOL WINAPI FakeReadFile(HANDLE h, LPVOID buffer, DWORD n, LPDWORD got, LPOVERLAPPED o) {
  const bool hit = HitOn("ReadFile", h);
  if (Ended().count(h)) {
    *got = 0;
    return TRUE;
  }
  if (!hit) return Real().ReadFile(h, buffer, n, got, o);
  if (Now() == Fault::kEndOfFile) Ended().insert(h);
  if (Now() == Fault::kShort || Now() == Fault::kEndOfFile)
    return Real().ReadFile(h, buffer, n > 1 ? n / 2 : n, got, o);
  *got = 0;
  return Fail(FALSE);
}
BOOL WINAPI FakeWriteFile(HANDLE h, LPCVOID buffer, DWORD n, LPDWORD written,
                          LPOVERLAPPED o) {
  if (!HitOn("WriteFile", h)) return Real().WriteFile(h, buffer, n, written, o);
  if (Now() == Fault::kShort)
    return Real().WriteFile(h, buffer, n > 1 ? n / 2 : n, written, o);
  // A full disk takes what fits, then refuses.
  if (Now() == Fault::kDiskFull && n > 1) Real().WriteFile(h, buffer, n / 2, written, o);
  *written = 0;
  return Fail(FALSE);
}
BOOL WINAPI FakeFlushFileBuffers(HANDLE h) {
  return HitOn("FlushFileBuffers", h) ? Fail(FALSE) : Real().FlushFileBuffers(h);
}
BOOL WINAPI FakeCloseHandle(HANDLE h) {
  const bool hit = HitOn("CloseHandle", h);
  Handles().erase(h);
  Ended().erase(h);
  const BOOL closed = Real().CloseHandle(h);  // closed all the same
  return hit ? Fail(FALSE) : closed;
}
BOOL WINAPI FakeGetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
  return HitOn("GetFileSizeEx", h) ? Fail(FALSE) : Real().GetFileSizeEx(h, size);
}
DWORD WINAPI FakeGetFileAttributesA(LPCSTR path) {
  Call call = On("GetFileAttributesA", path);
  call.examines = true;
  return Hit(call) ? Fail(INVALID_FILE_ATTRIBUTES) : Real().GetFileAttributesA(path);
}
BOOL WINAPI FakeGetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level,
                                     LPVOID data) {
  Call call = On("GetFileAttributesExA", path);
  call.asks_size = true;
  return Hit(call) ? Fail(FALSE) : Real().GetFileAttributesExA(path, level, data);
}
BOOL WINAPI FakeSetFileAttributesA(LPCSTR path, DWORD attributes) {
  return Hit(On("SetFileAttributesA", path))
             ? Fail(FALSE)
             : Real().SetFileAttributesA(path, attributes);
}
BOOL WINAPI FakeMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  return Hit(On("MoveFileExA", to)) ? Fail(FALSE) : Real().MoveFileExA(from, to, flags);
}
// The file states Windows documents for each of ReplaceFile's errors.
BOOL WINAPI FakeReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup,
                             DWORD flags, LPVOID exclude, LPVOID reserved) {
  if (!Hit(On("ReplaceFileA", replaced)))
    return Real().ReplaceFileA(replaced, replacement, backup, flags, exclude, reserved);
  if (Now() == Fault::kReplace1176) {
    // "the replaced file no longer exists and the replacement file exists
    // under its original name"
    Real().DeleteFileA(replaced);
  } else if (Now() == Fault::kReplace1177) {
    // "The file to be replaced still exists with a different name": one of
    // Windows' own, which the tool cannot know; kept out of the folder, so
    // that the folder check stays about the tool's own files.
    const std::string moved =
        State().elsewhere + "\\displaced-" + std::to_string(++displaced);
    Real().MoveFileExA(replaced, moved.c_str(), 0);
  }
  return Fail(FALSE);
}
BOOL WINAPI FakeDeleteFileA(LPCSTR path) {
  return Hit(On("DeleteFileA", path)) ? Fail(FALSE) : Real().DeleteFileA(path);
}
HANDLE WINAPI FakeFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
  return Hit(On("FindFirstFileA", pattern)) ? Fail(INVALID_HANDLE_VALUE)
                                            : Real().FindFirstFileA(pattern, found);
}
BOOL WINAPI FakeFindNextFileA(HANDLE listing, LPWIN32_FIND_DATAA found) {
  return Hit(On("FindNextFileA", "")) ? Fail(FALSE)
                                      : Real().FindNextFileA(listing, found);
}
BOOL WINAPI FakeFindClose(HANDLE listing) {
  const BOOL closed = Real().FindClose(listing);  // closed all the same
  return Hit(On("FindClose", "")) ? Fail(FALSE) : closed;
}
DWORD WINAPI FakeGetFullPathNameA(LPCSTR path, DWORD size, LPSTR full, LPSTR* name) {
  return Hit(On("GetFullPathNameA", path))
             ? Fail(DWORD{0})
             : Real().GetFullPathNameA(path, size, full, name);
}
// Behind a junction, the folders above the task file's lie on a volume of
// their own.
BOOL WINAPI FakeGetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
  if (HitOn("GetFileInformationByHandle", h)) return Fail(FALSE);
  if (!Real().GetFileInformationByHandle(h, info)) return FALSE;
  if (State().junction && Handles()[h].path != State().task_folder)
    info->dwVolumeSerialNumber ^= 1;
  return TRUE;
}
void FakeAllocate(std::string& bytes, std::size_t size) {
  if (Hit(On("Allocate", ""))) throw std::bad_alloc();
  Real().Allocate(bytes, size);
}

void Install(FileCalls& calls) {
  Handles().clear();
  Ended().clear();
  calls = {FakeCreateFileA,
           FakeReadFile,
           FakeWriteFile,
           FakeFlushFileBuffers,
           FakeCloseHandle,
           FakeGetFileSizeEx,
           FakeGetFileAttributesA,
           FakeGetFileAttributesExA,
           FakeSetFileAttributesA,
           FakeMoveFileExA,
           FakeReplaceFileA,
           FakeDeleteFileA,
           FakeFindFirstFileA,
           FakeFindNextFileA,
           FakeFindClose,
           FakeGetFullPathNameA,
           FakeGetFileInformationByHandle,
           FakeAllocate};
}

bool Harmless(const Call& call, Fault fault, const Situation& s) {
  const std::string& f = call.function;
  if (SavesEarlierBackup(s)) return true;  // the rewrite goes on without it
  // Before the backup is written, the rewrite asks whether that write is
  // atomic; not knowing, it only keeps the earlier backup in memory.
  const bool asks_volume = call.on_folder || f == "GetFileInformationByHandle";
  if (asks_volume && s.step == Step::kTaskRead) return true;
  // A folder that takes no new file is passed over for the next one up.
  if (call.adds_file && fault == Fault::kAccessDenied) return true;
  if (f == "ReadFile" && fault == Fault::kEndOfFile && OnlyShows(s)) return true;
  if (f == "GetFileAttributesA" && fault == Fault::kFileNotFound) return s.target_absent;
  if (f == "GetFileAttributesExA") return true;     // size unknown: the check passes
  if (f == "FindClose") return true;                // the listing is whole by then
  if (f == "SetFileAttributesA") return true;       // the bytes are in place
  if (f == "CloseHandle") return !call.on_written;  // a read or a probe
  if (f == "ReadFile" || f == "WriteFile")
    return fault == Fault::kShort;  // the rest follows
  if (f == "ReplaceFileA")
    return fault == Fault::kReplace1176 || fault == Fault::kReplace1177 ||
           fault == Fault::kSharingViolation || fault == Fault::kAccessDenied;
  if (f == "MoveFileExA")
    return fault == Fault::kSharingViolation || fault == Fault::kAccessDenied;
  return false;
}

const Platform kWin32 = {"Win32 atomic", kRows,   std::size(kRows),
                         "DeleteFileA",  Install, Harmless};

TEST(FailureMatrix, EveryFailureOfEveryCallKeepsThePromises) {
  Platform atomic = kWin32;
  RecordProperty(
      "size",
      RunMatrix(atomic, {Case::kLoad, Case::kRewrite, Case::kFirstRewrite, Case::kRestore,
                         Case::kWriteOver, Case::kWriteNew, Case::kList}));
}

// Where no temporary name fits beside the target, the temporary file is made
// in the folder above and moved over the target from there.
TEST(FailureMatrix, EveryFailureOfTheWriteThroughTheFolderAboveKeepsThePromises) {
  Platform above = kWin32;
  above.name = "Win32 above";
  RecordProperty("size", RunMatrix(above, {Case::kFirstRewriteAbove, Case::kRewriteAbove,
                                           Case::kRestoreAbove}));
}

// Where no folder of the path can take a temporary file (the one above lies
// on another volume), the write is made in place: its failures leave a new
// file removed, and the backup holding what the task file lost.
TEST(FailureMatrix, EveryFailureOfTheInPlaceWriteKeepsThePromises) {
  Platform in_place = kWin32;
  in_place.name = "Win32 in place";
  RecordProperty("size",
                 RunMatrix(in_place, {Case::kFirstRewriteInPlace, Case::kRewriteInPlace,
                                      Case::kRestoreInPlace}));
}

}  // namespace
}  // namespace fenlodar::testing::matrix

#endif
