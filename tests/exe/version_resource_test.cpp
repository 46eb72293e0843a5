// The version resource as Windows reads it back from the built exe: the
// numbers of the project version, and the texts of both blocks, through
// the ANSI calls (as GBK under code page 936) and the wide ones.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tested_exe.h"
#include "tool_driver.h"
#include "wide_text.h"

namespace fenlodar::testing {
namespace {

using fenlodar::e2e::WindowsPathOfUnixPath;

// The Wine form of the built exe's path, used by both the ANSI and the wide queries.
const std::string kExe = WindowsPathOfUnixPath(FENLODAR_EXE);

class VersionResourceTest : public ::testing::Test {
 protected:
  // Asks for the size first and then fills block_ with the whole resource. Every Value and
  // VerQueryValueW call below points into block_, so block_ must not be resized after SetUp.
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(kExe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << kExe << " (error "
                        << GetLastError() << ")";
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(kExe.c_str(), 0, size, block_.data()));
  }

  // The value at `path`, or nothing when the resource has none.
  std::pair<const void*, UINT> Value(const std::string& path) {
    // The pointer it returns points into block_ and is only valid while block_ is left unchanged.
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block_.data(), path.c_str(), &value, &length))
      return {nullptr, 0};
    return {value, length};
  }

  std::vector<char> block_;
};

TEST_F(VersionResourceTest, NumbersAreTheProjectVersion) {
  unsigned major = 0, minor = 0, patch = 0, tweak = 0;
  // At least three numbers must parse, so "1.4.2" is accepted with tweak left at 0. It then
  // expects MS 0x00010004 and LS 0x00020000.
  ASSERT_GE(std::sscanf(FENLODAR_VERSION, "%u.%u.%u.%u", &major, &minor, &patch, &tweak),
            3)
      << FENLODAR_VERSION;
  const auto [value, length] = Value("\\");
  ASSERT_NE(value, nullptr);
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, (patch << 16) | tweak);
  EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwProductVersionLS, (patch << 16) | tweak);
  // A release: not marked as a debug, pre-release or patched build.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionResourceTest, ChineseTranslationComesFirst) {
  const auto [value, length] = Value("\\VarFileInfo\\Translation");
  ASSERT_NE(value, nullptr);
  const auto* words = static_cast<const WORD*>(value);
  std::vector<std::pair<WORD, WORD>> translations;
  // length is in bytes, and each entry is a pair of WORDs: language, then code page. A length of 8
  // gives 4 words and so 2 pairs. The `i + 1` test keeps a stray odd word out of the pairs.
  for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2)
    translations.emplace_back(words[i], words[i + 1]);
  const std::vector<std::pair<WORD, WORD>> expected = {{0x0804, 936}, {0x0409, 1200}};
  EXPECT_EQ(translations, expected);
}

struct StringCase {
  const char* block;
  const char* key;
  std::string utf8;
};

std::vector<StringCase> StringCases() {
  const std::string version = FENLODAR_VERSION;
  std::vector<StringCase> cases;
  // Each block name is the language and the code page in hex. "080403a8" is 0x0804 with 0x3A8 =
  // 936, and "040904b0" is 0x0409 with 0x4B0 = 1200, matching the two translations checked above.
  for (const char* block : {"080403a8", "040904b0"}) {
    cases.push_back({block, "ProductName", "Fenlodar"});
    cases.push_back({block, "FileVersion", version});
    cases.push_back({block, "ProductVersion", version});
    // OriginalFilename carries ".exe", while InternalName is the bare name.
    cases.push_back(
        {block, "OriginalFilename", std::string(kTestedExe.internal_name) + ".exe"});
    cases.push_back({block, "InternalName", kTestedExe.internal_name});
  }
  cases.push_back({"080403a8", "FileDescription", kTestedExe.description_zh});
  cases.push_back({"080403a8", "LegalCopyright", "版权所有 (C) 2026 Fenlodar 开发者"});
  cases.push_back({"040904b0", "FileDescription", kTestedExe.description_en});
  cases.push_back(
      {"040904b0", "LegalCopyright", "Copyright (C) 2026 the Fenlodar developers"});
  return cases;
}

TEST_F(VersionResourceTest, TextsReadBackThroughTheAnsiCallsAsGbk) {
  // The ANSI calls hand back the texts in the process code page, which is why that code page must
  // be 936 here.
  ASSERT_EQ(GetACP(), 936u) << "the tests run under code page 936";
  for (const StringCase& c : StringCases()) {
    const std::string path = std::string("\\StringFileInfo\\") + c.block + "\\" + c.key;
    SCOPED_TRACE(path);
    const auto [value, length] = Value(path);
    ASSERT_NE(value, nullptr);
    // Building the string from the pointer alone stops at the first NUL, so `length` plays no
    // part. The expected value is what CodePageOfUtf8 gives for 936.
    EXPECT_EQ(std::string(static_cast<const char*>(value)), CodePageOfUtf8(936, c.utf8));
  }
}

TEST_F(VersionResourceTest, TextsReadBackThroughTheWideCalls) {
  for (const StringCase& c : StringCases()) {
    const std::wstring path =
        L"\\StringFileInfo\\" + WideOfUtf8(c.block) + L"\\" + WideOfUtf8(c.key);
    SCOPED_TRACE(std::string(c.block) + "\\" + c.key);
    void* value = nullptr;
    UINT length = 0;
    // Queries the same block_ through the wide call, so this path is independent of the process
    // code page. The result is compared after Utf8OfWide converts it.
    ASSERT_TRUE(VerQueryValueW(block_.data(), path.c_str(), &value, &length));
    EXPECT_EQ(Utf8OfWide(static_cast<const wchar_t*>(value)), c.utf8);
  }
}

}  // namespace
}  // namespace fenlodar::testing
