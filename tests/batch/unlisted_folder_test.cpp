// A folder that cannot be listed to its end must not pass for one whose
// task files were all handled.
#include <gtest/gtest.h>
#include <windows.h>

#include "batch_run.h"
#include "file_io_calls.h"
#include "temp_folder.h"
#include "texts.h"

namespace fenlodar::batch {
namespace {

// Gathers everything written to it so the test can search the error text.
class TextOutput : public Output {
 public:
  void Write(const std::string& bytes) override { text += bytes; }
  std::string text;
};

BOOL WINAPI FindNextFails(HANDLE, LPWIN32_FIND_DATAA) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
// Fails the listing at its first entry with access denied, as FindNextFails does at a later one.
HANDLE WINAPI FindFirstFails(LPCSTR, LPWIN32_FIND_DATAA) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

TEST(UnlistedFolder, IsSaidAndEndsWithStatusOne) {
  fenlodar::testing::TempFolder folder;
  // The explicit length 26 keeps the three trailing zero bytes, which a plain literal would cut
  // off.
  folder.Put("a.td.cfg", std::string("\x1ahttp://a.example.com/f\0\0\0", 26));
  folder.Put("b.td.cfg", std::string("\x1ahttp://b.example.com/f\0\0\0", 26));
  struct Case {
    const char* what;
    void (*fail)(FileCalls&);
  } cases[] = {
      {"first entry", [](FileCalls& c) { c.FindFirstFileA = FindFirstFails; }},
      {"later entry", [](FileCalls& c) { c.FindNextFileA = FindNextFails; }},
  };
  for (const Case& c : cases) {
    // Each case swaps one call in the shared table, restored right after the run so the next case
    // sees real calls.
    c.fail(PlatformFileCalls());
    TextOutput out, err;
    const int status = RunBatch({"list", "--tsv", folder.path()}, "test", out, err);
    PlatformFileCalls() = RealFileCalls();
    // A cut listing must give status one and name the folder on standard error.
    EXPECT_EQ(status, kExitSomeRefusedOrFailed) << c.what;
    EXPECT_NE(err.text.find(std::string(texts::kBatchErrorFolderUnread) + folder.path() +
                            "\r\n"),
              std::string::npos)
        << c.what << ": " << err.text;
  }
  // Listed whole, the same folder is all handled.
  TextOutput out, err;
  // With real calls the same folder counts as all handled, with no unread-folder error.
  EXPECT_EQ(RunBatch({"list", "--tsv", folder.path()}, "test", out, err),
            kExitAllHandled);
  EXPECT_EQ(err.text.find(texts::kBatchErrorFolderUnread), std::string::npos);
}

}  // namespace
}  // namespace fenlodar::batch
