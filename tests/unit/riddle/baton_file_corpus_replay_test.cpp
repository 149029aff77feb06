// Every file of the fuzzing corpus, and every input that ever crashed the
// reader, is read again here (under the sanitizers in the native build).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "riddle/baton_file.h"

namespace {

TEST(BatonFileCorpus, EveryCorpusFileAndPastCrashReadsCleanly) {
  int files = 0;
  for (const char* folder : {"/baton_file_corpus", "/baton_file_crashes"}) {
    const std::filesystem::path path = std::string(BATON_FUZZ_FOLDER) + folder;
    if (!std::filesystem::exists(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (!entry.is_regular_file()) continue;
      FILE* in = fopen(entry.path().string().c_str(), "rb");
      ASSERT_NE(in, nullptr) << entry.path();
      BatonFile file;
      const int code = ReadBatonFile(in, &file);
      fclose(in);
      EXPECT_TRUE(code == kBatonFileRead || code == kBatonLaterVersion || code == kBatonAltered ||
                  code == kBatonForeign)
          << entry.path() << " gave " << code;
      if (code != kBatonFileRead) {
        EXPECT_EQ(file.owner, nullptr) << entry.path();
      }
      FreeBatonFile(&file);
      ++files;
    }
  }
  EXPECT_GE(files, 5) << "corpus not found under " << BATON_FUZZ_FOLDER;
}

}  // namespace
