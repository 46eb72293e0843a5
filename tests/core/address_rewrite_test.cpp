/*
 * Tests the Modify handler OnModifyClicked and the ReplaceFirstTwo helper it relies on. Each
 * RewriteTest case loads a task file through the fixture, which fills the window's boxes, then
 * sets or leaves the new address, clicks Modify, and checks the file's bytes, its .bak backup and
 * the window's events. The order the handler keeps is checked piece by piece: refuse a short new
 * address or oversized file, read the whole file, back it up, write it once, reload it into the
 * boxes, and only then confirm. CallTableGuard injects short reads and failed allocations and
 * counts opens and replacements, while other handles on the file force write failures.
 */
#include "address_rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "file_faults.h"
#include "rewrite_fixture.h"
#include "size_limited_child.h"
#include "sparse_file.h"
#include "task_loading.h"
#include "texts.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fenlodar::testing {
namespace {

using Notices = std::vector<std::string>;

TEST_F(RewriteTest, NewAddressNeedsThirteenBytes) {
  const struct {
    const char* why;
    std::string typed;
    bool runs;
  } cases[] = {
      {"12 bytes", "http://a/bcd", false},
      {"13 bytes", "http://a/bcde", true},
      // 下载的文件下 and 下载的文件下载: GBK, two bytes a character.
      {"six Chinese characters", "\xcf\xc2\xd4\xd8\xb5\xc4\xce\xc4\xbc\xfe\xcf\xc2",
       false},
      {"seven Chinese characters",
       "\xcf\xc2\xd4\xd8\xb5\xc4\xce\xc4\xbc\xfe\xcf\xc2\xd4\xd8", true},
  };
  for (const auto& c : cases) {
    // Each case loads a fresh original. The backup is removed at the end of the loop so the next
    // case starts without one.
    const std::string original = Layout({kOld});
    const std::string path = Load(original, c.typed);
    OnModifyClicked(window);
    const Notices notices = window.Notices();
    ASSERT_FALSE(notices.empty()) << c.why;
    if (c.runs) {
      EXPECT_EQ(notices.back(), texts::kNoticeModifyDone) << c.why;
      EXPECT_EQ(ReadWholeFile(path), Layout({c.typed})) << c.why;
    } else {
      EXPECT_EQ(notices, Notices{texts::kNoticeNewAddressTooShort}) << c.why;
      EXPECT_EQ(ReadWholeFile(path), original) << c.why;
      EXPECT_EQ(FileSizeOf(BackupPathOf(path)), -1) << c.why;
    }
    std::filesystem::remove(BackupPathOf(path));
  }
}

// The working directory is switched to the empty test folder. With no task loaded, a backup
// written to a relative path would show up among its entries. The directory is restored before
// checking, so later tests keep theirs.
TEST_F(RewriteTest, NothingLoadedTouchesNoFile) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  window.boxes[Box::NewAddressBox] = kNew;
  OnModifyClicked(window);
  std::filesystem::current_path(previous);
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeNoTaskLoaded});
  EXPECT_TRUE(folder.Entries().empty()) << "no stray .bak in the working directory";
}

// The file grows or shrinks by the difference for each replacement: a new
// address of the old one's length would hide a rewrite that overwrites
// bytes in place instead of replacing the old address's range.
TEST_F(RewriteTest, ReplacesTheFirstTwoOccurrences) {
  // kLonger is kNew plus 14 bytes. With kNew and kShorter, three typed lengths check the growth
  // equation below.
  const std::string kLonger = kNew + "?from=mirror-2";
  const std::string kShorter = "http://a.example/t.zip";
  const struct {
    const char* why;
    std::size_t before;  // occurrences of the old address
  } cases[] = {
      {"once", 1},
      {"twice", 2},
      {"three times: the third stays", 3},
  };
  for (const std::string& typed : {kNew, kLonger, kShorter}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.why) + ", typed " + typed);
      const std::vector<std::string> before(c.before, kOld);
      std::vector<std::string> after = before;
      // At most two occurrences change. With three, the third keeps kOld, and the file's size
      // changes by 2 × (typed length − kOld length).
      const std::size_t replaced = std::min<std::size_t>(c.before, 2);
      for (std::size_t i = 0; i < replaced; ++i) after[i] = typed;
      const std::string original = Layout(before);
      const std::string path = Load(original, typed);
      OnModifyClicked(window);
      const std::string rewritten = ReadWholeFile(path);
      EXPECT_EQ(rewritten, Layout(after));
      const auto growth = static_cast<std::ptrdiff_t>(typed.size()) -
                          static_cast<std::ptrdiff_t>(kOld.size());
      EXPECT_EQ(static_cast<std::ptrdiff_t>(rewritten.size()) -
                    static_cast<std::ptrdiff_t>(original.size()),
                static_cast<std::ptrdiff_t>(replaced) * growth);
      // The backup holds the file as it was before this rewrite.
      EXPECT_EQ(Backup(), original);
      // Only a backslash separates: a POSIX path is its own name.
