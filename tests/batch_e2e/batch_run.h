// Starts the built fenlodar-batch.exe as a user's console would: a command
// line of quoted arguments, its output and errors on pipes, a working
// folder of the test's choosing. A run that does not end in time is killed
// and reported as not finished, which every test asserts against.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace fenlodar::batch_e2e {

struct BatchRun {
  bool finished = false;  // false: killed at the deadline
  DWORD exit_code = 0;
  std::string out;  // standard output, raw bytes (GBK)
  std::string err;  // standard error, raw bytes (GBK)
};

// The Windows path of the exe under test: the one built beside the tests,
// or another build named by FENLODAR_BATCH_TOOL (a Unix path).
std::string BatchExePath();

// One argument quoted by the rules the C runtime splits by, reading GBK
// double-byte characters whole: a trail byte 0x5C is no backslash.
std::string QuotedArgument(const std::string& arg);

// Runs the exe with `args` (without the program name) in `folder`.
BatchRun RunBatch(const std::vector<std::string>& args, const std::string& folder);

// The same, killed as soon as its standard output holds `lines` whole
// lines (as a user's Ctrl+Break or a power cut would end it); `finished`
// tells whether it ended by itself first.
BatchRun RunBatchKilledAfterLines(const std::vector<std::string>& args,
                                  const std::string& folder, std::size_t lines);

}  // namespace fenlodar::batch_e2e

// A run killed at its deadline fails the test: a hang is a fault.
#define ASSERT_FINISHED(run) \
  ASSERT_TRUE((run).finished) << "killed at the deadline; stderr: " << (run).err
