// A replace --apply that is ended at any platform file call, then run again
// without a fault, leaves exactly what one uninterrupted run leaves: the
// same bytes in every task file, each changed file's backup holding its
// bytes from before the change, nothing else changed, and no trace but
// the file layer's temporary files.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>

#include "file_io.h"
#include "temp_folder.h"
#include "test_time.h"

namespace fenlodar::testing {
namespace {

const std::string kOld = "http://old.example.com/";
// OLD a prefix of NEW: a moved address matches OLD again, so only the
// done-before check keeps a second run from moving it twice.
const std::string kNew = "http://old.example.com/mirror/";

std::string TaskBytes(const std::string& address, int copies) {
  std::string bytes = std::string("\x10\0\0\0\x01\0\0\0", 8);
  for (int i = 0; i < copies; ++i)
    bytes += std::string("\x1a", 1) + address + std::string("\0\0\0", 3);
  return bytes + "\x05http://ref.example.com/page" + std::string("\0\0\0\x7f\x7f", 5);
}

// Task files of every kind the run meets: one that changes in two places,
// one with a backup from an earlier change in the window, one that does not
// match, one with a Chinese name.
void LayOut(const TempFolder& folder) {
  folder.Put("a.td.cfg", TaskBytes(kOld + "a/1.zip", 2));
  folder.Put("b.td.cfg", TaskBytes(kOld + "b/2.zip", 1));
  folder.Put("b.td.cfg.bak", TaskBytes("http://older.example.net/b/2.zip", 1));
  folder.Put("c.td.cfg", TaskBytes("http://elsewhere.example/c/3.zip", 1));
  folder.Put("\xb5\xda\xcb\xc4.td.cfg", TaskBytes(kOld + "d/4.zip", 1));
}

using Files = std::map<std::string, std::string>;

Files FilesIn(const TempFolder& folder) {
  Files files;
  for (const std::string& name : folder.Entries())
    files[name] = ReadWholeFile(folder.PathOf(name));
  return files;
}

bool IsTemporaryName(const std::string& name) {
  return name.size() == 11 && name.compare(0, 3, "~fl") == 0 &&
         name.compare(7, 4, ".tmp") == 0;
}

struct BatchRun {
  DWORD exit_code = 0;
  std::string errors;
};

// Runs the test program over `folder`, ended at call `end_at` (0: never).
// A run that does not end in time fails the test.
BatchRun RunKilledBatch(const TempFolder& folder, long end_at, const std::string& log) {
  SetEnvironmentVariableA("FENLODAR_END_AT_CALL", std::to_string(end_at).c_str());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE err = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE out = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string program = "Z:" FENLODAR_KILLED_BATCH;  // Wine's view of the Unix root
  for (char& c : program)
    if (c == '/') c = '\\';
  std::string line = "\"" + program + "\" replace --apply " + kOld + " " + kNew + " \"" +
                     folder.path() + "\"";
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(err);
  CloseHandle(out);
  BatchRun run;
  if (!started) {
    ADD_FAILURE() << "the test program did not start";
    return run;
  }
  const DWORD deadline =
      static_cast<DWORD>(Scaled(std::chrono::milliseconds{60000}).count());
  if (WaitForSingleObject(process.hProcess, deadline) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    ADD_FAILURE() << "the run ended at call " << end_at << " did not finish in time";
  }
  GetExitCodeProcess(process.hProcess, &run.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.errors = ReadWholeFile(log);
  return run;
}

TEST(KilledRun, RunAgainEqualsOneUninterruptedRun) {
  TempFolder logs;
  const std::string log = logs.PathOf("errors.txt");

  TempFolder reference_folder;
  LayOut(reference_folder);
  const Files before = FilesIn(reference_folder);
  const BatchRun reference = RunKilledBatch(reference_folder, 0, log);
  ASSERT_EQ(reference.exit_code, 0u) << reference.errors;
  const Files expected = FilesIn(reference_folder);
  // What one run must leave, written out: three files changed, each with a
  // backup of its bytes from before; the one that did not match untouched.
  ASSERT_EQ(expected.size(), 7u);
  EXPECT_EQ(expected.at("a.td.cfg"), TaskBytes(kNew + "a/1.zip", 2));
  EXPECT_EQ(expected.at("a.td.cfg.bak"), before.at("a.td.cfg"));
  EXPECT_EQ(expected.at("b.td.cfg.bak"), before.at("b.td.cfg"));
  EXPECT_EQ(expected.at("c.td.cfg"), before.at("c.td.cfg"));
  EXPECT_EQ(expected.count("c.td.cfg.bak"), 0u);
  EXPECT_EQ(expected.at("\xb5\xda\xcb\xc4.td.cfg.bak"),
            before.at("\xb5\xda\xcb\xc4.td.cfg"));

  long calls = 0;
  std::istringstream(
      reference.errors.substr(reference.errors.find("file calls: ") + 12)) >>
      calls;
  ASSERT_GT(calls, 40) << reference.errors;
  for (long end_at = 1; end_at <= calls; ++end_at) {
    TempFolder folder;
    LayOut(folder);
    const BatchRun killed = RunKilledBatch(folder, end_at, log);
    ASSERT_EQ(killed.exit_code, 99u) << "call " << end_at << " was never reached";
    const BatchRun again = RunKilledBatch(folder, 0, log);
    EXPECT_EQ(again.exit_code, 0u)
        << "after the end at call " << end_at << ": " << again.errors;
    Files left = FilesIn(folder);
    for (auto it = left.begin(); it != left.end();)
      it = IsTemporaryName(it->first) ? left.erase(it) : std::next(it);
    EXPECT_EQ(left, expected) << "after the end at call " << end_at;
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace fenlodar::testing