#ifdef _WIN32
      const std::string name = "t.td.cfg";
#else
      const std::string name = path;
#endif
      // After writing, the handler reloads the file: the task name, the first address (now the
      // typed one) and the referrer are set in that order, then the done notice follows.
      const std::vector<WindowEvent> expected = {
          SetBox(Box::TaskNameBox, name), SetBox(Box::OriginalAddressBox, typed),
          SetBox(Box::ReferrerBox, kRef), Notice(texts::kNoticeModifyDone)};
      EXPECT_EQ(window.events, expected);
    }
  }
}

// Two occurrences a few bytes apart and a new address of 18 bytes, 20
// fewer than the old: a second pass started at the old address's end
// instead of the new one's would miss the second occurrence.
TEST_F(RewriteTest, SecondPassWithAShorterNewAddress) {
  using namespace std::string_literals;
  // Worked sizes: 6 + 38 + 5 + 38 + 6 = 93 bytes. The second address starts at offset 49; after
  // the first replacement it starts at 29, and the first replacement ends at 24. A search from
  // offset 44, the old address's end, would skip it. The result is 93 − 2 × 20 = 53 bytes.
  const std::string original =
      "TSK\0\0\0http://dl.example.com/pub/tool-1.0.zip\0\0\0ab"
      "http://dl.example.com/pub/tool-1.0.zip\0\0\0end"s;
  const std::string path = Load(original, "http://a.b/c/d.zip");
  ASSERT_EQ(window.boxes[Box::OriginalAddressBox],
            "http://dl.example.com/pub/tool-1.0.zip");
  OnModifyClicked(window);
  EXPECT_EQ(ReadWholeFile(path),
            "TSK\0\0\0http://a.b/c/d.zip\0\0\0abhttp://a.b/c/d.zip\0\0\0end"s);
  EXPECT_EQ(FileSizeOf(path), 53);
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeModifyDone});
}

TEST_F(RewriteTest, NewAddressContainingTheOldIsNotRewrittenInsideItself) {
  // The typed address contains kOld. A second search starting inside the first replacement would
  // find kOld there; here each original occurrence is replaced exactly once.
  const std::string wrapping = "http://proxy.example/get?u=" + kOld;
  const std::string path = Load(Layout({kOld, kOld}), wrapping);
  OnModifyClicked(window);
  EXPECT_EQ(ReadWholeFile(path), Layout({wrapping, wrapping}));
}

// Typing the loaded address leaves the file's bytes as they were, but the backup is still replaced
// by them and the done notice is shown.
TEST_F(RewriteTest, SameAddressStillRewritesTheBackup) {
  const std::string original = Layout({kOld, kOld});
  const std::string path = Load(original, kOld);
  WriteWholeFile(BackupPathOf(path), "an older backup");
  OnModifyClicked(window);
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(Backup(), original);
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeModifyDone});
}

// Each rewrite replaces the backup. After the second click it holds the kNew layout written by the
// first, not the original.
TEST_F(RewriteTest, BackupHoldsTheStateBeforeTheLatestRewrite) {
  const std::string original = Layout({kOld});
  const std::string path = Load(original);
  OnModifyClicked(window);
  EXPECT_EQ(Backup(), original);
  // The reload put kNew into the box; the next rewrite replaces it.
  const std::string third = "http://third.example.org/tool-1.0.zip";
  window.boxes[Box::NewAddressBox] = third;
  OnModifyClicked(window);
  EXPECT_EQ(Backup(), Layout({kNew}));
  EXPECT_EQ(ReadWholeFile(path), Layout({third}));
}

