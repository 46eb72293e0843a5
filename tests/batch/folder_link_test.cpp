// A recursive search goes into subfolders but never through a symbolic
// link or a junction to a folder: the files behind one are not reached.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "batch_run.h"
#include "file_io_calls.h"
#include "temp_folder.h"

namespace fenlodar::batch {
namespace {

class TextOutput : public Output {
 public:
  void Write(const std::string& bytes) override { text += bytes; }
  std::string text;
};

const std::string kTask("\x1ahttp://a.example.com/f\0\0\0", 26);

// Wine makes no junction; the listing reports the folder named "junction"
// as Windows lists one.
void MarkJunction(WIN32_FIND_DATAA* found) {
  if (std::strcmp(found->cFileName, "junction") != 0) return;
  found->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  found->dwReserved0 = IO_REPARSE_TAG_MOUNT_POINT;
}
HANDLE WINAPI FindFirstWithJunction(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
  const HANDLE listing = RealFileCalls().FindFirstFileA(pattern, found);
  if (listing != INVALID_HANDLE_VALUE) MarkJunction(found);
  return listing;
}
BOOL WINAPI FindNextWithJunction(HANDLE listing, LPWIN32_FIND_DATAA found) {
  const BOOL more = RealFileCalls().FindNextFileA(listing, found);
  if (more) MarkJunction(found);
  return more;
}

TEST(RecursiveSearch, DoesNotGoThroughLinksToFolders) {
  fenlodar::testing::TempFolder elsewhere, root;
  elsewhere.Put("behind.td.cfg", kTask);
  root.Put("top.td.cfg", kTask);
  root.MakeFolder("sub");
  root.Put("sub\\deep.td.cfg", kTask);
  // A real link, as Wine lists a Unix symbolic link to a folder
  // (folder and reparse point).
  root.LinkFolder("link", elsewhere.path());
  // A real folder that the listing reports as a junction.
  root.MakeFolder("junction");
  root.Put("junction\\inside.td.cfg", kTask);

  PlatformFileCalls().FindFirstFileA = FindFirstWithJunction;
  PlatformFileCalls().FindNextFileA = FindNextWithJunction;
  TextOutput out, err;
  const int status = RunBatch({"list", "--tsv", "-r", root.path()}, "test", out, err);
  PlatformFileCalls() = RealFileCalls();

  EXPECT_EQ(status, kExitAllHandled) << err.text;
  EXPECT_NE(out.text.find("top.td.cfg"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("deep.td.cfg"), std::string::npos) << "subfolders are searched";
  EXPECT_EQ(out.text.find("behind.td.cfg"), std::string::npos) << "through the link";
  EXPECT_EQ(out.text.find("inside.td.cfg"), std::string::npos) << "through the junction";
}

}  // namespace
}  // namespace fenlodar::batch
