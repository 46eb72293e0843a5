// A test program that runs the console program's own entry, RunBatch, and
// ends itself at the Nth platform file call (FENLODAR_END_AT_CALL=N), before
// that call is made, the way a power cut or a killed process would end it.
// Without the variable (or with 0) it runs to its end and prints, on
// standard error, how many file calls it made. The product exe reads no
// such switch: only this program does. Given "modify TASK OLD NEW" instead
// of the console program's arguments, it makes the window's Modify: the
// core's rewrite of one task file, whatever its name.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch_run.h"
#include "command_line.h"
#include "file_io_calls.h"
#include "task_operations.h"

namespace {

using fenlodar::FileCalls;
using fenlodar::RealFileCalls;

long g_end_at = 0;
long g_calls = 0;

void Tick() {
  if (++g_calls == g_end_at) TerminateProcess(GetCurrentProcess(), 99);
}

const FileCalls& Real() { return RealFileCalls(); }

// One counting stand-in for each entry of the table.
HANDLE WINAPI CreateFileCounted(LPCSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d,
                                DWORD e, DWORD f, HANDLE g) {
  Tick();
  return Real().CreateFileA(a, b, c, d, e, f, g);
}
BOOL WINAPI ReadFileCounted(HANDLE a, LPVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e) {
  Tick();
  return Real().ReadFile(a, b, c, d, e);
}
BOOL WINAPI WriteFileCounted(HANDLE a, LPCVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e) {
  Tick();
  return Real().WriteFile(a, b, c, d, e);
}
BOOL WINAPI FlushCounted(HANDLE a) {
  Tick();
  return Real().FlushFileBuffers(a);
}
BOOL WINAPI CloseCounted(HANDLE a) {
  Tick();
  return Real().CloseHandle(a);
}
BOOL WINAPI SizeCounted(HANDLE a, PLARGE_INTEGER b) {
  Tick();
  return Real().GetFileSizeEx(a, b);
}
DWORD WINAPI AttributesCounted(LPCSTR a) {
  Tick();
  return Real().GetFileAttributesA(a);
}
BOOL WINAPI AttributesExCounted(LPCSTR a, GET_FILEEX_INFO_LEVELS b, LPVOID c) {
  Tick();
  return Real().GetFileAttributesExA(a, b, c);
}
BOOL WINAPI SetAttributesCounted(LPCSTR a, DWORD b) {
  Tick();
  return Real().SetFileAttributesA(a, b);
}
BOOL WINAPI MoveCounted(LPCSTR a, LPCSTR b, DWORD c) {
  Tick();
  return Real().MoveFileExA(a, b, c);
}
BOOL WINAPI ReplaceCounted(LPCSTR a, LPCSTR b, LPCSTR c, DWORD d, LPVOID e, LPVOID f) {
  Tick();
  return Real().ReplaceFileA(a, b, c, d, e, f);
}
BOOL WINAPI DeleteCounted(LPCSTR a) {
  Tick();
  return Real().DeleteFileA(a);
}
HANDLE WINAPI FindFirstCounted(LPCSTR a, LPWIN32_FIND_DATAA b) {
  Tick();
  return Real().FindFirstFileA(a, b);
}
BOOL WINAPI FindNextCounted(HANDLE a, LPWIN32_FIND_DATAA b) {
  Tick();
  return Real().FindNextFileA(a, b);
}
BOOL WINAPI FindCloseCounted(HANDLE a) {
  Tick();
  return Real().FindClose(a);
}
DWORD WINAPI FullPathCounted(LPCSTR a, DWORD b, LPSTR c, LPSTR* d) {
  Tick();
  return Real().GetFullPathNameA(a, b, c, d);
}
BOOL WINAPI FileInformationCounted(HANDLE a, LPBY_HANDLE_FILE_INFORMATION b) {
  Tick();
  return Real().GetFileInformationByHandle(a, b);
}
void AllocateCounted(std::string& bytes, std::size_t size) {
  Tick();
  Real().Allocate(bytes, size);
}

void CountEveryCall() {
  FileCalls& calls = fenlodar::PlatformFileCalls();
  calls = FileCalls{CreateFileCounted, ReadFileCounted,        WriteFileCounted,
                    FlushCounted,      CloseCounted,           SizeCounted,
                    AttributesCounted, AttributesExCounted,    SetAttributesCounted,
                    MoveCounted,       ReplaceCounted,         DeleteCounted,
                    FindFirstCounted,  FindNextCounted,        FindCloseCounted,
                    FullPathCounted,   FileInformationCounted, AllocateCounted};
}

class StandardOutput : public fenlodar::batch::Output {
 public:
  explicit StandardOutput(std::FILE* file) : file_(file) {}
  void Write(const std::string& bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
  }

 private:
  std::FILE* file_;
};

}  // namespace

int main() {
  const char* end_at = std::getenv("FENLODAR_END_AT_CALL");
  g_end_at = end_at != nullptr ? std::atol(end_at) : 0;
  CountEveryCall();
  std::vector<std::string> args = fenlodar::batch::SplitCommandLine(GetCommandLineA());
  if (!args.empty()) args.erase(args.begin());
  StandardOutput out(stdout);
  StandardOutput err(stderr);
  int status = 0;
  if (args.size() == 4 && args[0] == "modify")
    fenlodar::RewriteTaskFile(args[1], args[2], args[3], fenlodar::Mode::kApply);
  else
    status = fenlodar::batch::RunBatch(args, "test", out, err);
  std::fflush(stdout);
  std::fprintf(stderr, "file calls: %ld\n", g_calls);
  return status;
}
