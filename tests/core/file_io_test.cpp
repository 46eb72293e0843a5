/*
 * Tests the file layer's whole-file read, size lookup, atomic write and folder listing against a
 * real temporary folder, then, per platform, how the write must fail without harm. Reads give
 * bytes or nothing and tell whether the read was complete. Writes leave the target either wholly
 * new or untouched, with no temporary file left in the folder. A CallTableGuard swaps call-table
 * entries for faulty ones and puts the real ones back when it goes out of scope, so each fault
 * reaches only its own test.
 */
#include "file_io.h"

#include <gtest/gtest.h>

#include <map>

#include "file_faults.h"
#include "task_file_builder.h"
#include "temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <gtest/gtest-spi.h>
#include <sys/stat.h>

#include "size_limited_child.h"
#endif

namespace fenlodar::testing {
namespace {

using namespace std::string_literals;

// The s suffix makes a std::string that keeps the embedded zero bytes; a plain literal would end
// at the first one, and the tests would no longer check that zero bytes pass through reads and
// writes.
const std::string kBytes = "\x01\0\0\0http://a/\xce\xc4\0\0\0\xff"s;

TEST(ReadWholeFile, GivesBytesOrNothing) {
  TempFolder folder;
  EXPECT_EQ(ReadWholeFile(folder.Put("a.bin", kBytes)), kBytes);
  EXPECT_EQ(ReadWholeFile(folder.Put(std::string(kGbkDownloadName) + ".td.cfg", kBytes)),
            kBytes);
  // An empty path, a missing file, a folder and an empty file all read as the empty string, so a
  // caller cannot tell them apart here; the checked read below does, marking the empty file opened
  // and complete.
  EXPECT_EQ(ReadWholeFile(""), "");
  EXPECT_EQ(ReadWholeFile(folder.PathOf("missing")), "");
  EXPECT_EQ(ReadWholeFile(folder.MakeFolder("dir")), "");
  EXPECT_EQ(ReadWholeFile(folder.Put("empty", "")), "");
}

TEST(ReadWholeFileChecked, TellsACompleteReadFromAnIncompleteOne) {
  TempFolder folder;
  const FileRead whole = ReadWholeFileChecked(folder.Put("a.bin", kBytes));
  EXPECT_TRUE(whole.opened && whole.complete);
  EXPECT_EQ(whole.bytes, kBytes);
  const FileRead empty = ReadWholeFileChecked(folder.Put("empty", ""));
  EXPECT_TRUE(empty.opened && empty.complete && empty.bytes.empty());
  for (const std::string& path :
       {std::string(), folder.PathOf("missing"), folder.MakeFolder("dir")}) {
    const FileRead none = ReadWholeFileChecked(path);
    EXPECT_FALSE(none.opened || none.complete) << path;
  }
  // A limit below the file's size is refused from the size alone, before any byte is read; the
  // last check, with the limit equal to the size, passes, so only a file larger than the limit is
  // refused.
  const FileRead over = ReadWholeFileChecked(folder.PathOf("a.bin"), 4);
  EXPECT_TRUE(over.opened);
  EXPECT_FALSE(over.complete);
  EXPECT_EQ(over.bytes, "") << "refused before reading";
  EXPECT_TRUE(ReadWholeFileChecked(folder.PathOf("a.bin"), kBytes.size()).complete);
}

TEST(ReadWholeFile, AllocationFailureIsAnEmptyRead) {
  TempFolder folder;
  const std::string path = folder.Put("a.bin", kBytes);
  // The guard comes after the file is put, so only the read under test meets the throwing
  // allocation; both read functions must catch the std::bad_alloc rather than let it out.
  CallTableGuard guard;
  guard.FailAllocation();
  FileRead read;
  EXPECT_NO_THROW(read = ReadWholeFileChecked(path));
  EXPECT_TRUE(read.opened);
  EXPECT_FALSE(read.complete);
  EXPECT_EQ(read.bytes, "");
  EXPECT_NO_THROW(EXPECT_EQ(ReadWholeFile(path), ""));
}

TEST(ReadWholeFile, ReadStoppedEarlyKeepsItsBytesButIsIncomplete) {
  TempFolder folder;
  const std::string path = folder.Put("a.bin", kBytes);
  CallTableGuard guard;
  // The first read of each handle gets half of what it asks and the next reports the end, so only
  // the first half arrives; the counting open resets the cut handle on every open, so the plain
  // read below is cut short in the same way.
  guard.EndReadsEarly();
  const FileRead read = ReadWholeFileChecked(path);
  EXPECT_TRUE(read.opened);
  EXPECT_FALSE(read.complete);
  EXPECT_EQ(read.bytes, kBytes.substr(0, kBytes.size() / 2));
  // Loading shows what arrived, as before.
  EXPECT_EQ(ReadWholeFile(path), kBytes.substr(0, kBytes.size() / 2));
}

TEST(FileSizeOf, ReadsTheDirectoryEntry) {
  TempFolder folder;
  // -1 means no size at all, kept apart from the 0 of an empty file.
  EXPECT_EQ(FileSizeOf(""), -1);
  EXPECT_EQ(FileSizeOf(folder.PathOf("missing")), -1);
  EXPECT_EQ(FileSizeOf(folder.Put("empty", "")), 0);
  EXPECT_EQ(FileSizeOf(folder.Put("big", std::string(102401, 'x'))), 102401);
}

TEST(WriteWholeFile, CreatesAndReplacesWholeFiles) {
  TempFolder folder;
  const std::string path = folder.PathOf("t.td.cfg");
  EXPECT_TRUE(WriteWholeFile(path, std::string(5000, 'a')));
  EXPECT_TRUE(WriteWholeFile(path, kBytes));  // shorter: nothing of the old left
  EXPECT_EQ(ReadWholeFile(path), kBytes);
  // Empty bytes must still give a zero-length file, not a failure or the old content.
  EXPECT_TRUE(WriteWholeFile(path, ""));
  EXPECT_EQ(FileSizeOf(path), 0);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"t.td.cfg"})
      << "no temporary file left";
}