// Every refusal happens before the backup step: the earlier backup survives. The file is left
// intact, or, if removed, is not recreated. An emptied box and an address absent from the file
// both give the not-found notice; a removed file gives the read failure.
TEST_F(RewriteTest, RefusedBeforeWritingAnything) {
  const std::string original = Layout({kOld});
  const struct {
    const char* why;
    std::string shown_address;  // what OriginalAddressBox holds
    bool remove_task_file;
    const char* notice;
  } cases[] = {
      {"address box emptied", "", false, texts::kNoticeOldAddressNotFound},
      {"address not in the file", "http://elsewhere.example/x.zip", false,
       texts::kNoticeOldAddressNotFound},
      {"task file gone since loading", kOld, true, texts::kNoticeReadFailed},
  };
  for (const auto& c : cases) {
    const std::string path = Load(original);
    WriteWholeFile(BackupPathOf(path), "an earlier backup");
    window.boxes[Box::OriginalAddressBox] = c.shown_address;
    if (c.remove_task_file) std::filesystem::remove(path);
    OnModifyClicked(window);
    EXPECT_EQ(window.Notices(), Notices{c.notice}) << c.why;
    EXPECT_EQ(Backup(), "an earlier backup") << c.why;
    if (c.remove_task_file) {
      EXPECT_EQ(FileSizeOf(path), -1) << c.why << ": not recreated";
    } else {
      EXPECT_EQ(ReadWholeFile(path), original) << c.why;
    }
  }
}

// A folder at the backup's path makes the backup write fail. The task file keeps its bytes, and
// the folder holds nothing but the two entries, so no extra file is left behind.
TEST_F(RewriteTest, BackupThatCannotBeWrittenStopsTheRewrite) {
  const std::string original = Layout({kOld});
  const std::string path = Load(original);
  folder.MakeFolder("t.td.cfg.bak");
  OnModifyClicked(window);
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeBackupFailed});
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"t.td.cfg", "t.td.cfg.bak"}));
}

// The file starts at MaxTaskFileSize and the longer address pushes it past. The write still
// happens, and the reload's too-large notice is shown before the done notice.
TEST_F(RewriteTest, ReloadNoticeComesBeforeTheConfirmation) {
  // Grows past the size limit with the longer address.
  const std::string original =
      TaskFileBuilder().Raw(Layout({kOld})).PadTo(MaxTaskFileSize).bytes();
  const std::string path = Load(original, kOld + "?mirror=2");
  OnModifyClicked(window);
  EXPECT_GT(FileSizeOf(path), MaxTaskFileSize);
  EXPECT_EQ(window.events, (std::vector<WindowEvent>{Notice(texts::kNoticeFileTooLarge),
                                                     Notice(texts::kNoticeModifyDone)}));
}

// Sparse files of the given size. Anything over 16 MiB is refused from its size alone, with no
// read opened. Exactly 16 MiB is opened once, read as zeros, and refused as not found. In every
// case the size is unchanged and no backup appears.
TEST_F(RewriteTest, TaskFileOver16MiBIsRefusedBeforeItIsRead) {
  const struct {
    std::int64_t size;
    const char* notice;
  } cases[] = {
      {16 * 1024 * 1024 + 1, texts::kNoticeFileTooLarge},
      {std::int64_t{2} * 1024 * 1024 * 1024, texts::kNoticeFileTooLarge},
      // Exactly 16 MiB is read: all zeros, so the address is not found.
      {16 * 1024 * 1024, texts::kNoticeOldAddressNotFound},
  };
  for (const auto& c : cases) {
    const std::string path = folder.PathOf("t.td.cfg");
    MakeSparseFile(path, c.size);
    // Set directly rather than through Load, so the handler sees the oversized file as the current
    // task.
    CurrentTaskPath = path;  // a refused file stays the current one
    window.boxes[Box::OriginalAddressBox] = kOld;
    window.boxes[Box::NewAddressBox] = kNew;
    window.events.clear();
    CallTableGuard guard;
    guard.Count(path);
    OnModifyClicked(window);
    EXPECT_EQ(window.Notices(), Notices{c.notice}) << c.size;
    EXPECT_EQ(CallTableGuard::reads_opened,
              c.notice == texts::kNoticeFileTooLarge ? 0 : 1)
        << c.size;
    EXPECT_EQ(FileSizeOf(path), c.size);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"t.td.cfg"})
        << "nothing written";
  }
}

// Reads cut short by the guard count as a failed read. Neither the task file nor the earlier
// backup is written.
TEST_F(RewriteTest, IncompleteReadOfTheTaskFileWritesNothing) {
  const std::string original = Layout({kOld, kOld});
  const std::string path = Load(original);
  WriteWholeFile(BackupPathOf(path), "an earlier backup");
  {
    CallTableGuard guard;
    guard.EndReadsEarly();
    OnModifyClicked(window);
  }
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeReadFailed});
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(Backup(), "an earlier backup");
}

