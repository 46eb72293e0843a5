// Fixtures of the batch program's tests: task files built byte by byte,
// GBK texts written readably, folders on disk and their state before and
// after a run.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_folder.h"

namespace fenlodar::batch_e2e {

// The GBK bytes of a UTF-8 text (the test sources are UTF-8).
std::string Gbk(const std::string& utf8);

// A task file whose download address is `address` and whose referring
// page is `referrer` (no such field when empty). Each field is a fixed
// length number, its bytes and three zero bytes, so a rewrite of the
// address leaves exactly TaskBytes(new address, referrer).
std::string TaskBytes(const std::string& address, const std::string& referrer);

// `bytes` followed by zero bytes up to `total`.
std::string PaddedTo(std::string bytes, std::size_t total);

using fenlodar::testing::BytesOf;

// What a folder tree holds: every file's bytes and last write time, every
// folder, by path relative to the root.
struct Entry {
  bool folder = false;
  std::string bytes;
  ULONGLONG written = 0;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;
Snapshot SnapshotOf(const std::string& root);
// The names whose entries differ, one a line; empty when none does.
std::string Differences(const Snapshot& before, const Snapshot& after);

// A fresh folder, its full path as the program shows it, and files in it
// dated long ago, so that any write shows in their times.
class BatchFolder {
 public:
  BatchFolder();
  // The full path of `relative` ("sub\\a.td.cfg").
  std::string Path(const std::string& relative) const;
  const std::string& root() const { return root_; }
  std::string Put(const std::string& relative, const std::string& bytes) const;
  std::string MakeFolder(const std::string& relative) const;

 private:
  fenlodar::testing::TempFolder folder_;
  std::string root_;
};

// Another program holding a file open with the given access and sharing.
class HeldOpen {
 public:
  HeldOpen(const std::string& path, DWORD access, DWORD share);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace fenlodar::batch_e2e