TEST(WriteWholeFile, FailureLeavesTargetAndFolderAlone) {
  TempFolder folder;
  // An empty path and a path under a folder that does not exist both fail, and the final listing
  // shows that nothing was made for them.
  EXPECT_FALSE(WriteWholeFile("", kBytes));
  EXPECT_FALSE(
      WriteWholeFile(folder.PathOf("no-such-folder") + kPathSeparator + "t", kBytes));
  // A folder where the file should be: refused, the folder survives.
  const std::string dir = folder.MakeFolder("t.td.cfg.bak");
  EXPECT_FALSE(WriteWholeFile(dir, kBytes));
  // A folder's size reads as 0, not -1: the entry is still there after the refused write.
  EXPECT_EQ(FileSizeOf(dir), 0);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"t.td.cfg.bak"});
}

TEST(ForEachFolderEntry, TellsALinkToAFolderFromAFolder) {
  TempFolder elsewhere, folder;
  elsewhere.Put("behind.td.cfg", kBytes);
  folder.MakeFolder("sub");
  folder.LinkFolder("link", elsewhere.path());
  std::map<std::string, FolderEntry> seen;
  EXPECT_TRUE(ForEachFolderEntry(
      folder.path(), [&](const FolderEntry& entry) { seen[entry.name] = entry; }));
  // Exactly two entries, so the walk passes on neither the folder's own special entries nor
  // anything behind the link.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen["sub"].is_folder);
  EXPECT_FALSE(seen["sub"].is_link);
  // Windows lists a link to a folder as a folder too, POSIX's lstat does
  // not; either way it is marked, so that no walk goes through it.
  EXPECT_TRUE(seen["link"].is_link);
}

#ifdef _WIN32

// Another program's handle, as the download manager would hold the file.
struct OtherHandle {
  HANDLE handle;
  // OPEN_EXISTING means the file must be put first; the share flags decide what the code under
  // test may still do with the file while this handle is open.
  OtherHandle(const std::string& path, DWORD access, DWORD share)
      : handle(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
  }
  ~OtherHandle() { CloseHandle(handle); }
};

