// Replays the fuzzing corpus and every input the fuzzer has found to crash:
// each must load or be refused with a reason, and play without harm.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "player/xm_player.h"
#include "base/file_bytes.h"

namespace {

// Collects the entries of `folder`, skipping any name that starts with a dot, which drops "." and
// ".." along with hidden files. An unopenable folder yields an empty list, and the order is
// whatever readdir returns.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') paths.push_back(folder + "/" + e->d_name);
    closedir(d);
  }
  return paths;
}

// Crash inputs are added only when the corpus is found, so an unreachable fuzz folder skips the
// whole test.
TEST(XmFuzzReplay, CorpusAndCrashesLoadOrFailCleanly) {
  const std::vector<std::string> corpus = FilesIn(FUZZ_FOLDER "/xm_corpus");
  if (corpus.empty()) GTEST_SKIP() << "fuzzing corpus not reachable from here";
  std::vector<std::string> inputs = corpus;
  for (const std::string& crash : FilesIn(FUZZ_FOLDER "/xm_crashes")) inputs.push_back(crash);
  int loaded = 0;
  for (const std::string& path : inputs) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files::ReadFileBytes(path, &bytes)) << path;
    std::string reason;
    auto player = xm::Player::Load(bytes.data(), bytes.size(), &reason);
    if (!player) {
      EXPECT_FALSE(reason.empty()) << path;
      continue;
    }
    ++loaded;
    for (bool loop : {false, true}) {
      // Each loop setting gets a fresh player so that both render from the first row; a refusal
      // was already handled above, so Load succeeds here.
      player = xm::Player::Load(bytes.data(), bytes.size(), &reason);
      player->SetLoop(loop);
      std::vector<int16_t> out(2 * 4096);
      for (int i = 0; i < 32 && player->Render(out.data(), 4096) > 0; ++i) {
      }
    }
  }
  // Integer division: a corpus of 5 files needs at least 2 to load.
  EXPECT_GE(loaded, static_cast<int>(corpus.size()) / 2) << "the corpus is meant to load";
}

}  // namespace
