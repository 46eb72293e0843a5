// Whole-file reads and writes with the sharing rules the tool relies on
// while another program (the download manager) may hold a task file open.
// Paths are texts in the ANSI code page. Nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fenlodar {

// What a read of a whole file brought.
struct FileRead {
  // The bytes that arrived (all of them when `complete`).
  std::string bytes;
  // The file was found and opened for reading: false when the path is
  // empty, names no file or a folder, or another program holds the file
  // open for writing.
  bool opened = false;
  // Every byte the file held at the open arrived. False when it was not
  // opened, its size could not be learnt or exceeded `max_size`, the
  // memory for it could not be had, or a read failed or stopped early.
  bool complete = false;
};

// Reads the whole file at `path`, refusing (incomplete, no bytes) a file
// larger than `max_size` bytes at the open. Writes must only ever be made
// from a complete read.
FileRead ReadWholeFileChecked(const std::string& path, std::int64_t max_size = INT64_MAX);

// The file's bytes, or the empty byte string when the path is empty, names
// no file or a folder, the file is held open for writing by another
// program, is empty, or cannot be read. Bytes that arrived before a failed
// read are kept, which is right for showing a file, never for writing one.
std::string ReadWholeFile(const std::string& path);

// Puts `bytes` under `path`. True only when every byte is on disk under the
// target's name. An empty path, a folder, a read-only target and a target
// that another program holds open are refused with nothing touched.
//
// The write is atomic wherever a temporary file can be made on the
// target's volume: written to the temporary file, flushed, then moved over
// the target; on false the target keeps its old bytes (or stays absent)
// and no temporary file is left behind. The temporary file is made beside
// the target when its name fits there (its path at most 259 bytes, the
// longest the ANSI calls take); else in the nearest folder above where it
// fits, that takes a new file and lies on the target's volume, since a
// move between two folders of one volume is a rename. The one exception
// is a replace that the platform reports as having removed the target
// already: the temporary file, then the only copy of the bytes, is moved
// into the target's place, and is never deleted.
//
// Where no folder of the path can take the temporary file (the nearest
// one with room lies on another volume, behind a junction or a mount
// point, or none takes a new file), the bytes are written in place: a
// plain create-and-write. Its failure can leave the target part-written,
// so it is sound only while another copy of the old bytes exists, which
// the callers make sure of: the rewrite writes the task file only after
// its backup holds the old bytes, the backup is written while the task
// file still holds them (an earlier backup kept in memory and put back if
// that write fails), and Restore writes from a backup that it leaves as it
// is, so a second press can finish the job.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// Whether WriteWholeFile would write `path` atomically (through a temporary
// file beside it or in a folder above), rather than in place or not at
// all. Near the path limit this asks the platform about the folders.
bool WritesAtomically(const std::string& path);

// The size that the directory entry records, found without opening the
// file; -1 when nothing is found at the path (the empty path included).
std::int64_t FileSizeOf(const std::string& path);

// What a folder listing gives for each entry.
struct FolderEntry {
  std::string name;  // the entry's own name, no folder part
  bool is_folder = false;
  // A symbolic link or junction (a reparse point): never followed.
  bool is_link = false;
  std::int64_t size = 0;  // as the directory entry records it
};

// Calls `visit` for each entry of `folder` but "." and "..", in the order
// the platform gives them. False when the folder could not be listed, or
// not to its end.
bool ForEachFolderEntry(const std::string& folder,
                        const std::function<void(const FolderEntry&)>& visit);

enum class PathKind { kNothing, kFile, kFolder };
PathKind KindOfPath(const std::string& path);

// The full path of `path` as the platform forms it from the working
// directory (no check that anything is there); empty when it cannot, or
// when it would be longer than the file calls take.
std::string FullPathOf(const std::string& path);

// The separator of path components.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace fenlodar
