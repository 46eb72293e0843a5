// Paths at the ANSI calls' limit, under Wine: a task path of 255 bytes,
// whose backup path is 259, is the longest that works; 256 cannot have a
// backup. A temporary name fits beside every task file named "*.td.cfg";
// where none fits (a long folder and a short name), the temporary file is
// made in the nearest folder above that takes it on the target's volume,
// and only where none does is the write made in place. Which write was made
// shows in the calls recorded through the call table: where each file was
// created, and what was moved onto the target.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "backup_restore.h"
#include "file_faults.h"
#include "rewrite_fixture.h"
#include "texts.h"

namespace fenlodar::testing {
namespace {

using Notices = std::vector<std::string>;
using Lines = std::vector<std::string>;

// The files created to be written and the moves onto a target, one line
// each, a temporary name's four hex digits as "????"; and what the folders
// answer: those that take no new file, those on another volume.
struct Recorder {
  static inline Lines lines;
  static inline bool refuse_every_folder = false;
  static inline std::set<std::string> refusing, other_volume;
  static inline std::map<HANDLE, std::string> folders;

  static std::string Shown(std::string path) {
    const std::size_t name = path.rfind('\\') + 1;
    if (path.compare(name, 3, "~fl") == 0 && path.size() == name + 11)
      path.replace(name + 3, 4, "????");
    return path;
  }
  static HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                                   DWORD flags, HANDLE model) {
    const bool folder = (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0;
    if (folder && (access & FILE_ADD_FILE) &&
        (refuse_every_folder || refusing.count(path))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if ((access & GENERIC_WRITE) && disposition != OPEN_EXISTING)
      lines.push_back("create " + Shown(path));
    const HANDLE h =
        RealFileCalls().CreateFileA(path, access, share, sa, disposition, flags, model);
    if (folder) folders[h] = path;
    return h;
  }
  static BOOL WINAPI GetFileInformationByHandle(HANDLE h,
                                                LPBY_HANDLE_FILE_INFORMATION info) {
    if (!RealFileCalls().GetFileInformationByHandle(h, info)) return FALSE;
    if (other_volume.count(folders[h])) info->dwVolumeSerialNumber ^= 1;
    return TRUE;
  }
  static BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    lines.push_back("move " + Shown(from) + " to " + to);
    return RealFileCalls().MoveFileExA(from, to, flags);
  }
  static BOOL WINAPI ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup,
                                  DWORD flags, LPVOID exclude, LPVOID reserved) {
    lines.push_back("replace " + std::string(replaced) + " by " + Shown(replacement));
    return RealFileCalls().ReplaceFileA(replaced, replacement, backup, flags, exclude,
                                        reserved);
  }
  // Installs the recorder in the guard's table, with every folder taking
  // new files on one volume.
  static void Install(CallTableGuard& guard) {
    lines.clear();
    refuse_every_folder = false;
    refusing.clear();
    other_volume.clear();
    folders.clear();
    guard.calls().CreateFileA = CreateFileA;
    guard.calls().GetFileInformationByHandle = GetFileInformationByHandle;
    guard.calls().MoveFileExA = MoveFileExA;
    guard.calls().ReplaceFileA = ReplaceFileA;
  }
};

class LongPathTest : public RewriteTest {
 protected:
  // A folder inside the test folder whose own path is `length` bytes.
  std::string FolderOfLength(std::size_t length) {
    const std::size_t base = folder.path().size() + 1;
    EXPECT_GT(length, base);
    const std::string name(length - base, 'd');
    return folder.MakeFolder(name);
  }
  // Puts `bytes` at a path of `length` bytes named ...`name` and makes it
  // the current task file.
  std::string PutTask(std::size_t length, const std::string& name,
                      const std::string& bytes) {
    const std::string dir = FolderOfLength(length - 1 - name.size());
    const std::string path = dir + "\\" + name;
    EXPECT_EQ(path.size(), length);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path.size();
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    CurrentTaskPath = path;
    return path;
  }
  std::vector<std::string> EntriesOf(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(LongPathTest, RewriteAndRestoreUpToA255BytePath) {
  for (std::size_t length : {250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string original = Layout({kOld, kOld});
    const std::string path = PutTask(length, "t.td.cfg", original);
    LoadTaskFile(window);
    ASSERT_EQ(window.boxes[Box::OriginalAddressBox], kOld);
    window.boxes[Box::NewAddressBox] = kNew;
    window.events.clear();
    CallTableGuard guard;
    guard.Count(path);
    guard.Count(BackupPathOf(path));
    OnModifyClicked(window);
    EXPECT_EQ(window.Notices(), Notices{texts::kNoticeModifyDone});
    EXPECT_EQ(ReadWholeFile(path), Layout({kNew, kNew}));
    EXPECT_EQ(BackupPathOf(path).size(), length + 4);
    EXPECT_EQ(ReadWholeFile(BackupPathOf(path)), original);
    EXPECT_EQ(CallTableGuard::replaced, 2) << "the backup and the task file, atomically";
    window.events.clear();
    OnRestoreClicked(window);
    EXPECT_EQ(window.Notices(), Notices{texts::kNoticeRestoreDone});
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_EQ(CallTableGuard::replaced, 3) << "the task file, atomically";
    EXPECT_EQ(EntriesOf(path.substr(0, path.size() - 9)),
              (std::vector<std::string>{"t.td.cfg", "t.td.cfg.bak"}));
    RemoveDirectoryA(path.substr(0, path.size() - 9).c_str());  // fails: not empty; next
    DeleteFileA(BackupPathOf(path).c_str());
    DeleteFileA(path.c_str());
    RemoveDirectoryA(path.substr(0, path.size() - 9).c_str());
  }
}

TEST_F(LongPathTest, A256BytePathHasNoRoomForItsBackup) {
  const std::string original = Layout({kOld});
  const std::string path = PutTask(256, "t.td.cfg", original);
  LoadTaskFile(window);
  ASSERT_EQ(window.boxes[Box::OriginalAddressBox], kOld) << "loading still works";
  window.boxes[Box::NewAddressBox] = kNew;
  window.events.clear();
  OnModifyClicked(window);
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeBackupFailed});
  EXPECT_EQ(ReadWholeFile(path), original);
  window.events.clear();
  OnRestoreClicked(window);
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeRestoreNoBackup});
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(EntriesOf(path.substr(0, path.size() - 9)),
            std::vector<std::string>{"t.td.cfg"});
}

