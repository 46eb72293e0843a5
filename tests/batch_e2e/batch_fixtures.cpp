/*
 * Builds the inputs of the batch tests and records their effects. TaskBytes and PaddedTo assemble
 * task file bytes, and Gbk converts UTF-8 through UTF-16 for expected output. BatchFolder writes
 * files into a temporary folder with an old write time. SnapshotOf walks a tree into a map keyed
 * by relative path, which Differences compares before and after a run.
 */
#include "batch_fixtures.h"

#include <gtest/gtest.h>

#include "task_file_builder.h"

namespace fenlodar::batch_e2e {

namespace {

using fenlodar::testing::kGbkDownloadName;
using fenlodar::testing::TaskFileBuilder;

// 2020-01-01, in 100 ns steps since 1601: no run writes a file that old.
constexpr ULONGLONG kLongAgo = 132223104000000000ull;

// Joins the two 32-bit halves into one 64-bit count, the high half shifted up by 32.
ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Recurses depth first. A folder's own entry is stored after its contents, with empty bytes and a
// zero time, so only its presence and kind are ever compared. Keys use backslashes, e.g.
// "sub\\a.td.cfg". A folder that cannot be listed adds nothing.
void Walk(const std::string& root, const std::string& relative, Snapshot* into) {
  const std::string folder = relative.empty() ? root : root + "\\" + relative;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = relative.empty() ? name : relative + "\\" + name;
    Entry entry;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      entry.folder = true;
      Walk(root, path, into);
    } else {
      // A file BytesOf cannot read, such as one held open without sharing, is kept with this
      // marker instead of being dropped.
      entry.bytes = BytesOf(root + "\\" + path).value_or("(unreadable)");
      entry.written = Ticks(found.ftLastWriteTime);
    }
    (*into)[path] = entry;
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

std::string Gbk(const std::string& utf8) {
  // If the text is not valid UTF-8 this count is 0, and the result is an empty string.
  const int wide_size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                            static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                      wide_size);
  const int size =
      WideCharToMultiByte(936, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string gbk(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(936, 0, wide.data(), wide_size, gbk.data(), size, nullptr, nullptr);
  return gbk;
}

std::string TaskBytes(const std::string& address, const std::string& referrer) {
  TaskFileBuilder file;
  file.Header().Field(kGbkDownloadName);
  file.Number(0x80).Raw(address).Zeros(3);
  if (!referrer.empty()) file.Number(0x80).Raw(referrer).Zeros(3);
  // Not Field(): its padding would follow the address's length.
  const std::string cookie = "Cookie: sid=8f3a; lang=zh-CN";
  // The number is the text's length plus one; here 28 + 1 = 29.
  file.Number(static_cast<std::uint32_t>(cookie.size() + 1)).Raw(cookie).Zeros(3);
  return file.Number(73400320).BlockMap(70, 50).bytes();
}

std::string PaddedTo(std::string bytes, std::size_t total) {
  if (bytes.size() < total) bytes.append(total - bytes.size(), '\0');
  return bytes;
}

Snapshot SnapshotOf(const std::string& root) {
  Snapshot snapshot;
  Walk(root, "", &snapshot);
  return snapshot;
}

std::string Differences(const Snapshot& before, const Snapshot& after) {
  std::string found;
  // Checks run in this order, so a file both rewritten and redated reports only "other bytes". A
  // changed time, or a file replaced by a folder of the same name, reports "other time". Output
  // follows the map's path order.
  for (const auto& [name, entry] : before) {
    const auto now = after.find(name);
    if (now == after.end())
      found += name + ": gone\n";
    else if (now->second.bytes != entry.bytes)
      found += name + ": other bytes\n";
    else if (!(now->second == entry))
      found += name + ": other time\n";
  }
  for (const auto& [name, entry] : after)
    if (!before.count(name)) found += name + ": new\n";
  return found;
}

BatchFolder::BatchFolder() {
  char full[MAX_PATH];
  const DWORD size = GetFullPathNameA(folder_.path().c_str(), MAX_PATH, full, nullptr);
  // GetFullPathNameA returns 0 on failure and the needed size when MAX_PATH is too small; either
  // way the temporary folder's own path is kept.
  root_ = size > 0 && size < MAX_PATH ? std::string(full, size) : folder_.path();
}

std::string BatchFolder::Path(const std::string& relative) const {
  return root_ + "\\" + relative;
}

std::string BatchFolder::Put(const std::string& relative,
                             const std::string& bytes) const {
  const std::string path = Path(relative);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  if (!bytes.empty()) {
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                          nullptr));
  }
  // The time is set after the write, so the file is dated kLongAgo and any later write by the
  // program under test shows as a newer time.
  FILETIME long_ago{static_cast<DWORD>(kLongAgo), static_cast<DWORD>(kLongAgo >> 32)};
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &long_ago)) << path;
  CloseHandle(file);
  return path;
}

std::string BatchFolder::MakeFolder(const std::string& relative) const {
  const std::string path = Path(relative);
  // This fails if the path exists or its parent does not. The failure is recorded by EXPECT_TRUE,
  // and the path is still returned.
  EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
  return path;
}

// With OPEN_EXISTING, a missing file leaves the handle invalid and held() false, and the
// destructor then closes nothing.
HeldOpen::HeldOpen(const std::string& path, DWORD access, DWORD share)
    : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldOpen::~HeldOpen() {
  if (held()) CloseHandle(handle_);
}

}  // namespace fenlodar::batch_e2e
