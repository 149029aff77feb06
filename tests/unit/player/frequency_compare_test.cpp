// The resampling step our player takes for a cell against the step the
// reference player (libopenmpt) takes for the same cell, tick by tick: notes
// at many finetunes in both frequency tables, then slides, vibrato and
// arpeggio. The reference's step is read from its output: a 16-bit sample
// that rises by one a frame, played with linear interpolation and no volume
// ramps, comes out as a straight line whose slope is the step.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "player/xm_loader.h"
#include "player/xm_mixer.h"
#include "player/xm_replayer.h"
#include "tests/unit/player/xm_builder.h"

namespace {

constexpr int kRate = 44100;
constexpr uint16_t kTempo = 32;  // long ticks (3445 frames) to fit each slope on
constexpr int kTickFrames = kRate * 5 / (2 * kTempo);
constexpr int kRampFrames = 65536;

xm_test::BuiltInstrument Ramp(int8_t finetune) {
  xm_test::BuiltInstrument ins;
  ins.samples[0].sixteenBit = true;
  ins.samples[0].finetune = finetune;
  for (int i = 0; i < kRampFrames; ++i) ins.samples[0].frames.push_back(static_cast<int16_t>(i - 32768));
  return ins;
}

// One channel, the ramp instrument, `rows` rows at `speed` ticks.
xm_test::XmBuilder Song(bool linear, int8_t finetune, int speed, int rows) {
  xm_test::XmBuilder b;
  b.linearFrequencies = linear;
  b.speed = static_cast<uint16_t>(speed);
  b.tempo = kTempo;
  b.instruments.push_back(Ramp(finetune));
  b.AddPattern(rows);
  return b;
}

// Steps in frames per output frame as the reference plays them, one for
// each run of `ticksPerFit` ticks.
std::vector<double> ReferenceSteps(const std::vector<uint8_t>& bytes, int ticks, int ticksPerFit) {
  openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr);
  if (!m) return {};
  openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
  openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
  std::vector<float> left(static_cast<size_t>(ticks) * kTickFrames), right(left.size());
  const size_t got = openmpt_module_read_float_stereo(m, kRate, left.size(), left.data(), right.data());
  openmpt_module_destroy(m);
  if (got < left.size()) return {};
  // A line fitted on each run, a few frames clear of its edges. The ramp
  // starts at -32768 (full scale) on the first tick, which gives the gain
  // (to about half a step of the ramp: 15 ppm).
  constexpr int kMargin = 8;
  const int runFrames = ticksPerFit * kTickFrames;
  std::vector<double> slopes, starts;
  for (int run = 0; run < ticks / ticksPerFit; ++run) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int i = kMargin; i < runFrames - kMargin; ++i, ++n) {
      const double y = left[static_cast<size_t>(run) * runFrames + i];
      sx += i, sy += y, sxx += double(i) * i, sxy += i * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    slopes.push_back(slope);
    starts.push_back((sy - slope * sx) / n);
  }
  const double gain = -starts[0];
  std::vector<double> steps;
  for (double slope : slopes) steps.push_back(slope / gain * 32768);
  return steps;
}

// Our steps, one for the first tick of each run of `ticksPerFit`.
std::vector<double> OurSteps(const std::vector<uint8_t>& bytes, int ticks, int ticksPerFit) {
  std::string reason;
  auto module = xm::LoadModule(bytes.data(), bytes.size(), &reason);
  if (!module) return {};
  xm::Replayer replayer(*module);
  std::vector<double> steps;
  for (int t = 0; t < ticks && replayer.Tick(nullptr, 0); ++t) {
    if (t % ticksPerFit == 0)
      steps.push_back(xm::Mixer::Step(replayer.Voice(0).period, module->linearFrequencies, kRate) / 4294967296.0);
  }
  return steps;
}

// Our steps and the reference's, tick by tick (or run by run), agree within
// `tolerance` (a ratio), except on the first ticks of rows `skipRowStarts`
// ticks long (0: none skipped).
void ExpectSameSteps(const std::vector<uint8_t>& bytes, int ticks, int ticksPerFit, double tolerance,
                     int skipRowStarts = 0) {
  const std::vector<double> ours = OurSteps(bytes, ticks, ticksPerFit),
                            reference = ReferenceSteps(bytes, ticks, ticksPerFit);
  ASSERT_EQ(ours.size(), static_cast<size_t>(ticks / ticksPerFit));
  ASSERT_EQ(reference.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    const int tick = static_cast<int>(i) * ticksPerFit;
    if (skipRowStarts && tick > 0 && tick % skipRowStarts == 0) continue;
    EXPECT_NEAR(ours[i] / reference[i], 1.0, tolerance)
        << "tick " << tick << ": ours " << ours[i] << ", reference " << reference[i];
  }
}

// 0.01 %: a ninth of one step of the linear table (1/768 octave), a fifth
// of a finetune unit.
constexpr double kSameStep = 1e-4;
// One and a half steps of the linear table.
constexpr double kWithinOnePeriod = 1.4e-3;

std::vector<uint8_t> WithTracker(std::vector<uint8_t> bytes, const char* tracker) {
  for (size_t i = 0; i < 20; ++i)  // the tracker's name, 20 bytes from offset 38
    bytes[38 + i] = static_cast<uint8_t>(i < std::strlen(tracker) ? tracker[i] : ' ');
  return bytes;
}

