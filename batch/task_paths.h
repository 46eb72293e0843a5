// Finding the task files that the paths on a command line name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fenlodar::batch {

struct FoundFile {
  std::string path;  // full path
  // From the directory entry of a folder listing, or kSizeUnknown for a
  // file named directly.
  std::int64_t size;
};

// Whether a name found in a folder is a task file's: it holds ".td.cfg"
// and does not end in ".bak", so a backup is never taken for a task file.
bool IsTaskFileName(const std::string& name);

// The files that `paths` name, in byte order of their full paths, each
// once. A file named directly is taken whatever its name; a folder gives
// its task files (with `recursive`, those of every subfolder too, without
// following links or junctions); a last component with "*" or "?" selects
// among the task files of its folder (with `recursive`, of every subfolder
// as well). False, with `problem` saying which path (GBK), when a path
// names nothing or a wildcard matches nothing.
// Folders that could not be listed whole are added to `unlisted`: the
// files found are handled all the same, and the run must say what it missed.
bool FindTaskFiles(const std::vector<std::string>& paths, bool recursive,
                   std::vector<FoundFile>& found, std::vector<std::string>& unlisted,
                   std::string& problem);

}  // namespace fenlodar::batch
