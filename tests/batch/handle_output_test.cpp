// The console program's output loop: short writes are followed by more,
// and a write reported as done with nothing written ends the loop. The
// fake write counts how often it is asked and past a bound fails itself, so
// that a loop with no end is a failed test, not a test run that never ends.
#include "handle_output.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fenlodar::batch {
namespace {

// Far more asks than a few bytes need, however short the writes.
constexpr int kBound = 1000;
int asked = 0;
std::string arrived;

BOOL WINAPI WritesNothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = 0;
  if (++asked > kBound) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI WritesThreeAtMost(HANDLE, LPCVOID bytes, DWORD size, LPDWORD written,
                              LPOVERLAPPED) {
  if (++asked > kBound) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  *written = std::min<DWORD>(size, 3);
  arrived.append(static_cast<const char*>(bytes), *written);
  return TRUE;
}

// Not a console: the output gathers until Flush.
const HANDLE kSomeHandle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x1230));

TEST(HandleOutput, ShortWritesAreFollowedByMore) {
  asked = 0;
  arrived.clear();
  HandleOutput out(kSomeHandle, WritesThreeAtMost);
  out.Write("task\t");
  out.Write("http://a.example.com/f\r\n");
  out.Flush();
  EXPECT_EQ(arrived, "task\thttp://a.example.com/f\r\n");
  EXPECT_EQ(asked, 10);  // 29 bytes, three at a time
}

TEST(HandleOutput, WriteOfNothingEndsTheLoop) {
  asked = 0;
  {
    HandleOutput out(kSomeHandle, WritesNothing);
    out.Write("task\r\n");
    out.Flush();
    EXPECT_GE(asked, 1) << "the write was never tried";
    EXPECT_LE(asked, kBound) << "the loop went on after a write of nothing";
    out.Write("more\r\n");
  }  // the last lines go out as the output ends
  EXPECT_GE(asked, 2);
  EXPECT_LE(asked, kBound) << "the loop went on after a write of nothing";
}

}  // namespace
}  // namespace fenlodar::batch