TEST(Win32Sharing, FileHeldOpenForWritingReadsEmptyButHasASize) {
  TempFolder folder;
  const std::string path = folder.Put("held.td.cfg", kBytes);
  OtherHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  // The read gets nothing while the size still comes through, so an empty read here does not mean
  // an empty file.
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_EQ(FileSizeOf(path), static_cast<std::int64_t>(kBytes.size()));
}

TEST(Win32Sharing, OtherReadersMayShare) {
  TempFolder folder;
  const std::string path = folder.Put("read.td.cfg", kBytes);
  OtherHandle reader(path, GENERIC_READ, FILE_SHARE_READ);
  EXPECT_EQ(ReadWholeFile(path), kBytes);
}

TEST(Win32Sharing, WriteOverAFileInUseFailsAndChangesNothing) {
  TempFolder folder;
  const std::string path = folder.Put("busy.td.cfg", kBytes);
  for (DWORD share : {DWORD{FILE_SHARE_READ},
                      DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    // One reader shares only reading, the other shares everything, delete included; both must make
    // the write fail, and the loop's scope closes each reader before the next.
    OtherHandle reader(path, GENERIC_READ, share);
    EXPECT_FALSE(WriteWholeFile(path, "new bytes")) << "share " << share;
  }
  EXPECT_EQ(ReadWholeFile(path), kBytes);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"busy.td.cfg"});
}

TEST(Win32Sharing, ReadOnlyTargetIsRefused) {
  TempFolder folder;
  const std::string path = folder.Put("ro.td.cfg", kBytes);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteWholeFile(path, "new bytes"));
  EXPECT_EQ(ReadWholeFile(path), kBytes);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"ro.td.cfg"});
}

TEST(Win32Sharing, ReplaceKeepsTheTargetsAttributes) {
  TempFolder folder;
  const std::string path = folder.Put("hidden.td.cfg", kBytes);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(WriteWholeFile(path, "new bytes"));
  EXPECT_EQ(ReadWholeFile(path), "new bytes");
  // The hidden flag survives the write, so the file is replaced with its attributes kept, not
  // recreated plain.
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// ReplaceFileA's failures in the file states Windows documents for them,
// one at a time, through the call table.
struct ReplaceFault {
  // Static members carry the fault from the test into the WINAPI functions, which sit in the call
  // table as plain function pointers and take no other settings.
  static inline DWORD error = 0;
  static inline std::string displaced;  // where a 1177 moves the target
  static inline bool fail_moves = false;
  static BOOL WINAPI Replace(LPCSTR replaced, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID) {
    // Neither path calls the real ReplaceFileA: one error deletes the target and the other moves
    // it elsewhere, and in both the temporary file stays.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) DeleteFileA(replaced);
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
      MoveFileExA(replaced, displaced.c_str(), 0);
    SetLastError(error);
    return FALSE;
  }
  static BOOL WINAPI Move(LPCSTR from, LPCSTR to, DWORD flags) {
    if (!fail_moves) return RealFileCalls().MoveFileExA(from, to, flags);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
};

TEST(Win32Replace, TargetRemovedByAFailedReplaceGetsTheNewBytes) {
  for (DWORD error : {DWORD{ERROR_UNABLE_TO_MOVE_REPLACEMENT},
                      DWORD{ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}}) {
    TempFolder folder, elsewhere;
    const std::string path = folder.Put("t.td.cfg", kBytes);
    CallTableGuard guard;
    ReplaceFault::error = error;
    ReplaceFault::displaced = elsewhere.PathOf("displaced");
    // These statics outlive each test, so the flag is set back here; a true left over from another
    // test would deny the move this test needs.
    ReplaceFault::fail_moves = false;
    guard.calls().ReplaceFileA = ReplaceFault::Replace;
    // With the target gone from its name, the write must finish by moving the temporary file onto
    // it, which leaves one entry holding the new bytes.
    EXPECT_TRUE(WriteWholeFile(path, "new bytes")) << error;
    EXPECT_EQ(ReadWholeFile(path), "new bytes") << error;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"t.td.cfg"}) << error;
  }
}

