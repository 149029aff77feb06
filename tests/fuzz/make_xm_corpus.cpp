// Writes the fuzzing corpus: small modules built in code that between them
// use every structure the loader reads and most effects (`make fuzz-xm`
// writes them afresh for each run; tests/fuzz/xm_corpus keeps a copy that the
// unit tests replay).
#include <cstdio>
#include <string>

#include "base/file_bytes.h"
#include "tests/unit/player/xm_builder.h"

using xm_test::NoteCell;

// Cleared by any failed write so that main returns 1. It stays true only when every file was
// written.
static bool written = true;

static void Write(const std::string& path, const xm_test::XmBuilder& b) {
  const std::vector<uint8_t> bytes = b.Build();
  // An empty build counts as a failure just like a failed write. The message names the path, and
  // the remaining files are still written.
  if (bytes.empty() || !files::WriteFileBytes(path, bytes)) {
    std::fprintf(stderr, "make_xm_corpus: cannot write %s\n", path.c_str());
    written = false;
  }
}

int main(int argc, char** argv) {
  // The first argument names the output folder. Without one, files go to the current directory.
  const std::string folder = argc > 1 ? argv[1] : ".";
  xm_test::BuiltInstrument plain;
  // There are 16 frames, each 4096 above the last, from -32768 up to 28672. A forward loop of
  // length 16 repeats all of them.
  for (int i = 0; i < 16; ++i) plain.samples[0].frames.push_back(static_cast<int16_t>((i * 4096) - 32768));
  plain.samples[0].loop = xmfile::Loop::kForward;
  plain.samples[0].loopLength = 16;
  // Starts as a copy of plain, so it keeps the same frames and changes only the fields set below.
  xm_test::BuiltInstrument rich = plain;
  rich.samples[0].sixteenBit = true;
  rich.samples[0].loop = xmfile::Loop::kPingPong;
  rich.samples[0].loopStart = 4;
  rich.samples[0].loopLength = 8;
  rich.volume.points = {{0, 64}, {8, 32}, {16, 48}};
  rich.volume.sustain = 1;
  // Loop points 0 to 2 span all three volume points, and sustain sits on the middle one.
  rich.volume.loopStart = 0;
  rich.volume.loopEnd = 2;
  rich.panning.points = {{0, 0}, {10, 64}};
  rich.vibratoDepth = 8;
  rich.vibratoRate = 20;
  rich.vibratoSweep = 4;
  rich.fadeout = 300;

  // One file per header version. 0x0104 minus 0x0100 gives layout-4.xm, and the other two versions
  // give layout-3.xm and layout-2.xm.
  for (uint16_t version : {0x0104, 0x0103, 0x0102}) {
    xm_test::XmBuilder b;
    b.version = version;
    b.channels = 4;
    b.orders = {0, 1, 0};
    b.AddPattern(16);
    b.AddPattern(8);
    b.instruments = {plain, rich};
    uint8_t effect = 0;
    // The counter runs 0..63 over the cells. For cell 40 the three values are 0x38, 4 and 1480
    // wrapped to 200.
    for (int row = 0; row < 16; ++row)
      for (int c = 0; c < 4; ++c, ++effect)
        b.At(0, row, c) = NoteCell(static_cast<uint8_t>(37 + row), static_cast<uint8_t>(1 + c % 2),
                                   static_cast<uint8_t>(0x10 + effect % 0xF0), effect % 36,
                                   static_cast<uint8_t>(effect * 37));
    // Pattern 1, eight rows long, holds only these two cells.
    b.At(1, 3, 0) = NoteCell(xmfile::kNoteOff, 0, 0, 0xE, 0x62);
    b.At(1, 7, 1) = NoteCell(0, 0, 0, 0xB, 0x01);
    Write(folder + "/layout-" + std::to_string(version - 0x0100) + ".xm", b);
  }
  xm_test::XmBuilder amiga;
  // The only module with linearFrequencies off. It has one 4-row pattern and the plain instrument.
  amiga.linearFrequencies = false;
  amiga.AddPattern(4);
  amiga.At(0, 0) = NoteCell(25, 1, 0, 0x0, 0x47);
  amiga.At(0, 1) = NoteCell(0, 0, 0, 0x3, 0x20);
  amiga.instruments = {plain};
  Write(folder + "/amiga.xm", amiga);

  // The rarer sample kinds: stereo 8- and 16-bit, and 4-bit ADPCM.
  xm_test::XmBuilder kinds;
  kinds.channels = 2;
  kinds.AddPattern(8);
  // stereo8 starts from plain and stereo16 from rich, with its 16-bit ping-pong loop. adpcm is a
  // default instrument whose only changes are the flag and the frames set below.
  xm_test::BuiltInstrument stereo8 = plain, stereo16 = rich, adpcm;
  // The right channel is the left one reversed, so the two sides differ. stereo16 instead copies
  // the left channel unchanged.
  stereo8.samples[0].right.assign(stereo8.samples[0].frames.rbegin(), stereo8.samples[0].frames.rend());
  stereo16.samples[0].right = stereo16.samples[0].frames;
  adpcm.samples[0].adpcm = true;
  // A fixed list of seven frames.
  adpcm.samples[0].frames = {0x0100, 0x0300, 0x0300, -0x0500, 0x7F00, 0x7E00, 0x0100};
  kinds.instruments = {stereo8, stereo16, adpcm};
  // Notes 49 to 56 alternate between channels 0 and 1, and the instrument cycles 1, 2, 3 so that
  // each sample kind is played. For example, row 2 gives note 51 on channel 0 with instrument 3.
  for (int row = 0; row < 8; ++row)
    kinds.At(0, row, row % 2) = NoteCell(static_cast<uint8_t>(49 + row), static_cast<uint8_t>(1 + row % 3));
  Write(folder + "/sample-kinds.xm", kinds);
  // Returns 1 if any of the five files failed to write, but only after trying all of them.
  return written ? 0 : 1;
}
