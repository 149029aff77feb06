// Each effect, played in a one-channel module built here, checked tick by
// tick against values worked out by hand from the tracker's rules
// (linear periods: C-4 is 4608, one semitone 64, one 1xx step 4).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/xm_loader.h"
#include "player/xm_replayer.h"
#include "tests/unit/player/xm_builder.h"

namespace {

using xm_test::NoteCell;

constexpr uint8_t kC4 = 49, kD4 = 51;

enum class Field { kPeriod, kVolume, kPanning, kFinalVolume64, kTrigger, kFadeout };

struct Case {
  const char* what;
  std::vector<xmfile::Cell> rows;   // row 0, row 1, ...
  Field field;
  std::vector<int> expected;    // per tick from the first tick of row 0, 6 ticks a row
  std::function<void(xm_test::BuiltInstrument&)> instrument = nullptr;
  bool amiga = false;
};

int Read(const xm::Replayer& r, Field field) {
  const xm::Channel& ch = r.channel(0);
  switch (field) {
    case Field::kPeriod: return ch.finalPeriod;
    case Field::kVolume: return ch.outVolume;
    case Field::kPanning: return ch.finalPanning;
    case Field::kFinalVolume64: return static_cast<int>(ch.finalVolume * 64 + 0.5f);
    case Field::kTrigger: return ch.trigger;
    case Field::kFadeout: return ch.fadeoutVolume;
  }
  return 0;
}

xmfile::Cell Effect(uint8_t effect, uint8_t param, uint8_t volume = 0) { return NoteCell(0, 0, volume, effect, param); }

// The instrument the modules here play: 32 frames at a quarter of full scale, looped.
xm_test::BuiltInstrument LoopedInstrument() {
  xm_test::BuiltInstrument ins;
  ins.samples[0].frames.assign(32, 0x2000);
  ins.samples[0].loop = xmfile::Loop::kForward;
  ins.samples[0].loopLength = 32;
  return ins;
}

// Loads the module `b` builds and plays `ticks` ticks of it, handing the
// replayer to `look` after each.
void PlayTicks(const xm_test::XmBuilder& b, size_t ticks,
               const std::function<void(const xm::Replayer&)>& look) {
  const std::vector<uint8_t> bytes = b.Build();
  std::string reason;
  const std::unique_ptr<xm::Module> module = xm::LoadModule(bytes.data(), bytes.size(), &reason);
  ASSERT_TRUE(module) << reason;
  xm::Replayer replayer(*module);
  for (size_t t = 0; t < ticks; ++t) {
    ASSERT_TRUE(replayer.Tick(nullptr, 0)) << "tick " << t;
    look(replayer);
  }
}

TEST(XmEffects, TickByTick) {
  auto envelopeRamp = [](xm_test::BuiltInstrument& ins) {
    ins.volume.points = {{0, 0}, {4, 64}};
  };
  auto sustainAndFade = [](xm_test::BuiltInstrument& ins) {
    ins.volume.points = {{0, 64}, {10, 64}};
    ins.volume.sustain = 1;
    ins.fadeout = 0x1000;
  };
  auto relativeNote = [](int8_t semitones) {
    return [semitones](xm_test::BuiltInstrument& ins) { ins.samples[0].relativeNote = semitones; };
  };
  const std::vector<Case> cases = {
      {"arpeggio 037: counter 6..1 picks base, +7, +3 from the low nibble first",
       {NoteCell(kC4, 1, 0, 0x0, 0x37)}, Field::kPeriod, {4608, 4160, 4416, 4608, 4160, 4416}},
      {"portamento up 102", {NoteCell(kC4, 1, 0, 0x1, 0x02)}, Field::kPeriod, {4608, 4600, 4592, 4584, 4576, 4568}},
      {"portamento down keeps its speed for 200",
       {NoteCell(kC4, 1, 0, 0x2, 0x04), Effect(0x2, 0x00)}, Field::kPeriod,
       {4608, 4624, 4640, 4656, 4672, 4688, 4688, 4704, 4720, 4736, 4752, 4768}},
      {"tone portamento 310 to D-4 stops on the note",
       {NoteCell(kC4), NoteCell(kD4, 0, 0, 0x3, 0x10)}, Field::kPeriod,
       {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4544, 4480, 4480, 4480, 4480}},
      {"volume-column tone portamento F2 (speed 128)",
       {NoteCell(kC4), NoteCell(kD4, 0, 0xF2)}, Field::kPeriod,
       {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4480, 4480, 4480, 4480, 4480}},
      {"vibrato 448 then the period comes back on the next row",
       {NoteCell(kC4, 1, 0, 0x4, 0x48), Effect(0, 0)}, Field::kPeriod,
       {4608, 4608, 4632, 4653, 4666, 4671, 4608, 4608}},
      {"fine portamento E12 and extra fine X12 on the first tick",
       {NoteCell(kC4, 1, 0, 0xE, 0x12), Effect(0x21, 0x12)}, Field::kPeriod,
       {4600, 4600, 4600, 4600, 4600, 4600, 4598, 4598}},
      {"E5F sets the finetune of the note (+7/8 of a semitone, in 16ths)",
       {NoteCell(kC4, 1, 0, 0xE, 0x5F)}, Field::kPeriod, {4608 - 56}},
      {"Amiga periods: C-4 is 1712", {NoteCell(kC4)}, Field::kPeriod, {1712}, nullptr, true},
      {"volume slide A02", {NoteCell(kC4, 1, 0, 0xA, 0x02)}, Field::kVolume, {64, 62, 60, 58, 56, 54}},
      {"volume slide up wins over down: A21", {NoteCell(kC4, 1, 0x30, 0xA, 0x21)}, Field::kVolume,
       {32, 34, 36, 38, 40, 42}},
      {"fine volume EB4 then EA0 reuses its own memory (none yet)",
       {NoteCell(kC4, 1, 0, 0xE, 0xB4), Effect(0xE, 0xA0)}, Field::kVolume, {60, 60, 60, 60, 60, 60, 60}},
      {"set volume C20 and volume column 10", {NoteCell(kC4, 1, 0, 0xC, 0x20), Effect(0, 0, 0x10)},
       Field::kVolume, {32, 32, 32, 32, 32, 32, 0}},
      {"tremolo 748 around volume 32", {NoteCell(kC4, 1, 0x30, 0x7, 0x48)}, Field::kVolume,
       {32, 32, 44, 54, 61, 63}},
      {"tremor T11: one tick on, one off", {NoteCell(kC4, 1, 0, 0x1D, 0x11)}, Field::kVolume,
       {64, 64, 64, 0, 0, 64}},
      {"note cut EC3", {NoteCell(kC4, 1, 0, 0xE, 0xC3)}, Field::kVolume, {64, 64, 64, 0, 0, 0}},
      {"key off K03 without envelope cuts at tick 3", {NoteCell(kC4, 1, 0, 0x14, 0x03)}, Field::kVolume,
       {64, 64, 64, 0, 0, 0}},
      {"multi retrig RF2 doubles the volume every 2 ticks, counting the first tick",
       {NoteCell(kC4, 1, 0, 0x1B, 0xF2)}, Field::kVolume, {8, 16, 16, 32, 32, 64},
       [](xm_test::BuiltInstrument& ins) { ins.samples[0].volume = 8; }},
      {"multi retrig counts the first tick of a row whose volume column sets volume 0",
       {NoteCell(kC4, 1, 0, 0x1B, 0x03), Effect(0x1B, 0x03, 0x10)}, Field::kTrigger,
       {1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {"multi retrig does not count the first tick of a row whose volume column sets volume 1",
       {NoteCell(kC4, 1, 0, 0x1B, 0x03), Effect(0x1B, 0x03, 0x11)}, Field::kTrigger,
       {1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
      {"multi retrig keeps a volume set in the volume column", {NoteCell(kC4, 1, 0x18, 0x1B, 0xF1)},
       Field::kVolume, {8, 8, 8, 8, 8, 8}},
      {"set panning 840 and volume column C8", {NoteCell(kC4, 1, 0, 0x8, 0x40), Effect(0, 0, 0xC8)},
       Field::kPanning, {64, 64, 64, 64, 64, 64, 128}},
      {"panning slide P02 goes left", {NoteCell(kC4, 1, 0, 0x19, 0x02)}, Field::kPanning,
       {128, 126, 124, 122, 120, 118}},
      {"volume-column panning slide left by 0 goes hard left", {NoteCell(kC4, 1, 0xD0)}, Field::kPanning,
       {128, 0, 0, 0, 0, 0}},
      {"global volume G20 halves everything", {NoteCell(kC4, 1, 0, 0x10, 0x20)}, Field::kFinalVolume64, {32}},
      {"volume envelope ramps 0 to 64 over 4 ticks", {NoteCell(kC4)}, Field::kFinalVolume64, {0, 16, 32, 48, 64, 64},
       envelopeRamp},
      {"key off releases the sustain and fades by 4096 a tick",
       {NoteCell(kC4), NoteCell(xm::kNoteOff, 0)}, Field::kFadeout,
       {32768, 32768, 32768, 32768, 32768, 32768, 28672, 24576, 20480, 16384, 12288, 8192}, sustainAndFade},
      {"note delay ED2 starts the note on tick 2", {NoteCell(kC4, 1, 0, 0xE, 0xD2)}, Field::kTrigger,
       {0, 0, 1, 0, 0, 0}},
      {"retrigger E92 on ticks 2 and 4", {NoteCell(kC4, 1, 0, 0xE, 0x92)}, Field::kTrigger, {1, 0, 1, 0, 1, 0}},
      {"K00 on the first tick: the note is not played", {NoteCell(kC4, 1, 0, 0x14, 0x00)}, Field::kTrigger, {0}},
      // Transposed by a relative note of -2, C#0 falls one below C-0 and C-0
      // two below; with +30, E-7 is the highest note played and F-7 is past it.
      {"one note below C-0 restarts the sample, two below are forgotten",
       {NoteCell(3), NoteCell(2), NoteCell(1)}, Field::kTrigger, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
       relativeNote(-2)},
      {"one note below C-0 keeps the period of the note before",
       {NoteCell(5), NoteCell(2)}, Field::kPeriod, {7552, 7552, 7552, 7552, 7552, 7552, 7552}, relativeNote(-2)},
      {"a note past A#9 is forgotten: E90 after it retriggers the note before",
       {NoteCell(89), NoteCell(90), Effect(0xE, 0x90)}, Field::kTrigger,
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, relativeNote(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xm_test::XmBuilder b;
    b.linearFrequencies = !c.amiga;
    b.AddPattern(static_cast<int>(c.rows.size()) + 1);
    for (size_t r = 0; r < c.rows.size(); ++r) b.At(0, static_cast<int>(r)) = c.rows[r];
    xm_test::BuiltInstrument ins = LoopedInstrument();
    if (c.instrument) c.instrument(ins);
    b.instruments = {ins};
    std::vector<int> got;
    PlayTicks(b, c.expected.size(),
              [&](const xm::Replayer& r) { got.push_back(Read(r, c.field)); });
    EXPECT_EQ(got, c.expected);
  }
}

// Linear periods slid far past the lowest note wrap round the tracker's
// octave split: most hold the sample still, some play it very fast.
TEST(XmEffects, LinearPeriodsPastTheLowestOctaveWrapRound) {
  struct Case {
    uint16_t period;
    double low, high;  // Hz
  };
  const Case cases[] = {
      {4608, 8363, 8363},          // C-4
      {9216, 130.6, 130.7},        // the last period of the lowest octave
      {9303, 0, 1},                // held still
      {13824, 0, 1},
      {14336, 100000, 1e9},        // wrapped round to the highest octave
      {62599, 0, 1},
      {63619, 100000, 1e9},
  };
  for (const Case& c : cases) {
    const double f = xm::PeriodToFrequency(c.period, true);
    EXPECT_GE(f, c.low) << c.period;
    EXPECT_LE(f, c.high) << c.period;
  }
}

// Gxx in the middle channel of three, notes on both sides: the channel read
// before it plays the row's first tick at the old global volume, the channel
// after it at the new one (the tracker's recording shows a note left of a
// G40 silent on that tick, and a note left of a G00 still sounding).
TEST(XmEffects, GlobalVolumeReachesEarlierChannelsOnTheSecondTick) {
  xm_test::XmBuilder b;
  b.channels = 3;
  b.speed = 2;
  b.AddPattern(3);
  const uint8_t kG = 0x10;
  for (int row = 0; row < 3; ++row) {
    b.At(0, row, 0) = NoteCell(kC4);
    b.At(0, row, 2) = NoteCell(kC4);
  }
  b.At(0, 0, 1) = Effect(kG, 0x00);
  b.At(0, 1, 1) = Effect(kG, 0x40);
  b.At(0, 2, 1) = Effect(kG, 0x20);
  b.instruments = {LoopedInstrument()};
  std::vector<int> before, after;
  PlayTicks(b, 6, [&](const xm::Replayer& r) {
    before.push_back(static_cast<int>(r.channel(0).finalVolume * 64 + 0.5f));
    after.push_back(static_cast<int>(r.channel(2).finalVolume * 64 + 0.5f));
  });
  EXPECT_EQ(before, (std::vector<int>{64, 0, 0, 64, 64, 32}));
  EXPECT_EQ(after, (std::vector<int>{0, 0, 64, 64, 32, 32}));
}

}  // namespace
