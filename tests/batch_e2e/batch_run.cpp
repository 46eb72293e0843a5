/*
 * Starts the batch exe as a child process and collects what it writes. The command line is
 * BatchExePath plus each argument run through QuotedArgument. Standard output and error go to
 * pipes whose write ends only the child keeps, and standard input is NUL. Run polls until the
 * process exits, its output reaches a line count, or a deadline passes; in the last two cases it
 * kills the process.
 */
#include "batch_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "test_time.h"

namespace fenlodar::batch_e2e {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Reads what the pipe holds now without blocking: a pipe whose writer
// lives on (a console helper of Wine's) must not hold the test.
void Drain(HANDLE pipe, std::string* into) {
  for (;;) {
    DWORD available = 0;
    // Peeking first means ReadFile is only asked for bytes already there, so it never blocks. A
    // failed peek, as after the writer closes, also ends the drain.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0)
      return;
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof(buffer)), &got,
                  nullptr) ||
        got == 0)
      return;
    into->append(buffer, got);
  }
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe InheritedWriteEnd() {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 1 << 16)) return {};
  // Only the write end is inherited; the read end stays with this process. On failure both handles
  // stay null, which Run checks before starting.
  SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

}  // namespace

std::string BatchExePath() {
  const char* other = std::getenv("FENLODAR_BATCH_TOOL");
  // An empty FENLODAR_BATCH_TOOL counts as unset. Example: "/build/bin/x.exe" becomes
  // "Z:\build\bin\x.exe".
  std::string path = std::string("Z:") +
                     (other != nullptr && *other != '\0' ? other : FENLODAR_BATCH_EXE);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string QuotedArgument(const std::string& arg) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    const char c = arg[i];
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote, the closing one included.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
    // The trail byte is copied as is, so a trail byte of 0x5C never enters the backslash count.
    if (IsGbkLeadByte(static_cast<unsigned char>(c)) && i + 1 < arg.size())
      quoted += arg[++i];
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

namespace {

// Runs the exe; kills it when its output holds `kill_after_lines` lines
// (never when 0) or at the deadline.
BatchRun Run(const std::vector<std::string>& args, const std::string& folder,
             std::size_t kill_after_lines) {
  BatchRun run;
  std::string command_line = QuotedArgument(BatchExePath());
  for (const std::string& arg : args) command_line += " " + QuotedArgument(arg);

  Pipe out = InheritedWriteEnd();
  Pipe err = InheritedWriteEnd();
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out.write;
  startup.hStdError = err.write;
  PROCESS_INFORMATION process{};
  const BOOL started =
      out.read != nullptr && err.read != nullptr &&
      CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process);
  // The parent's copies of the child's ends are closed, so the pipes break once the child exits.
  for (HANDLE handle : {out.write, err.write, input})
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (started) {
    const auto deadline =
        steady_clock::now() + fenlodar::testing::Scaled(milliseconds(30000));
    for (;;) {
      // Draining before each 5 ms wait keeps the 64 KiB pipe buffers from filling and stalling the
      // child.
      Drain(out.read, &run.out);
      Drain(err.read, &run.err);
      if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) {
        run.finished = true;
        break;
      }
      if (kill_after_lines > 0 &&
          static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')) >=
              kill_after_lines) {
        // Exit code 99 marks a kill. The wait lets the process end, so the final drain sees all it
        // wrote.
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
        break;
      }
      if (steady_clock::now() > deadline) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
        break;
      }
    }
    // What the process wrote before it ended is in the pipes by now.
    Drain(out.read, &run.out);
    Drain(err.read, &run.err);
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    // Here finished stays false and exit_code stays 0, so ASSERT_FINISHED fails and shows this
    // message.
    run.err = "could not start " + command_line + " (error " +
              std::to_string(GetLastError()) + ")";
  }
  for (HANDLE handle : {out.read, err.read})
    if (handle != nullptr) CloseHandle(handle);
  return run;
}

}  // namespace

BatchRun RunBatch(const std::vector<std::string>& args, const std::string& folder) {
  // A count of 0 turns off the line-count kill; only the deadline can end this run early.
  return Run(args, folder, 0);
}

BatchRun RunBatchKilledAfterLines(const std::vector<std::string>& args,
                                  const std::string& folder, std::size_t lines) {
  return Run(args, folder, lines);
}

}  // namespace fenlodar::batch_e2e
