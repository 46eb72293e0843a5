// The built exe's image header: made for the processor of this build, a
// window or console program as it is meant to be, and marked to run on
// Windows 7 (6.1), the oldest system it is for; Windows refuses an exe that
// asks for a newer one.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tested_exe.h"
#include "tool_driver.h"

namespace fenlodar::testing {
namespace {

using fenlodar::e2e::WindowsPathOfUnixPath;

// Only the header fields the test checks; each stays 0 until FactsOf reaches the header that holds
// it.
struct ImageFacts {
  WORD machine = 0;
  WORD subsystem = 0;
  WORD os_major = 0, os_minor = 0;
  WORD subsystem_major = 0, subsystem_minor = 0;
};

// Copies sizeof(Header) bytes found at offset `at`. It compares against the bytes left after `at`
// instead of adding `at + sizeof(Header)`, so a huge offset taken from the file cannot wrap
// around. With 100 bytes and `at` 96, a 4-byte DWORD fits but an 8-byte header does not.
template <typename Header>
bool Read(const std::string& bytes, std::size_t at, Header* header) {
  if (at > bytes.size() || bytes.size() - at < sizeof(Header)) return false;
  std::memcpy(header, bytes.data() + at, sizeof(Header));
  return true;
}

// A template because the 32-bit and 64-bit optional headers name these fields alike but place them
// differently.
template <typename Optional>
void Take(const Optional& optional, ImageFacts* facts) {
  facts->subsystem = optional.Subsystem;
  facts->os_major = optional.MajorOperatingSystemVersion;
  facts->os_minor = optional.MinorOperatingSystemVersion;
  facts->subsystem_major = optional.MajorSubsystemVersion;
  facts->subsystem_minor = optional.MinorSubsystemVersion;
}

// False when the bytes are no PE image.
bool FactsOf(const std::string& bytes, ImageFacts* facts) {
  IMAGE_DOS_HEADER dos;
  if (!Read(bytes, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
  // e_lfanew is a signed LONG, so a negative value becomes a huge size_t, and the Read below
  // rejects it.
  const std::size_t nt = static_cast<std::size_t>(dos.e_lfanew);
  DWORD signature = 0;
  IMAGE_FILE_HEADER file;
  if (!Read(bytes, nt, &signature) || signature != IMAGE_NT_SIGNATURE) return false;
  if (!Read(bytes, nt + sizeof(signature), &file)) return false;
  facts->machine = file.Machine;
  const std::size_t optional_at = nt + sizeof(signature) + sizeof(file);
  WORD magic = 0;
  // The first WORD of the optional header tells which of the two layouts follows. It is read alone
  // before the whole header is read.
  if (!Read(bytes, optional_at, &magic)) return false;
  if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    IMAGE_OPTIONAL_HEADER32 optional;
    if (!Read(bytes, optional_at, &optional)) return false;
    Take(optional, facts);
    return true;
  }
  if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    IMAGE_OPTIONAL_HEADER64 optional;
    if (!Read(bytes, optional_at, &optional)) return false;
    Take(optional, facts);
    return true;
  }
  // Any other magic is an optional header this test cannot read, so the file is treated as no PE
  // image.
  return false;
}

TEST(ExeImageTest, BuiltForThisProcessorAndItsSubsystemForWindows7On) {
  std::ifstream file(WindowsPathOfUnixPath(FENLODAR_EXE), std::ios::binary);
  ASSERT_TRUE(file) << "cannot read " << FENLODAR_EXE;
  // The whole file, byte for byte, read through the Wine form of the path.
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  ImageFacts facts;
  ASSERT_TRUE(FactsOf(bytes, &facts)) << FENLODAR_EXE << " is no PE image";
#ifdef _WIN64
  EXPECT_EQ(facts.machine, IMAGE_FILE_MACHINE_AMD64);
#else
  EXPECT_EQ(facts.machine, IMAGE_FILE_MACHINE_I386);
#endif
  EXPECT_EQ(facts.subsystem, kTestedExe.subsystem);
  // Checks a version pair against 6.1. For example, 5.1 and 6.0 pass, while 6.2 and 10.0 fail
  // because 2 > 1 and 10 > 6.
  const auto at_most_windows_7 = [](WORD major, WORD minor) {
    return major < 6 || (major == 6 && minor <= 1);
  };
  // The subsystem version and the operating system version are separate header fields, so each is
  // checked on its own.
  EXPECT_TRUE(at_most_windows_7(facts.subsystem_major, facts.subsystem_minor))
      << "subsystem version " << facts.subsystem_major << "." << facts.subsystem_minor;
  EXPECT_TRUE(at_most_windows_7(facts.os_major, facts.os_minor))
      << "operating system version " << facts.os_major << "." << facts.os_minor;
}

}  // namespace
}  // namespace fenlodar::testing
