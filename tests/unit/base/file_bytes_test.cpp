// Whole-file reads and writes: every byte value comes back as written (no
// text-mode translation of CR LF or 0x1A on Windows), and failures say so.
#include "base/file_bytes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using files::ReadFileBytes;
using files::WriteFileBytes;
using Bytes = std::vector<uint8_t>;

class FileBytes : public testing::Test {
 protected:
  // A folder of its own: the first free name (others may run these tests at once).
  void SetUp() override {
    const auto base = std::filesystem::temp_directory_path();
    for (unsigned n = 0;; ++n) {
      folder_ = base / ("voltamire-file-bytes-" + std::to_string(n));
      if (std::filesystem::create_directory(folder_)) break;
    }
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

TEST_F(FileBytes, ComeBackAsWrittenAndReplaceWhatWasThere) {
  Bytes everyValue;
  for (int i = 0; i < 256; ++i) everyValue.push_back(static_cast<uint8_t>(i));
  everyValue.insert(everyValue.end(), {'\r', '\n', 0x1A, '\n', '\r'});
  const Bytes large(200000, 0x5A);  // more than one read buffer
  for (const Bytes& written : {everyValue, large, Bytes()}) {
    ASSERT_TRUE(WriteFileBytes(Path("file"), written));
    Bytes read = {1, 2, 3};
    ASSERT_TRUE(ReadFileBytes(Path("file"), &read)) << written.size();
    EXPECT_EQ(read, written) << written.size();
    // The same bytes held in a string (the end-to-end tests' and bâton tests' form).
    const std::string text(written.begin(), written.end());
    ASSERT_TRUE(WriteFileBytes(Path("text"), text));
    std::string readText = "old";
    ASSERT_TRUE(ReadFileBytes(Path("text"), &readText)) << written.size();
    EXPECT_EQ(readText, text) << written.size();
  }
}

TEST_F(FileBytes, MissingFileOrFolderFails) {
  Bytes read;
  EXPECT_FALSE(ReadFileBytes(Path("missing"), &read));
  std::string readText;
  EXPECT_FALSE(ReadFileBytes(Path("missing"), &readText));
  EXPECT_FALSE(WriteFileBytes(Path("missing/file"), Bytes{1}));
  EXPECT_FALSE(WriteFileBytes(folder_.string(), std::string("x")));  // a folder is no file
}

}  // namespace
