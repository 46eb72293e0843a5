// fenlodar-batch.exe: the console program. It reads its own command line
// as ANSI bytes and writes bytes to the standard handles; everything else
// is RunBatch's.
#include <windows.h>

#include <atomic>
#include <string>

#include "batch_run.h"
#include "command_line.h"
#include "fenlodar_version.h"
#include "winhttp_transport.h"

// The C runtime must not expand wildcards itself: the program does, by
// its own rules. The name is the runtime's; it cannot be another.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
int _dowildcard = 0;

namespace {

// Writes to a standard handle: at once on a console, so lines show as they
// come, else gathered, so that a run over many files into a file or a pipe
// makes few writes.
class HandleOutput : public fenlodar::batch::Output {
 public:
  explicit HandleOutput(DWORD which)
      : handle_(GetStdHandle(which)), console_(GetFileType(handle_) == FILE_TYPE_CHAR) {}
  ~HandleOutput() override { Send(); }
  void Write(const std::string& bytes) override {
    pending_ += bytes;
    if (console_ || pending_.size() >= 16384) Send();
  }
  void Flush() override { Send(); }

 private:
  void Send() {
    std::size_t done = 0;
    while (done < pending_.size() && handle_ != INVALID_HANDLE_VALUE &&
           handle_ != nullptr) {
      DWORD written = 0;
      if (!WriteFile(handle_, pending_.data() + done,
                     static_cast<DWORD>(pending_.size() - done), &written, nullptr) ||
          written == 0)
        break;
      done += written;
    }
    pending_.clear();
  }

  HANDLE handle_;
  bool console_;
  std::string pending_;
};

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
    HandleOutput out(STD_OUTPUT_HANDLE);
    HandleOutput err(STD_ERROR_HANDLE);
    status = fenlodar::batch::RunBatch(args, FENLODAR_VERSION_TEXT, out, err, network);
  }
  // Without waiting for the network's threads, some of which may be stuck
  // in a call that nothing can cancel.
  ExitProcess(static_cast<UINT>(status));
}
