// fenlodar-batch.exe: the console program. It reads its own command line
// as ANSI bytes and writes bytes to the standard handles; everything else
// is RunBatch's.
#include <windows.h>

#include <string>

#include "batch_run.h"
#include "command_line.h"
#include "fenlodar_version.h"
#include "handle_output.h"

// The C runtime must not expand wildcards itself: the program does, by
// its own rules. The name is the runtime's; it cannot be another.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
int _dowildcard = 0;

int main() {
  std::vector<std::string> args = fenlodar::batch::SplitCommandLine(GetCommandLineA());
  if (!args.empty()) args.erase(args.begin());
  int status;
  {
    fenlodar::batch::HandleOutput out(GetStdHandle(STD_OUTPUT_HANDLE));
    fenlodar::batch::HandleOutput err(GetStdHandle(STD_ERROR_HANDLE));
    status = fenlodar::batch::RunBatch(args, FENLODAR_VERSION_TEXT, out, err);
  }
  return status;
}
