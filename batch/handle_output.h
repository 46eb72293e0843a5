// The console program's output to a standard handle: at once on a console,
// so lines show as they come, else gathered, so that a run over many files
// into a file or a pipe makes few writes.
#pragma once

#include <windows.h>

#include <string>

#include "batch_run.h"

namespace fenlodar::batch {

class HandleOutput final : public Output {
 public:
  // The write call is the platform's; tests give one of their own.
  using WriteCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  explicit HandleOutput(HANDLE handle, WriteCall write = ::WriteFile);
  ~HandleOutput() override { Flush(); }
  HandleOutput(const HandleOutput&) = delete;
  HandleOutput& operator=(const HandleOutput&) = delete;
  void Write(const std::string& bytes) override;
  // Writes what is gathered. A failed write, or one that writes nothing,
  // drops the rest: there is nowhere else to say it.
  void Flush() override;

 private:
  HANDLE handle_;
  WriteCall write_;
  bool console_;
  std::string pending_;
};

}  // namespace fenlodar::batch