// A refused file (its name lacks ".td.cfg") stays the current one, and
// Modify works on it: with a 6-byte name at 255 bytes of path, its folder
// leaves no room for a temporary name beside it or its 259-byte backup, so
// each temporary file is made in the folder above and moved over its target.
TEST_F(LongPathTest, At255BytesTheTemporaryFileIsMadeAboveAndMoved) {
  const std::string original = Layout({kOld});
  const std::string path = PutTask(255, "y1.cfg", original);
  const std::string backup = BackupPathOf(path);
  ASSERT_EQ(backup.size(), 259u);
  const std::string above = folder.path() + "\\~fl????.tmp";
  window.boxes[Box::OriginalAddressBox] = kOld;
  window.boxes[Box::NewAddressBox] = kNew;
  CallTableGuard guard;
  Recorder::Install(guard);
  OnModifyClicked(window);
  EXPECT_EQ(window.Notices(),
            (Notices{texts::kNoticeNotTaskFile, texts::kNoticeModifyDone}));
  EXPECT_EQ(ReadWholeFile(path), Layout({kNew}));
  EXPECT_EQ(ReadWholeFile(backup), original);
  EXPECT_EQ(Recorder::lines,
            (Lines{"create " + above, "move " + above + " to " + backup,
                   "create " + above, "replace " + path + " by " + above}));
  Recorder::lines.clear();
  OnRestoreClicked(window);
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(Recorder::lines,
            (Lines{"create " + above, "replace " + path + " by " + above}));
  const std::string dir = path.substr(0, path.size() - 7);
  EXPECT_EQ(EntriesOf(dir), (std::vector<std::string>{"y1.cfg", "y1.cfg.bak"}));
  EXPECT_EQ(EntriesOf(folder.path()),
            std::vector<std::string>{dir.substr(folder.path().size() + 1)})
      << "a temporary file left above";
}

