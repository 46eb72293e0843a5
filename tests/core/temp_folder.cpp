#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fenlodar::testing {

namespace {

int ProcessId() {
#ifdef _WIN32
  return static_cast<int>(GetCurrentProcessId());
#else
  return static_cast<int>(getpid());
#endif
}

#ifdef _WIN32
bool IsFolderLink(const std::string& path) {
  const DWORD both = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & both) == both;
}

// Wine's own calls for links report success and make nothing, and cannot
// remove a Unix link to a folder; its Unix side can, through a Unix
// program that Wine starts like any other. Empty outside Wine.
std::string UnixPathOf(const std::string& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Through the generic function type, which converts to any other.
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) return std::string();
  wchar_t wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) == 0)
    return std::string();
  char* const unix_path = to_unix(wide);
  if (unix_path == nullptr) return std::string();
  std::string result = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// Starts a Unix program under Wine and waits until `done` holds. Wine
// starts such a program on its own, with no handle to wait on, so the
// program's effect is what is waited for: false when it has not shown
// within a deadline far beyond any start on a busy machine.
bool RunUnixProgram(std::string command_line, bool (*done)(const std::string&),
                    const std::string& path) {
  // Its output goes nowhere: never into the pipe of whoever runs the tests.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE nowhere =
      CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr,
                                      TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(nowhere);
  if (!started) return false;
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  for (int waited = 0; waited < 30000; waited += 10) {
    if (done(path)) return true;
    Sleep(10);
  }
  return done(path);
}

bool IsGone(const std::string& path) {
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}
#endif

}  // namespace

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path candidate =
        base / ("fenlodar-test-" + std::to_string(ProcessId()) + "-" +
                std::to_string(counter++));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      break;
    }
  }
}

TempFolder::~TempFolder() {
  for (const std::string& link : links_) {
#ifdef _WIN32
    const std::string unix_link = UnixPathOf(link);
    if (!RemoveDirectoryA(link.c_str()) && !unix_link.empty())
      RunUnixProgram("Z:\\bin\\rm -f \"" + unix_link + "\"", IsGone, link);
#else
    unlink(link.c_str());
#endif
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Put(const std::string& name, const std::string& bytes) const {
  const std::string full = PathOf(name);
  // The ANSI path as it is; no conversion through a wide path.
#ifdef _WIN32
  HANDLE file = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << full;
  DWORD written = 0;
  if (!bytes.empty()) {
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                          nullptr));
  }
  CloseHandle(file);
#else
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << full;
#endif
  return full;
}

std::string TempFolder::MakeFolder(const std::string& name) const {
  const std::string full = PathOf(name);
#ifdef _WIN32
  EXPECT_TRUE(CreateDirectoryA(full.c_str(), nullptr)) << full;
#else
  EXPECT_TRUE(std::filesystem::create_directory(full)) << full;
#endif
  return full;
}

std::string TempFolder::LinkFolder(const std::string& name, const std::string& target) {
  const std::string link = PathOf(name);
  links_.push_back(link);
#ifdef _WIN32
  CreateSymbolicLinkA(
      link.c_str(), target.c_str(),
      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (!IsFolderLink(link)) {
    const std::string unix_target = UnixPathOf(target);
    const std::string unix_folder = UnixPathOf(path_);
    if (!unix_target.empty() && !unix_folder.empty())
      RunUnixProgram(
          "Z:\\bin\\ln -s \"" + unix_target + "\" \"" + unix_folder + "/" + name + "\"",
          IsFolderLink, link);
  }
  EXPECT_TRUE(IsFolderLink(link)) << "no link to a folder at " << link;
#else
  EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
#endif
  return link;
}

std::vector<std::string> TempFolder::Entries() const { return EntriesOf(path_); }

std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
#else
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
#endif
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fenlodar::testing
