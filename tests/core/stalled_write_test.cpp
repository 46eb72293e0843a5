// A write that the platform reports as done with no byte written makes no
// progress: the write loop must end on it, not ask again for ever. The
// injected call counts how often it is asked, and past a bound it fails
// the write itself, so that a loop with no end shows as a failed test
// rather than a test run that never ends.
#include <gtest/gtest.h>

#include <cerrno>

#include "file_faults.h"
#include "file_io.h"
#include "temp_folder.h"

namespace fenlodar::testing {
namespace {

using namespace std::string_literals;

// Far more asks than any write loop needs for a few bytes.
constexpr int kBound = 1000;
int asked = 0;

#ifdef _WIN32
BOOL WINAPI WritesNothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = 0;
  if (++asked > kBound) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
void InjectWritesNothing(FileCalls& calls) { calls.WriteFile = WritesNothing; }
#else
ssize_t WritesNothing(int, const void*, std::size_t) {
  if (++asked > kBound) {
    errno = EIO;
    return -1;
  }
  return 0;
}
void InjectWritesNothing(FileCalls& calls) { calls.write = WritesNothing; }
#endif

TEST(WriteWholeFile, WriteOfNothingEndsTheWriteAndChangesNothing) {
  TempFolder folder;
  const std::string old_bytes = "\x01\0\0\0http://old/\0\0\0"s;
  const struct {
    const char* what;
    bool exists;
  } cases[] = {{"over a file", true}, {"a new file", false}};
  for (const auto& c : cases) {
    const std::string path =
        c.exists ? folder.Put("t.td.cfg", old_bytes) : folder.PathOf("new.td.cfg");
    asked = 0;
    bool written;
    {
      CallTableGuard guard;
      InjectWritesNothing(guard.calls());
      written = WriteWholeFile(path, "\x01\0\0\0http://new/\0\0\0"s);
    }
    EXPECT_FALSE(written) << c.what;
    EXPECT_GE(asked, 1) << c.what << ": the write was never tried";
    EXPECT_LE(asked, kBound) << c.what
                             << ": the write loop went on after a write of nothing";
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"t.td.cfg"})
        << c.what << ": no temporary or new file left";
    EXPECT_EQ(ReadWholeFile(folder.PathOf("t.td.cfg")), old_bytes) << c.what;
  }
}

}  // namespace
}  // namespace fenlodar::testing
