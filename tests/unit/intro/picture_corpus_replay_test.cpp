// Replays the fuzzing corpus and every input the fuzzer once crashed on
// through the texture pipeline (make fuzz-picture).
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/picture_exercise.h"
#include "base/file_bytes.h"

namespace {

TEST(PictureCorpus, ReplaysWithoutCrashing) {
  const std::filesystem::path root = std::filesystem::path(VOLTAMIRE_SOURCE_DIR) / "tests" / "fuzz";
  int replayed = 0;
  for (const char* folder : {"picture_corpus", "picture_crashes"}) {
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(files::ReadFileBytes(entry.path().string(), &bytes));
      ExercisePictureLoader(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  EXPECT_GE(replayed, 8) << "corpus not found under " << root.string();
}

}  // namespace
