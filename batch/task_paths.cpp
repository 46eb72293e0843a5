#include "task_paths.h"

#include <algorithm>

#include "address_rewrite.h"
#include "file_io.h"
#include "task_loading.h"
#include "task_operations.h"
#include "text_ops.h"
#include "texts.h"
#include "wildcard.h"

namespace fenlodar::batch {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the folder part of `path`, separator included, walking by
// characters of the double-byte code page so that a trail byte 0x5C
// separates nothing. A drive's colon ends a folder part too ("C:*.cfg").
std::size_t FolderPartLength(const std::string& path) {
  std::size_t folder = 0;
  for (std::size_t i = 0; i < path.size();) {
    if (static_cast<unsigned char>(path[i]) >= 0x80) {
      i += 2;
      continue;
    }
    if (IsSeparator(path[i]) || path[i] == ':') folder = i + 1;
    ++i;
  }
  return std::min(folder, path.size());
}

std::string Child(const std::string& folder, const std::string& name) {
  const bool ends_in_separator =
      !folder.empty() && FolderPartLength(folder) == folder.size();
  return ends_in_separator ? folder + name : folder + kPathSeparator + name;
}

// What a search keeps: the files found and the folders it could not list.
struct Search {
  bool recursive;
  std::vector<FoundFile>& found;
  std::vector<std::string>& unlisted;
};

// Walks `folder` (and, with `recursive`, its subfolders) and keeps the task
// files whose names `pattern` matches (every task file when it is empty).
void Walk(const std::string& folder, const std::string& pattern, Search& search) {
  std::vector<std::string> subfolders;
  const bool whole = ForEachFolderEntry(folder, [&](const FolderEntry& entry) {
    if (entry.is_folder) {
      if (search.recursive && !entry.is_link)
        subfolders.push_back(Child(folder, entry.name));
      return;
    }
    if (!IsTaskFileName(entry.name)) return;
    if (!pattern.empty() && !MatchesWildcard(entry.name, pattern)) return;
    search.found.push_back({Child(folder, entry.name), entry.size});
  });
  if (!whole) search.unlisted.push_back(folder);
  for (const std::string& subfolder : subfolders) Walk(subfolder, pattern, search);
}

// One path of the command line; false when it gives nothing it must give.
bool FindFor(const std::string& path, Search& search, std::string& problem) {
  std::vector<FoundFile>& found = search.found;
  const std::size_t folder_length = FolderPartLength(path);
  const std::string last = path.substr(folder_length);
  if (HasWildcard(last)) {
    const std::string folder =
        FullPathOf(folder_length == 0 ? "." : path.substr(0, folder_length));
    const std::size_t before = found.size();
    if (!folder.empty() && KindOfPath(folder) == PathKind::kFolder)
      Walk(folder, last, search);
    if (found.size() == before) {
      problem = texts::kBatchErrorNoWildcardMatch + path;
      return false;
    }
    return true;
  }
  const std::string full = FullPathOf(path);
  const PathKind kind = full.empty() ? PathKind::kNothing : KindOfPath(full);
  if (kind == PathKind::kNothing) {
    problem = texts::kBatchErrorNothingAt + path;
    return false;
  }
  if (kind == PathKind::kFile)
    found.push_back({full, kSizeUnknown});
  else
    Walk(full, "", search);
  return true;
}

}  // namespace

bool IsTaskFileName(const std::string& name) {
  const std::string backup = BackupSuffix;
  const bool is_backup =
      name.size() >= backup.size() &&
      name.compare(name.size() - backup.size(), backup.size(), backup) == 0;
  return !is_backup && FindText(name, TaskFileMark) != kNotFound;
}

bool FindTaskFiles(const std::vector<std::string>& paths, bool recursive,
                   std::vector<FoundFile>& found, std::vector<std::string>& unlisted,
                   std::string& problem) {
  found.clear();
  Search search{recursive, found, unlisted};
  for (const std::string& path : paths)
    if (!FindFor(path, search, problem)) return false;
  // Byte order: std::string compares its chars as unsigned bytes.
  std::stable_sort(
      found.begin(), found.end(),
      [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const FoundFile& a, const FoundFile& b) {
                            return a.path == b.path;
                          }),
              found.end());
  return true;
}

}  // namespace fenlodar::batch
