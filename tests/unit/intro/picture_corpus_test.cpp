// Replays the fuzzing corpus and every input the fuzzer once crashed on
// through the texture pipeline (make fuzz-pictures).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/picture_exercise.h"

namespace {

// Both folders are walked in turn, and every regular file found is replayed, whatever its name.
TEST(PictureCorpus, ReplaysWithoutCrashing) {
  const std::filesystem::path root = std::filesystem::path(VOLTAMIRE_SOURCE_DIR) / "tests" / "fuzz";
  int replayed = 0;
  for (const char* folder : {"picture_corpus", "picture_crashes"}) {
    // A missing folder is skipped, not failed, so the count check at the end is what catches a
    // wrong root.
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      // An unopenable file reads as an empty vector and is still replayed and counted.
      std::ifstream file(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
      SCOPED_TRACE(entry.path().string());
      ExercisePictureLoader(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  // Eight is the least total that both folders together must supply.
  EXPECT_GE(replayed, 8) << "corpus not found under " << root.string();
}

}  // namespace
