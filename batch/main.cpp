// fenlodar-batch.exe: the console program. It reads its own command line
// as ANSI bytes and writes bytes to the standard handles; everything else
// is RunBatch's.
#include <windows.h>

#include <atomic>
#include <string>

#include "batch_run.h"
#include "command_line.h"
#include "fenlodar_version.h"
#include "handle_output.h"
#include "winhttp_transport.h"

// The C runtime must not expand wildcards itself: the program does, by
// its own rules. The name is the runtime's; it cannot be another.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
int _dowildcard = 0;

namespace {

// A global because the console's control handler, which runs on a thread
// of its own, has no other way to reach the network run's transport.
std::atomic<fenlodar::net::WinHttpTransport*> g_transport{nullptr};

// Ctrl+C and Ctrl+Break end a network run: the transport stops waiting,
// and the run ends with what it has.
BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  if (fenlodar::net::WinHttpTransport* transport = g_transport.load())
    transport->Interrupt();
  return TRUE;
}

// The transport of a network run, made when the run needs it; Ctrl+C is
// the run's to handle from then on (before, it ends the program as usual).
// It is never destroyed: requests left hanging at the end must not hold
// the exit.
fenlodar::net::Transport* NetworkTransport() {
  auto* transport = new fenlodar::net::WinHttpTransport(std::string("fenlodar-batch/") +
                                                        FENLODAR_VERSION_TEXT);
  g_transport = transport;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  return transport;
}

}  // namespace

int main() {
  std::vector<std::string> args = fenlodar::batch::SplitCommandLine(GetCommandLineA());
  if (!args.empty()) args.erase(args.begin());
  fenlodar::batch::Network network;
  network.transport = NetworkTransport;
  DWORD mode = 0;
  network.progress = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  int status;
  {
    fenlodar::batch::HandleOutput out(GetStdHandle(STD_OUTPUT_HANDLE));
    fenlodar::batch::HandleOutput err(GetStdHandle(STD_ERROR_HANDLE));
    status = fenlodar::batch::RunBatch(args, FENLODAR_VERSION_TEXT, out, err, network);
  }
  // Without waiting for the network's threads, some of which may be stuck
  // in a call that nothing can cancel.
  ExitProcess(static_cast<UINT>(status));
}
