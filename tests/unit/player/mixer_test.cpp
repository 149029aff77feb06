#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "player/xm_player.h"
#include "tests/unit/player/xm_builder.h"

namespace {

using xm_test::NoteCell;

std::vector<int16_t> Render(const xm_test::XmBuilder& b, xm::Interpolation interpolation, size_t frames) {
  std::vector<uint8_t> bytes = b.Build();
  std::string reason;
  auto player = xm::Player::Load(bytes.data(), bytes.size(), &reason);
  EXPECT_TRUE(player) << reason;
  std::vector<int16_t> out(2 * frames, 0);
  if (!player) return out;
  player->SetInterpolation(interpolation);
  out.resize(2 * player->Render(out.data(), frames));
  return out;
}

xm_test::BuiltInstrument LoudSquare() {
  xm_test::BuiltInstrument ins;
  for (int i = 0; i < 32; ++i) ins.sample.frames.push_back(i < 16 ? 32767 : -32768);
  ins.sample.is16Bit = true;
  ins.sample.loopType = 1;
  ins.sample.loopLength = 32;
  return ins;
}

TEST(XmMixer, SaturatesInsteadOfWrapping) {
  // Eight channels playing the same note sum to eight times one channel,
  // clamped at the rails.
  xm_test::XmBuilder one, eight;
  eight.channels = 8;
  for (xm_test::XmBuilder* b : {&one, &eight}) {
    b->AddPattern(1);
    for (int c = 0; c < b->channels; ++c) b->At(0, 0, c) = NoteCell(49);
    b->instruments = {LoudSquare()};
  }
  for (auto mode : {xm::Interpolation::kNone, xm::Interpolation::kLinear, xm::Interpolation::kCubic}) {
    std::vector<int16_t> single = Render(one, mode, 5292), summed = Render(eight, mode, 5292);
    ASSERT_EQ(summed.size(), single.size());
    int railed = 0;
    for (size_t i = 0; i < summed.size(); ++i) {
      const int expected = std::clamp(8 * single[i], -32768, 32767);
      ASSERT_NEAR(summed[i], expected, 8) << "sample " << i;
      railed += expected == 32767 || expected == -32768;
    }
    EXPECT_GT(railed, static_cast<int>(summed.size()) / 2);
  }
}

TEST(XmMixer, RampsNoteStartsCutsAndVolumeJumps) {
  xm_test::XmBuilder b;
  b.AddPattern(4);
  b.At(0, 0) = NoteCell(49, 1, 0x50);
  b.At(0, 1) = NoteCell(0, 0, 0x10);          // volume jump to 0
  b.At(0, 2) = NoteCell(49, 1, 0x50);
  b.At(0, 3) = NoteCell(61, 1, 0, 0xE, 0xC2);  // new note cutting the old, then a note cut
  xm_test::BuiltInstrument dc;
  dc.sample.frames.assign(64, 0x7F00);  // a constant level makes any jump a click
  dc.sample.loopType = 1;
  dc.sample.loopLength = 64;
  b.instruments = {dc};
  std::vector<int16_t> out = Render(b, xm::Interpolation::kCubic, 4 * 5292);
  int largestStep = 0, peak = 0;
  for (size_t i = 2; i < out.size(); i += 2) {
    largestStep = std::max(largestStep, std::abs(out[i] - out[i - 2]));
    peak = std::max(peak, std::abs(static_cast<int>(out[i])));
  }
  EXPECT_GT(peak, 5000);
  EXPECT_LT(largestStep, peak / 50) << "a level change of more than 2% in one frame clicks";
}

}  // namespace