TEST(Win32Replace, TheOnlyCopyIsNeverDeleted) {
  TempFolder folder;
  const std::string path = folder.Put("t.td.cfg", kBytes);
  CallTableGuard guard;
  ReplaceFault::error = ERROR_UNABLE_TO_MOVE_REPLACEMENT;
  ReplaceFault::fail_moves = true;
  guard.calls().ReplaceFileA = ReplaceFault::Replace;
  guard.calls().MoveFileExA = ReplaceFault::Move;
  // The target is deleted and every move is denied, so the temporary file holds the only copy of
  // the data: the write fails, but that file must stay.
  EXPECT_FALSE(WriteWholeFile(path, "new bytes"));
  const std::vector<std::string> entries = folder.Entries();
  ASSERT_EQ(entries.size(), 1u) << "the temporary file, and nothing else";
  EXPECT_EQ(ReadWholeFile(folder.PathOf(entries[0])), "new bytes");
}

TEST(Win32Replace, NothingReplacedKeepsTheTargetAndLeavesNoTemporary) {
  TempFolder folder;
  const std::string path = folder.Put("t.td.cfg", kBytes);
  CallTableGuard guard;
  ReplaceFault::error = ERROR_UNABLE_TO_REMOVE_REPLACED;
  guard.calls().ReplaceFileA = ReplaceFault::Replace;
  // This error leaves the target as it was, so the write fails and must remove its own temporary
  // file.
  EXPECT_FALSE(WriteWholeFile(path, "new bytes"));
  EXPECT_EQ(ReadWholeFile(path), kBytes);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"t.td.cfg"});
}

#else

bool WriteWithSizeLimit(const std::string& path, const std::string& bytes, rlim_t limit) {
  // Runs the write in a child process whose files may not grow past `limit` bytes, so the system
  // cuts the write off midway; the child's result comes back as the return value.
  return RunWithFileSizeLimit(limit, [&] { return WriteWholeFile(path, bytes); });
}

TEST(PosixWrite, WriteCutOffMidwayKeepsTheOldBytes) {
  TempFolder folder;
  const std::string path = folder.Put("t.td.cfg", kBytes);
  // 8000 bytes pass the 4096 limit, so the temporary file is cut off and the old bytes must stay;
  // the 4000 bytes below fit, and that write succeeds.
  EXPECT_FALSE(WriteWithSizeLimit(path, std::string(8000, 'n'), 4096));
  EXPECT_EQ(ReadWholeFile(path), kBytes);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"t.td.cfg"});
  EXPECT_TRUE(WriteWithSizeLimit(path, std::string(4000, 'n'), 4096));
  EXPECT_EQ(ReadWholeFile(path), std::string(4000, 'n'));
}

TEST(PosixWrite, ForkThatFailsIsATestFailure) {
  ForkForSizeLimit = [] {
    errno = EAGAIN;
    return pid_t{-1};
  };
  // ran starts true, so the false checked below can only come from the helper's return value.
  bool ran = true;
  EXPECT_NONFATAL_FAILURE(ran = RunWithFileSizeLimit(4096, [] { return true; }),
                          "fork failed");
  // The real fork is put back before the last check, so later tests fork for real even if that
  // check fails.
  ForkForSizeLimit = ::fork;
  EXPECT_FALSE(ran);
}

// As the Win32 backend refuses a read-only file, whoever runs the test
// (root may write to it all the same).
TEST(PosixWrite, ReadOnlyTargetIsRefused) {
  TempFolder folder;
  const std::string path = folder.Put("ro.td.cfg", kBytes);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(WriteWholeFile(path, "new bytes"));
  EXPECT_EQ(ReadWholeFile(path), kBytes);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"ro.td.cfg"});
}

TEST(PosixWrite, KeepsPermissionBits) {
  TempFolder folder;
  const std::string path = folder.Put("t.td.cfg", kBytes);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(WriteWholeFile(path, "new"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file-type bits of st_mode, leaving only the permission bits, which must
  // come through the write unchanged.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

#endif

}  // namespace
}  // namespace fenlodar::testing