// A failed allocation while reading ends in the read-failure notice. No exception escapes the
// handler, and no backup is created.
TEST_F(RewriteTest, AllocationFailureIsAReadFailureNotAnException) {
  const std::string original = Layout({kOld});
  const std::string path = Load(original);
  {
    CallTableGuard guard;
    guard.FailAllocation();
    EXPECT_NO_THROW(OnModifyClicked(window));
  }
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeReadFailed});
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(FileSizeOf(BackupPathOf(path)), -1);
}

// Both passes are made in memory and written in one write: no failure can
// leave one occurrence rewritten and the other not.
TEST_F(RewriteTest, TaskFileIsWrittenOnce) {
  // replaced counts replacements of the task file: one write carries both passes. reads_opened is
  // two: the handler's read and the reload's.
  const std::string path = Load(Layout({kOld, kOld}));
  {
    CallTableGuard guard;
    guard.Count(path);
    OnModifyClicked(window);
    EXPECT_EQ(CallTableGuard::replaced, 1);
    // The read, then the reload's one read: no read-back.
    EXPECT_EQ(CallTableGuard::reads_opened, 2);
  }
  EXPECT_EQ(ReadWholeFile(path), Layout({kNew, kNew}));
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeModifyDone});
}

#ifdef _WIN32
// The other handle shares only reading, so the handler can read the file and write the backup (it
// matches the original), but replacing the file fails. The failure notice is the last event, and
// only the two entries remain.
TEST_F(RewriteTest, TaskFileInUseIsReportedAndKeepsItsBytes) {
  const std::string original = Layout({kOld});
  const std::string path = Load(original);
  // Another program reading the file: readable, but not replaceable.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OnModifyClicked(window);
  CloseHandle(other);
  EXPECT_EQ(window.events.back(), Notice(texts::kNoticeModifyWriteFailed));
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(Backup(), original);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"t.td.cfg", "t.td.cfg.bak"}));
}

// With another handle open for writing, the handler's read is refused. It reports the read failure
// and does not write a backup.
TEST_F(RewriteTest, TaskFileHeldForWritingIsNotReadNorBackedUp) {
  const std::string path = Load(Layout({kOld}));
  HANDLE writer =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  OnModifyClicked(window);
  CloseHandle(writer);
  EXPECT_EQ(window.Notices(), Notices{texts::kNoticeReadFailed});
  EXPECT_EQ(FileSizeOf(BackupPathOf(path)), -1);
}
#else
// The size limit of the original's length plus 4 bytes lets the backup, which has the original's
// length, be written, but not the longer rewrite. Inside the limited child the check is for four
// events, the last being the write-failure notice, with the address box still showing kOld after
// the reload.
TEST_F(RewriteTest, TaskWriteCutOffKeepsTheOldBytes) {
  const std::string original = Layout({kOld});
  const std::string path = Load(original, kOld + "?longer-by-some-bytes");
  // The backup (as long as the original) fits; the longer rewrite does not.
  const bool as_promised = RunWithFileSizeLimit(original.size() + 4, [&] {
    OnModifyClicked(window);
    return window.events.size() == 4 &&
           window.events.back() == Notice(texts::kNoticeModifyWriteFailed) &&
           window.boxes[Box::OriginalAddressBox] == kOld;
  });
  EXPECT_TRUE(as_promised) << "reload, then the write failure notice";
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_EQ(Backup(), original);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"t.td.cfg", "t.td.cfg.bak"}));
}
#endif

// Traced: in "AAA", "A" → "AA" gives "AAAA"; the search resumes at offset 2, behind the
// replacement, and gives "AAAAA". In "xAy", the result "xAAy" resumes at offset 3, so nothing more
// is found. An empty old address replaces nothing.
TEST(ReplaceFirstTwo, SecondSearchStartsBehindTheFirstReplacement) {
  const struct {
    std::string content, old_address, new_address, expected;
    int replaced;
  } cases[] = {
      {"xAyAzA", "A", "BB", "xBByBBzA", 2},
      {"xAy", "A", "AA", "xAAy", 1},  // the new one holds the old: not found again
      {"AAA", "A", "AA", "AAAAA", 2},
      {"xyz", "A", "B", "xyz", 0},
      {"xyz", "", "B", "xyz", 0},
  };
  for (const auto& c : cases) {
    const RewriteResult r = ReplaceFirstTwo(c.content, c.old_address, c.new_address);
    EXPECT_EQ(r.content, c.expected) << c.content;
    EXPECT_EQ(r.replaced, c.replaced) << c.content;
  }
}

}  // namespace
}  // namespace fenlodar::testing
