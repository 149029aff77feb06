/*
 * Builds small XM songs in memory with XmBuilder, plays each through xm::Player, and checks the
 * sample positions of row starts and instrument hits that a Recorder collects through
 * PlayerEvents. The expected numbers assume a whole number of samples per tick: 882 at tempo 125
 * with speed 6 gives 5292 per row, and 787 at tempo 140. Tests cover tempo and speed changes,
 * missing patterns, jumps, breaks, loops, pattern delay, restart on loop, and note delay,
 * portamento and retrigger.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "player/xm_player.h"
#include "tests/unit/player/xm_builder.h"

namespace {

using xm_test::NoteCell;
using xm_test::XmBuilder;

struct Recorder : xm::PlayerEvents {
  std::vector<std::tuple<int, int, uint64_t>> rows;
  std::vector<std::tuple<int, int, uint64_t>> hits;
  void OnRow(int order, int row, uint64_t sample) override { rows.emplace_back(order, row, sample); }
  void OnInstrument(int instrument, int note, uint64_t sample) override {
    hits.emplace_back(instrument, note, sample);
  }
};

xm_test::BuiltInstrument Square() {
  xm_test::BuiltInstrument ins;
  // A 64-frame square wave at ±0x4000, looped over its full length so a note keeps sounding.
  for (int i = 0; i < 64; ++i) ins.samples[0].frames.push_back(i < 32 ? 0x4000 : -0x4000);
  ins.samples[0].loop = xmfile::Loop::kForward;
  ins.samples[0].loopLength = 64;
  return ins;
}

// Renders the song once; returns the frames rendered.
uint64_t RenderAll(const XmBuilder& b, Recorder* recorder, bool loop = false, uint64_t limit = 1 << 24) {
  std::vector<uint8_t> bytes = b.Build();
  std::string reason;
  auto player = xm::Player::Load(bytes.data(), bytes.size(), &reason);
  EXPECT_TRUE(player) << reason;
  if (!player) return 0;
  player->SetLoop(loop);
  player->SetEvents(recorder);
  std::vector<int16_t> buffer(2 * 1000);
  uint64_t total = 0;
  size_t n;
  // Each request is capped at the frames left before `limit`, so a looping song stops at exactly
  // `limit` frames.
  while (total < limit && (n = player->Render(buffer.data(), std::min<uint64_t>(1000, limit - total))) > 0)
    total += n;
  return total;
}

TEST(XmTiming, TickLengthIsWholeSamplesWithoutCarry) {
  struct Case {
    int tempo;
    int speed;
    uint64_t rowLength;
  };
  // The fraction of each tick is dropped, not carried over: tempo 140 has 787.5 samples per tick,
  // of which 787 are kept. Tempo 32 at speed 1 gives 3445.
  const Case cases[] = {{125, 6, 882 * 6}, {140, 3, 787 * 3}, {157, 5, 702 * 5}, {32, 1, 3445}, {255, 31, 432 * 31}};
  for (const Case& c : cases) {
    XmBuilder b;
    b.tempo = static_cast<uint16_t>(c.tempo);
    b.speed = static_cast<uint16_t>(c.speed);
    b.AddPattern(8);
    Recorder r;
    uint64_t total = RenderAll(b, &r);
    ASSERT_EQ(r.rows.size(), 8u) << c.tempo;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::get<2>(r.rows[i]), c.rowLength * i) << c.tempo << " row " << i;
    EXPECT_EQ(total, c.rowLength * 8) << c.tempo;
  }
}

TEST(XmTiming, TempoChangeAppliesFromItsOwnTick) {
  XmBuilder b;
  b.AddPattern(3);
  b.At(0, 1) = NoteCell(0, 0, 0, 0xF, 140);  // tempo 140 from row 1
  b.At(0, 2) = NoteCell(0, 0, 0, 0xF, 2);    // speed 2 from row 2
  Recorder r;
  uint64_t total = RenderAll(b, &r);
  ASSERT_EQ(r.rows.size(), 3u);
  // Row 1 starts after six ticks of 882, and its own ticks are already 787 long.
  EXPECT_EQ(std::get<2>(r.rows[1]), 5292u);
  EXPECT_EQ(std::get<2>(r.rows[2]), 5292u + 6 * 787);
  EXPECT_EQ(total, 5292u + 6 * 787 + 2 * 787);
}

TEST(XmTiming, MissingPatternPlaysAsSixtyFourEmptyRows) {
  XmBuilder b;
  b.AddPattern(2);
  // The missing pattern adds 64 rows, so the final order starts at row index 66, which is 66 ×
  // 5292 samples in.
  b.orders = {0, 7, 0};  // pattern 7 is not stored
  b.At(0, 0) = NoteCell(49);
  b.instruments = {Square()};
  Recorder r;
  RenderAll(b, &r);
  ASSERT_EQ(r.rows.size(), 2u + 64 + 2);
  EXPECT_EQ(r.rows[66], std::make_tuple(2, 0, uint64_t{66 * 5292}));
}

TEST(XmTiming, OrderSequenceFollowsJumpsBreaksAndLoops) {
  struct Case {
    const char* what;
    std::vector<uint8_t> orders;
    std::vector<std::tuple<int, int, uint8_t, uint8_t>> effects;  // pattern, row, effect, param
    std::vector<std::pair<int, int>> expected;                      // order, row
  };
  const Case cases[] = {
      {"plain", {0, 1}, {}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"break to row 2", {0, 1}, {{0, 1, 0xD, 0x02}}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"break in decimal", {0, 1}, {{0, 0, 0xD, 0x10}}, {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"jump forward", {0, 1, 0}, {{0, 1, 0xB, 2}}, {{0, 0}, {0, 1}, {2, 0}, {2, 1}}},
      {"jump back ends", {0, 1}, {{1, 1, 0xB, 0}}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}}},
      {"pattern loop twice", {0}, {{0, 1, 0xE, 0x60}, {0, 2, 0xE, 0x62}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}}},
      {"pattern delay", {0}, {{0, 1, 0xE, 0xE2}}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
  };
  for (const Case& c : cases) {
    XmBuilder b;
    b.AddPattern(4);
    b.AddPattern(4);
    b.orders = c.orders;
    for (auto [p, row, effect, param] : c.effects) b.At(p, row) = NoteCell(0, 0, 0, effect, param);
    Recorder r;
    RenderAll(b, &r);
    std::vector<std::pair<int, int>> got;
    for (auto [order, row, sample] : r.rows) got.emplace_back(order, row);
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(XmTiming, PatternDelayRepeatsTheRowsTicks) {
  XmBuilder b;
  b.AddPattern(3);
  b.At(0, 1) = NoteCell(0, 0, 0, 0xE, 0xE2);
  Recorder r;
  uint64_t total = RenderAll(b, &r);
  ASSERT_EQ(r.rows.size(), 3u);
  // EE2 plays row 1's ticks three times, so row 2 starts at 4 × 5292 and the song lasts 5 rows'
  // worth.
  EXPECT_EQ(std::get<2>(r.rows[2]), 5292u * 4);
  EXPECT_EQ(total, 5292u * 5);
}

TEST(XmTiming, LoopRestartsFromTheRestartPosition) {
  XmBuilder b;
  b.AddPattern(2);
  b.AddPattern(2);
  b.orders = {0, 1, 1};
  // With the restart position at order 1, looping goes back to order 1 rather than 0; the limit
  // stops after ten rows.
  b.restart = 1;
  Recorder r;
  RenderAll(b, &r, true, 5292 * 10);
  std::vector<std::pair<int, int>> got;
  for (auto [order, row, sample] : r.rows) got.emplace_back(order, row);
  std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0},
                                               {2, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
  EXPECT_EQ(got, expected);
}

TEST(XmTiming, InstrumentHitsAtTheirTick) {
  XmBuilder b;
  b.AddPattern(4);
  b.instruments = {Square(), Square()};
  b.At(0, 0) = NoteCell(49, 1);
  b.At(0, 1) = NoteCell(49, 2, 0, 0xE, 0xD3);  // delayed to tick 3
  b.At(0, 2) = NoteCell(49, 1, 0, 0x3, 0x10);  // tone portamento: no new note
  b.At(0, 3) = NoteCell(0, 1, 0, 0xE, 0x92);   // retrigger on ticks 2 and 4, with instrument 1
  Recorder r;
  RenderAll(b, &r);
  std::vector<std::tuple<int, int, uint64_t>> expected = {
      {1, 49, 0}, {2, 49, 5292 + 3 * 882}, {1, 49, 3 * 5292 + 2 * 882}, {1, 49, 3 * 5292 + 4 * 882}};
  EXPECT_EQ(r.hits, expected);
}

}  // namespace
