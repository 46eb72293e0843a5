// What reading a folder of task files costs at the least, for
// scripts/batch_figures.sh to hold `fenlodar-batch list` against: find each
// file of the folder, open it, read it whole, close it. Nothing is kept.
//   plain_reader <folder>      prints the number of files and bytes read
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plain_reader <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 1;
  std::vector<char> buffer;
  unsigned long long files = 0, bytes = 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string path = folder + "\\" + found.cFileName;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    buffer.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!buffer.empty())
      ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr);
    CloseHandle(file);
    ++files;
    bytes += read;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::printf("%llu files, %llu bytes\n", files, bytes);
  return 0;
}
