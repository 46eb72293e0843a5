// A file's bytes as the tests see them from outside the tool: opened with
// every share mode, so that reading never stands in the tool's way.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace fenlodar::testing {

// The file's bytes, or nothing when there is no file.
inline std::optional<std::string> BytesOf(const std::string& path) {
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  if (!bytes.empty())
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

}  // namespace fenlodar::testing
