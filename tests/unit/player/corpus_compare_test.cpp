// Real modules written by people (the XM music that Debian's games ship):
// the row timeline and the loudness of our render must follow the
// reference player's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/unit/player/reference_compare.h"

namespace {

using namespace xm_compare;

// From the Debian packages njam-data, bomberclone-data, ceferino-data and
// ballz-data, which scripts/setup.sh leaves out; a module that is absent is
// skipped.
const char* const kCorpus[] = {
    "/usr/share/games/njam/data/dali.xm",
    "/usr/share/games/njam/data/satisfy.xm",
    "/usr/share/games/bomberclone/music/cerror-bobmberclone.xm",
    "/usr/share/games/bomberclone/music/cerror-bomberclone_numero_2.xm",
    "/usr/share/games/bomberclone/music/mario_is_a_weenie.xm",
    "/usr/share/games/bomberclone/music/slice_me_nice.xm",
    "/usr/share/games/bomberclone/music/zb-tnt.xm",
    "/usr/share/games/ceferino/music/menu.xm",
    "/usr/share/games/ballz/finalman-quickie.xm",
};

constexpr double kEnvelopePass = 0.95;

TEST(XmCorpus, FollowsTheReferenceRowByRowAndInLoudness) {
  int found = 0;
  std::printf("%-36s %6s %8s %8s %s\n", "module", "rows", "corr L", "corr R", "timeline");
  for (const char* path : kCorpus) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    if (bytes.empty()) continue;
    ++found;
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    const Rendered ours = RenderOurs(bytes), reference = RenderReference(bytes);
    ASSERT_TRUE(ours.ok) << name << ": " << ours.error;
    ASSERT_TRUE(reference.ok) << name;
    const std::string timeline = CompareRowTimeline(bytes, ours);
    const double left = Correlation(Envelope(ours, 0), Envelope(reference, 0));
    const double right = Correlation(Envelope(ours, 1), Envelope(reference, 1));
    std::printf("%-36s %6zu %8.3f %8.3f %s\n", name.c_str(), ours.rows.size(), left, right,
                timeline.empty() ? "same" : timeline.c_str());
    EXPECT_EQ(timeline, "") << name;
    EXPECT_GE(left, kEnvelopePass) << name;
    EXPECT_GE(right, kEnvelopePass) << name;
  }
  if (found == 0) GTEST_SKIP() << "no corpus module installed (scripts/setup.sh installs them)";
}

}  // namespace