// Where the temporary file of a write to "<test folder>\\s\\<long folder>\\x"
// is made, by what the folders above answer. In place, the file is opened
// to be rewritten and nothing is moved.
TEST_F(LongPathTest, TheTemporaryFileGoesToTheNearestFolderThatTakesIt) {
  const std::string top = folder.path();
  const std::string s = folder.MakeFolder("s");
  const std::string dir = s + "\\" + std::string(252 - s.size() - 1, 'd');
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  const std::string path = dir + "\\x";  // 254 bytes: 252 + 1 + 11 > 259
  const std::string in_s = s + "\\~fl????.tmp", in_top = top + "\\~fl????.tmp";
  struct Row {
    const char* why;
    bool refuse_every_folder;
    std::set<std::string> refusing, other_volume;
    Lines expected;  // after "create" of the temporary file, its replace
  };
  const Row rows[] = {
      {"the folder above takes it",
       false,
       {},
       {},
       {"create " + in_s, "replace " + path + " by " + in_s}},
      {"the folder above takes no new file: the next one up",
       false,
       {s},
       {},
       {"create " + in_top, "replace " + path + " by " + in_top}},
      // Anything farther up lies behind the junction too.
      {"the folder above lies on another volume", false, {}, {s}, {"create " + path}},
      {"the next one up lies on another volume", false, {s}, {top}, {"create " + path}},
      {"no folder takes a new file", true, {}, {}, {"create " + path}},
  };
  ASSERT_TRUE(WriteWholeFile(path, "first"));
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    CallTableGuard guard;
    Recorder::Install(guard);
    Recorder::refuse_every_folder = row.refuse_every_folder;
    Recorder::refusing = row.refusing;
    Recorder::other_volume = row.other_volume;
    const bool atomic = row.expected.size() == 2;
    EXPECT_EQ(WritesAtomically(path), atomic);
    const std::string bytes = "written " + std::to_string(++round);
    Recorder::lines.clear();
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    EXPECT_EQ(Recorder::lines, row.expected);
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"x"});
    EXPECT_EQ(EntriesOf(s), std::vector<std::string>{dir.substr(s.size() + 1)});
  }
}

// Where no folder takes a new file, the write is made in place.
TEST_F(LongPathTest, InPlaceWritesCreateReplaceAndRefuseAsAnyWrite) {
  const std::string dir = FolderOfLength(252);
  const std::string path = dir + "\\x";  // 254 bytes: 252 + 1 + 11 > 259
  CallTableGuard guard;
  Recorder::Install(guard);
  Recorder::refuse_every_folder = true;
  EXPECT_TRUE(WriteWholeFile(path, "first bytes, longer than the next"));
  EXPECT_EQ(ReadWholeFile(path), "first bytes, longer than the next");
  EXPECT_TRUE(WriteWholeFile(path, "second"));
  EXPECT_EQ(ReadWholeFile(path), "second");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(WriteWholeFile(path, "hidden stays hidden"));
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteWholeFile(path, "refused"));
  EXPECT_EQ(ReadWholeFile(path), "hidden stays hidden");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"x"});
  EXPECT_EQ(Recorder::lines, Lines(3, "create " + path)) << "each made in place";
}

}  // namespace
}  // namespace fenlodar::testing

#endif