const char* TableName(bool linear) { return linear ? "linear table" : "Amiga table"; }

// The original tracker drops the low three bits of finetune; a file from a
// tracker that kept them (OpenMPT before 1.22.07.19) plays them, as the
// reference does. (The reference also keeps them in some files that name
// the original tracker, by its own guess at who wrote them; we take the name
// at its word.)
TEST(FrequencyAgainstReference, NotesAtEveryKindOfFinetune) {
  const uint8_t notes[] = {13, 30, 49, 58, 70, 85};  // C-1, F-2, C-4, A-4, A-5, C-7
  const int8_t finetunes[] = {-128, -100, -28, -9, -8, -1, 0, 1, 7, 8, 9, 28, 64, 127};
  const char* trackers[] = {"builder", "OpenMPT 1.22.07.19", "OpenMPT 1.31.06.00", "OpenMPT 1.20.00.39",
                            "OpenMPT 1.17.02.54"};
  constexpr int kSpeed = 3;  // each note fitted over a whole row
  for (const char* tracker : trackers) {
    for (bool linear : {true, false}) {
      for (int8_t finetune : finetunes) {
        SCOPED_TRACE(std::string(tracker) + ", " + TableName(linear) + ", finetune " + std::to_string(finetune));
        const int rows = static_cast<int>(std::size(notes));
        xm_test::XmBuilder song = Song(linear, finetune, kSpeed, rows);
        for (int row = 0; row < rows; ++row) song.At(0, row) = xm_test::NoteCell(notes[row]);
        ExpectSameSteps(WithTracker(song.Build(), tracker), rows * kSpeed, kSpeed, kSameStep);
      }
    }
  }
}

// A C-4 at finetune -28 (between two of the table's steps), then effects on
// the rows after it, each tick compared. Vibrato is allowed one period of
// difference: the reference's sine has other roundings than the tracker's
// table. And on a row's first tick the tracker works no vibrato out and keeps
// the period of the last tick before, where the reference works it out again.
TEST(FrequencyAgainstReference, SlidesVibratoAndArpeggioMidway) {
  using xm_test::NoteCell;
  struct Case {
    const char* name;
    std::vector<xmfile::Cell> rows;  // the first holds the note
    bool vibrato = false;
    uint8_t instrumentVibratoDepth = 0;
  };
  const xmfile::Cell kC4 = NoteCell(49);
  auto effect = [](uint8_t code, uint8_t param, uint8_t volume = 0) { return NoteCell(0, 0, volume, code, param); };
  const Case cases[] = {
      {"portamento up 1xx", {NoteCell(49, 1, 0, xm::kPortaUp, 0x08), effect(xm::kPortaUp, 0)}},
      {"portamento down 2xx", {NoteCell(49, 1, 0, xm::kPortaDown, 0x0B), effect(xm::kPortaDown, 0)}},
      {"tone portamento 3xx up and down",
       {kC4, NoteCell(56, 1, 0, xm::kTonePorta, 0x06), effect(xm::kTonePorta, 0), NoteCell(46, 0, 0, xm::kTonePorta, 0x0C)}},
      {"tone portamento in the volume column", {kC4, NoteCell(53, 0, 0xF5)}},
      {"glissando E31 with 3xx", {kC4, NoteCell(54, 0, 0, xm::kExtended, 0x31), effect(xm::kTonePorta, 0x09)}},
      {"arpeggio 0xy", {NoteCell(49, 1, 0, xm::kArpeggio, 0x47), effect(xm::kArpeggio, 0xC1)}},
      {"fine and extra fine slides",
       {kC4, effect(xm::kExtended, 0x15), effect(xm::kExtraFinePorta, 0x17), effect(xm::kExtended, 0x2F),
        effect(xm::kExtraFinePorta, 0x24)}},
      {"vibrato 4xy", {NoteCell(49, 1, 0, xm::kVibrato, 0x6C), effect(xm::kVibrato, 0), effect(xm::kVibrato, 0xF3)}, true},
      {"vibrato in the volume column", {kC4, effect(0, 0, 0xA8), effect(0, 0, 0xBC)}, true},
      {"square vibrato E42", {NoteCell(49, 1, 0, xm::kExtended, 0x42), effect(xm::kVibrato, 0x8F)}, true},
      {"the instrument's vibrato", {kC4, effect(0, 0)}, true, 12},
  };
  constexpr int kSpeed = 6;
  for (bool linear : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + TableName(linear));
      const int rows = static_cast<int>(c.rows.size());
      xm_test::XmBuilder song = Song(linear, -28, kSpeed, rows);
      if (c.instrumentVibratoDepth) {
        song.instruments[0].vibratoDepth = c.instrumentVibratoDepth;
        song.instruments[0].vibratoRate = 20;
        song.instruments[0].vibratoSweep = 3;
      }
      for (int row = 0; row < rows; ++row) song.At(0, row) = c.rows[row];
      if (c.vibrato)
        ExpectSameSteps(song.Build(), rows * kSpeed, 1, kWithinOnePeriod, kSpeed);
      else
        ExpectSameSteps(song.Build(), rows * kSpeed, 1, kSameStep);
    }
  }
}

}  // namespace
