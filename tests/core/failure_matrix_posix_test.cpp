// The failure matrix (failure_matrix.h) natively against the real POSIX
// backend, which keeps the Win32 one's promises: its call table, the ways
// POSIX documents for each call to fail, and what a failure means.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <map>
#include <new>
#include <set>

#include "failure_matrix.h"

namespace fenlodar::testing::matrix {
namespace {

constexpr unsigned kAll = Set(Case::kLoad, Case::kRewrite, Case::kFirstRewrite,
                              Case::kRestore, Case::kWriteOver, Case::kWriteNew);
constexpr unsigned kReading =
    Set(Case::kLoad, Case::kRewrite, Case::kFirstRewrite, Case::kRestore);
constexpr unsigned kWriting = kAll & ~Set(Case::kLoad);

// One row per entry of FileCalls, in its order.
constexpr FunctionRow kRows[] = {
    {"open", kAll, Set(Fault::kAccessDenied, Fault::kFileNotFound, Fault::kDiskFull)},
    {"read", kReading,
     Set(Fault::kIoError, Fault::kShort, Fault::kEndOfFile, Fault::kInterrupted)},
    {"write", kWriting,
     Set(Fault::kDiskFull, Fault::kIoError, Fault::kShort, Fault::kInterrupted)},
    {"fsync", kWriting, Set(Fault::kIoError, Fault::kDiskFull)},
    {"close", kAll, Set(Fault::kIoError, Fault::kDiskFull)},
    {"fstat", kReading, Set(Fault::kIoError)},
    {"stat", kAll, Set(Fault::kAccessDenied, Fault::kFileNotFound, Fault::kIoError)},
    {"fchmod", kWriting, Set(Fault::kAccessDenied, Fault::kIoError)},
    {"rename", kWriting,
     Set(Fault::kAccessDenied, Fault::kNotSameDevice, Fault::kDiskFull, Fault::kIoError)},
    // After a failed write, of the temporary file.
    {"unlink", kWriting, Set(Fault::kAccessDenied, Fault::kIoError)},
    {"opendir", Set(Case::kList), Set(Fault::kAccessDenied, Fault::kFileNotFound)},
    {"readdir", Set(Case::kList), Set(Fault::kIoError)},
    {"closedir", Set(Case::kList), Set(Fault::kIoError)},
    {"lstat", Set(Case::kList), Set(Fault::kAccessDenied, Fault::kIoError)},
    {"getcwd", Set(Case::kList), Set(Fault::kAccessDenied)},
    {"Allocate", kReading, Set(Fault::kNoMemory)},
};
// A new entry of the call table needs its row here, or it is never failed.
static_assert(sizeof(FileCalls) == std::size(kRows) * sizeof(void (*)()),
              "every entry of FileCalls needs a row in kRows");
static_assert(EveryRowIsFailed(kRows));

int ErrorOf(Fault f) {
  switch (f) {
    case Fault::kAccessDenied:
      return EACCES;
    case Fault::kFileNotFound:
      return ENOENT;
    case Fault::kDiskFull:
      return ENOSPC;
    case Fault::kNotSameDevice:
      return EXDEV;
    case Fault::kInterrupted:
      return EINTR;
    default:
      return EIO;
  }
}

// What each open descriptor is, for the calls made on it.
std::map<int, Call>& Descriptors() {
  static std::map<int, Call> descriptors;
  return descriptors;
}
std::set<int>& Ended() {  // reads from these give the end
  static std::set<int> ended;
  return ended;
}

const FileCalls& Real() { return RealFileCalls(); }
Fault Now() { return State().fault; }

Call On(const char* function, const std::string& path) {
  Call call;
  call.function = function;
  call.path = path;
  call.role = RoleOf(path);
  return call;
}
bool HitOn(const char* function, int fd) {
  Call call = Descriptors()[fd];
  call.function = function;
  call.opens_to_read = false;
  return Hit(call);
}
int Fail() {
  errno = ErrorOf(Now());
  return -1;
}

int FakeOpen(const char* path, int flags, mode_t mode) {
  Call call = On("open", path);
  call.opens_to_read = (flags & O_ACCMODE) == O_RDONLY;
  call.on_written = (flags & O_ACCMODE) != O_RDONLY;
  // The stat just before an open to create is the write's look at its
  // target; the size check's stat is followed by no such open.
  std::vector<Call>& log = State().log;
  if ((flags & O_CREAT) && !log.empty() && log.back().function == "stat") {
    log.back().examines = true;
    log.back().asks_size = false;
  }
  if (Hit(call)) return Fail();
  const int fd = Real().open(path, flags, mode);
  if (fd >= 0) Descriptors()[fd] = call;
  return fd;
}
ssize_t FakeRead(int fd, void* buffer, std::size_t n) {
  const bool hit = HitOn("read", fd);
  if (Ended().count(fd)) return 0;
  if (!hit) return Real().read(fd, buffer, n);
  if (Now() == Fault::kEndOfFile) Ended().insert(fd);
  if (Now() == Fault::kShort || Now() == Fault::kEndOfFile)
    return Real().read(fd, buffer, n > 1 ? n / 2 : n);
  return Fail();
}
ssize_t FakeWrite(int fd, const void* buffer, std::size_t n) {
  if (!HitOn("write", fd)) return Real().write(fd, buffer, n);
  if (Now() == Fault::kShort) return Real().write(fd, buffer, n > 1 ? n / 2 : n);
  return Fail();
}
int FakeFsync(int fd) { return HitOn("fsync", fd) ? Fail() : Real().fsync(fd); }
int FakeClose(int fd) {
  const bool hit = HitOn("close", fd);
  Descriptors().erase(fd);
  Ended().erase(fd);
  const int closed = Real().close(fd);  // closed all the same, as POSIX does
  return hit ? Fail() : closed;
}
int FakeFstat(int fd, struct stat* info) {
  return HitOn("fstat", fd) ? Fail() : Real().fstat(fd, info);
}
int FakeStat(const char* path, struct stat* info) {
  Call call = On("stat", path);
  call.asks_size = true;  // until an open to create follows
  return Hit(call) ? Fail() : Real().stat(path, info);
}
int FakeFchmod(int fd, mode_t mode) {
  return HitOn("fchmod", fd) ? Fail() : Real().fchmod(fd, mode);
}
int FakeRename(const char* from, const char* to) {
  return Hit(On("rename", to)) ? Fail() : Real().rename(from, to);
}
int FakeUnlink(const char* path) {
  return Hit(On("unlink", path)) ? Fail() : Real().unlink(path);
}
DIR* FakeOpendir(const char* path) {
  if (!Hit(On("opendir", path))) return Real().opendir(path);
  Fail();
  return nullptr;
}
struct dirent* FakeReaddir(DIR* listing) {
  if (!Hit(On("readdir", ""))) return Real().readdir(listing);
  Fail();
  return nullptr;
}
int FakeClosedir(DIR* listing) {
  const int closed = Real().closedir(listing);  // closed all the same
  return Hit(On("closedir", "")) ? Fail() : closed;
}
int FakeLstat(const char* path, struct stat* info) {
  return Hit(On("lstat", path)) ? Fail() : Real().lstat(path, info);
}
char* FakeGetcwd(char* buffer, std::size_t size) {
  if (!Hit(On("getcwd", ""))) return Real().getcwd(buffer, size);
  Fail();
  return nullptr;
}
void FakeAllocate(std::string& bytes, std::size_t size) {
  if (Hit(On("Allocate", ""))) throw std::bad_alloc();
  Real().Allocate(bytes, size);
}

void Install(FileCalls& calls) {
  Descriptors().clear();
  Ended().clear();
  calls = {FakeOpen,     FakeRead,   FakeWrite,  FakeFsync,   FakeClose,   FakeFstat,
           FakeStat,     FakeFchmod, FakeRename, FakeUnlink,  FakeOpendir, FakeReaddir,
           FakeClosedir, FakeLstat,  FakeGetcwd, FakeAllocate};
}

bool Harmless(const Call& call, Fault fault, const Situation& s) {
  const std::string& f = call.function;
  if (f == "read" && fault == Fault::kEndOfFile && OnlyShows(s)) return true;
  // A short or interrupted transfer is followed by another.
  if (f == "read" || f == "write")
    return fault == Fault::kShort || fault == Fault::kInterrupted;
  if (f == "stat" && call.asks_size) return true;  // size unknown: the check passes
  // The write's look at its target finding nothing: the truth, or a
  // rename that replaces the file all the same.
  if (f == "stat") return fault == Fault::kFileNotFound;
  if (f == "close") return !call.on_written;  // a read: nothing to lose
  if (f == "closedir") return true;           // the listing is whole by then
  return false;
}

TEST(FailureMatrix, EveryFailureOfEveryCallKeepsThePromises) {
  const Platform posix = {"POSIX", kRows, std::size(kRows), "unlink", Install, Harmless};
  RecordProperty(
      "size",
      RunMatrix(posix, {Case::kLoad, Case::kRewrite, Case::kFirstRewrite, Case::kRestore,
                        Case::kWriteOver, Case::kWriteNew, Case::kList}));
}

}  // namespace
}  // namespace fenlodar::testing::matrix

#endif
