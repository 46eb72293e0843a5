// A replace --apply that is ended at any platform file call, then run again
// without a fault, leaves exactly what one uninterrupted run leaves: the
// same bytes in every task file, each changed file's backup holding its
// bytes from before the change, nothing else changed, and no trace but
// the file layer's temporary files, where the README says they are made:
// beside the file written, or, where its folder leaves no room for their
// name below the path limit, in the nearest folder above. The same holds
// for the window's Modify near that limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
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

// Every file below a folder, by its path below it.
using Files = std::map<std::string, std::string>;

void AddFilesUnder(const std::string& dir, const std::string& below, Files& files) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      AddFilesUnder(dir + "\\" + name, below + name + "\\", files);
    else
      files[below + name] = ReadWholeFile(dir + "\\" + name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// The files below `folder`; the path of a long folder made in it at
// `long_path_length` bytes (0: none) shown as "long", the same in every run.
Files FilesIn(const TempFolder& folder, std::size_t long_path_length = 0) {
  Files files;
  AddFilesUnder(folder.path(), "", files);
  if (long_path_length == 0) return files;
  const std::string name = std::string(long_path_length - folder.path().size() - 1, 'd');
  Files shown;
  for (const auto& [path, bytes] : files)
    shown[path.compare(0, name.size() + 1, name + "\\") == 0
              ? "long" + path.substr(name.size())
              : path] = bytes;
  return shown;
}

bool IsTemporaryName(const std::string& name) {
  return name.size() == 11 && name.compare(0, 3, "~fl") == 0 &&
         name.compare(7, 4, ".tmp") == 0;
}

struct BatchRun {
  DWORD exit_code = 0;
  std::string errors;
};

// Runs the test program with `arguments`, ended at call `end_at` (0:
// never). A run that does not end in time fails the test.
BatchRun RunKilled(const std::string& arguments, long end_at, const std::string& log) {
  SetEnvironmentVariableA("FENLODAR_END_AT_CALL", std::to_string(end_at).c_str());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Shared every way: under Wine the handle that the previous run
  // inherited can outlive that run's end for a moment.
  HANDLE err = CreateFileA(log.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD log_error = err == INVALID_HANDLE_VALUE ? GetLastError() : 0;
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
  std::string line = "\"" + program + "\" " + arguments;
  PROCESS_INFORMATION process{};
  // A start that the system refuses says nothing of the product: it is
  // tried again a few times, and each refusal is told if none succeeds.
  std::string refusals;
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &process);
    if (!started) refusals += " " + std::to_string(GetLastError());
  }
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  BatchRun run;
  if (!started) {
    ADD_FAILURE() << "the test program did not start (errors" << refusals
                  << "; the log's open: " << log_error << ")";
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

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ReplaceIn(const std::string& folder) {
  return "replace --apply " + kOld + " " + kNew + " " + Quoted(folder);
}

// Lays the files out in a fresh folder, runs `arguments` over them ended
// at every file call in turn, then again without a fault, and compares
// what is left with `expected`, what one uninterrupted run left; beyond
// it, only temporary files in `traces` (a folder below the fresh one, ""
// for itself) may remain.
void EveryEndThenAgain(const std::function<void(const TempFolder&)>& lay_out,
                       const std::function<std::string(const TempFolder&)>& arguments,
                       const Files& expected, long calls, const std::string& traces,
                       std::size_t long_path_length = 0) {
  TempFolder logs;
  const std::string log = logs.PathOf("errors.txt");
  for (long end_at = 1; end_at <= calls; ++end_at) {
    TempFolder folder;
    lay_out(folder);
    const BatchRun killed = RunKilled(arguments(folder), end_at, log);
    ASSERT_EQ(killed.exit_code, 99u) << "call " << end_at << " was never reached";
    const BatchRun again = RunKilled(arguments(folder), 0, log);
    EXPECT_EQ(again.exit_code, 0u)
        << "after the end at call " << end_at << ": " << again.errors;
    Files left = FilesIn(folder, long_path_length);
    for (auto it = left.begin(); it != left.end();) {
      const std::size_t name = it->first.rfind('\\') + 1;
      const bool trace =
          IsTemporaryName(it->first.substr(name)) &&
          it->first.substr(0, name) == (traces.empty() ? "" : traces + "\\");
      it = trace ? left.erase(it) : std::next(it);
    }
    EXPECT_EQ(left, expected) << "after the end at call " << end_at;
    if (::testing::Test::HasFailure()) break;
  }
}

// The calls that one uninterrupted run made, as it says on standard error.
long CallsOf(const BatchRun& run) {
  long calls = 0;
  const std::size_t at = run.errors.find("file calls: ");
  if (at != std::string::npos) std::istringstream(run.errors.substr(at + 12)) >> calls;
  return calls;
}

// A folder below `folder` whose path is `length` bytes long, and its name.
std::string LongFolder(const TempFolder& folder, std::size_t length) {
  const std::string name(length - folder.path().size() - 1, 'd');
  folder.MakeFolder(name);
  return name;
}

TEST(KilledRun, RunAgainEqualsOneUninterruptedRun) {
  TempFolder logs;
  const std::string log = logs.PathOf("errors.txt");

  TempFolder reference_folder;
  LayOut(reference_folder);
  const Files before = FilesIn(reference_folder);
  const BatchRun reference = RunKilled(ReplaceIn(reference_folder.path()), 0, log);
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

  const long calls = CallsOf(reference);
  ASSERT_GT(calls, 40) << reference.errors;
  EveryEndThenAgain(
      LayOut, [](const TempFolder& f) { return ReplaceIn(f.path()); }, expected, calls,
      "");
}

// A folder whose path leaves 11 bytes below the limit: ".td.cfg" is the one
// task file name whose backup (259 bytes) fits there, and its temporary
// files fit beside it to the last byte.
TEST(KilledRun, AtTheLimitRunAgainEqualsOneUninterruptedRun) {
  const auto lay_out = [](const TempFolder& folder) {
    const std::string dir = LongFolder(folder, 247);
    folder.Put(dir + "\\.td.cfg", TaskBytes(kOld + "a/1.zip", 2));
    folder.Put(dir + "\\.td.cfg.bak", TaskBytes("http://older.example.net/a/1.zip", 1));
  };
  const auto arguments = [](const TempFolder& folder) {
    return ReplaceIn(folder.PathOf(std::string(247 - folder.path().size() - 1, 'd')));
  };
  TempFolder logs;
  TempFolder reference_folder;
  lay_out(reference_folder);
  ASSERT_EQ(reference_folder
                .PathOf(std::string(247 - reference_folder.path().size() - 1, 'd') +
                        "\\.td.cfg.bak")
                .size(),
            259u);
  const std::string dir = "long";
  const Files before = FilesIn(reference_folder, 247);
  const BatchRun reference =
      RunKilled(arguments(reference_folder), 0, logs.PathOf("errors.txt"));
  ASSERT_EQ(reference.exit_code, 0u) << reference.errors;
  const Files expected = FilesIn(reference_folder, 247);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(expected.at(dir + "\\.td.cfg"), TaskBytes(kNew + "a/1.zip", 2));
  EXPECT_EQ(expected.at(dir + "\\.td.cfg.bak"), before.at(dir + "\\.td.cfg"));
  const long calls = CallsOf(reference);
  ASSERT_GT(calls, 10) << reference.errors;
  EveryEndThenAgain(lay_out, arguments, expected, calls, dir, 247);
}

// The window's Modify of a task file at 255 bytes of path whose folder
// leaves no room beside it for a temporary name: each temporary file is
// made in the folder above, and a rewrite ended anywhere and made again
// leaves what one rewrite leaves.
TEST(KilledRun, ModifyAbove255BytesAgainEqualsOneUninterruptedModify) {
  const std::string old_address = kOld + "a/1.zip";
  const std::string new_address = "http://new.example.org/a/1.zip";
  const auto lay_out = [&](const TempFolder& folder) {
    const std::string dir = LongFolder(folder, 248);
    folder.Put(dir + "\\y1.cfg", TaskBytes(old_address, 2));
    folder.Put(dir + "\\y1.cfg.bak", TaskBytes("http://older.example.net/a/1.zip", 1));
  };
  const auto arguments = [&](const TempFolder& folder) {
    return "modify " +
           Quoted(folder.PathOf(std::string(248 - folder.path().size() - 1, 'd')) +
                  "\\y1.cfg") +
           " " + old_address + " " + new_address;
  };
  TempFolder logs;
  TempFolder reference_folder;
  lay_out(reference_folder);
  ASSERT_EQ(
      reference_folder
          .PathOf(std::string(248 - reference_folder.path().size() - 1, 'd') + "\\y1.cfg")
          .size(),
      255u);
  const std::string dir = "long";
  const Files before = FilesIn(reference_folder, 248);
  const BatchRun reference =
      RunKilled(arguments(reference_folder), 0, logs.PathOf("errors.txt"));
  ASSERT_EQ(reference.exit_code, 0u) << reference.errors;
  const Files expected = FilesIn(reference_folder, 248);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(expected.at(dir + "\\y1.cfg"), TaskBytes(new_address, 2));
  EXPECT_EQ(expected.at(dir + "\\y1.cfg.bak"), before.at(dir + "\\y1.cfg"));
  const long calls = CallsOf(reference);
  ASSERT_GT(calls, 10) << reference.errors;
  EveryEndThenAgain(lay_out, arguments, expected, calls, "", 248);
}

}  // namespace
}  // namespace fenlodar::testing
