// The version resources of the shipped programs, read back from the built
// files as Explorer's Properties page reads them: the language and code page
// from \VarFileInfo\Translation, then each string of that block.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voltamire_version.h"

namespace {

// A path relative to the folder of the build (this test runs from
// <build>/tests/unit/resources).
std::wstring InBuild(const wchar_t* relative) {
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + L"..\\..\\..\\" + relative;
}

struct VersionInfo {
  std::vector<char> block;
  std::wstring translation;  // "040c04b0"
  VS_FIXEDFILEINFO fixed = {};

  bool Read(const std::wstring& path, std::string* error) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return *error = "no version resource", false;
    block.assign(size, 0);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
      return *error = "GetFileVersionInfo failed", false;
    }
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof fixed) {
      return *error = "no fixed file information", false;
    }
    fixed = *static_cast<VS_FIXEDFILEINFO*>(value);
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < 4) {
      return *error = "no translation", false;
    }
    const WORD* words = static_cast<WORD*>(value);
    wchar_t text[16];
    wsprintfW(text, L"%04x%04x", words[0], words[1]);
    translation = text;
    return true;
  }

  // The string `name` of the translation's block; false when missing.
  bool String(const wchar_t* name, std::wstring* text) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = L"\\StringFileInfo\\" + translation + L"\\" + name;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length)) return false;
    *text = static_cast<const wchar_t*>(value);
    return true;
  }
};

std::string Utf8(const std::wstring& text) {
  std::string out(text.size() * 3 + 1, '\0');
  out.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0],
                                 static_cast<int>(out.size()), nullptr, nullptr));
  if (!out.empty()) out.pop_back();
  return out;
}

#define WIDEN2(text) L##text
#define WIDEN(text) WIDEN2(text)

struct Program {
  const wchar_t* path;
  const wchar_t* description;
  const wchar_t* internalName;
  const wchar_t* originalName;
};

const Program kPrograms[] = {
    {L"voltamire.exe", L"Voltamire : calculateur de chargeur L200 du BDE KZ313", L"voltamire",
     L"voltamire.exe"},
    {L"tools\\batons\\batons.exe", L"Lecteur des fichiers b\u00e2tons du BDE KZ313", L"batons",
     L"batons.exe"},
};

TEST(VersionResource, EveryShippedProgramCarriesItsStringsAndTheProjectVersion) {
  const std::wstring version = WIDEN(VOLTAMIRE_VERSION_TEXT);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(Utf8(program.path));
    VersionInfo info;
    std::string error;
    ASSERT_TRUE(info.Read(InBuild(program.path), &error)) << error;
    EXPECT_EQ(info.translation, L"040c04b0");  // French, Unicode

    EXPECT_EQ(info.fixed.dwSignature, 0xFEEF04BDu);
    const DWORD high = MAKELONG(VOLTAMIRE_VERSION_MINOR, VOLTAMIRE_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, VOLTAMIRE_VERSION_PATCH);
    EXPECT_EQ(info.fixed.dwFileVersionMS, high);
    EXPECT_EQ(info.fixed.dwFileVersionLS, low);
    EXPECT_EQ(info.fixed.dwProductVersionMS, high);
    EXPECT_EQ(info.fixed.dwProductVersionLS, low);
    EXPECT_EQ(info.fixed.dwFileType, DWORD(VFT_APP));

    const struct {
      const wchar_t* name;
      std::wstring expected;
    } strings[] = {
        {L"ProductName", L"Voltamire"},
        {L"CompanyName", L"BDE KZ313"},
        {L"FileDescription", program.description},
        {L"FileVersion", version},
        {L"ProductVersion", version},
        {L"InternalName", program.internalName},
        {L"OriginalFilename", program.originalName},
        {L"LegalCopyright", L"Copyright \u00a9 2012 BDE KZ313"},
    };
    for (const auto& string : strings) {
      std::wstring text;
      EXPECT_TRUE(info.String(string.name, &text)) << Utf8(string.name) << " missing";
      EXPECT_EQ(Utf8(text), Utf8(string.expected)) << Utf8(string.name);
    }
  }
}

}  // namespace
