// Writes the fuzzing corpus: small modules built in code that between them
// use every structure the loader reads and most effects.
#include <cstdio>
#include <string>

#include "tests/unit/player/xm_builder.h"

using xm_test::NoteCell;

// Builds the module bytes and writes them in binary mode. If the file cannot be opened it is
// skipped without a message, and main still returns 0.
static void Write(const std::string& path, const xm_test::XmBuilder& b) {
  std::vector<uint8_t> bytes = b.Build();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

int main(int argc, char** argv) {
  // The first argument names the output folder. Without one, files go to the current directory.
  const std::string folder = argc > 1 ? argv[1] : ".";
  xm_test::BuiltInstrument plain;
  // There are 16 frames, each 4096 above the last: i=0 gives -32768 and i=15 gives 28672. A loop
  // of length 16 repeats the whole ramp.
  for (int i = 0; i < 16; ++i) plain.sample.frames.push_back(static_cast<int16_t>((i * 4096) - 32768));
  plain.sample.loopType = 1;
  plain.sample.loopLength = 16;
  // Starts as a copy of plain, so it keeps the same 16 frames and changes only the fields set
  // below.
  xm_test::BuiltInstrument rich = plain;
  rich.sample.is16Bit = true;
  rich.sample.loopType = 2;
  rich.sample.loopStart = 4;
  rich.sample.loopLength = 8;
  rich.volume.points = {{0, 64}, {8, 32}, {16, 48}};
  rich.volume.flags = 7;
  rich.volume.sustain = 1;
  rich.volume.loopEnd = 2;
  rich.panning.points = {{0, 0}, {10, 64}};
  rich.panning.flags = 1;
  rich.vibratoDepth = 8;
  rich.vibratoRate = 20;
  rich.vibratoSweep = 4;
  rich.fadeout = 300;

  // The same song is written once for each header version. The file name comes from version -
  // 0x0100, so 0x0104 gives layout-4.xm.
  for (uint16_t version : {0x0104, 0x0103, 0x0102}) {
    xm_test::XmBuilder b;
    b.version = version;
    b.channels = 4;
    b.orders = {0, 1, 0};
    b.AddPattern(16);
    b.AddPattern(8);
    b.instruments = {plain, rich};
    uint8_t effect = 0;
    // Fills all 64 cells of the 16-row pattern 0. The note climbs from 37 with the row, and the
    // instrument alternates 1 and 2 by channel. The counter 0..63 spreads the other three values:
    // for cell 40 they are 0x38, 40 % 36 = 4, and 40 * 37 = 1480, which wraps to 200.
    for (int row = 0; row < 16; ++row)
      for (int c = 0; c < 4; ++c, ++effect)
        b.At(0, row, c) = NoteCell(static_cast<uint8_t>(37 + row), static_cast<uint8_t>(1 + c % 2),
                                   static_cast<uint8_t>(0x10 + effect % 0xF0), effect % 36,
                                   static_cast<uint8_t>(effect * 37));
    // The 8-row pattern 1 holds only these two cells.
    b.At(1, 3, 0) = NoteCell(xm::kNoteOff, 0, 0, 0xE, 0x62);
    b.At(1, 7, 1) = NoteCell(0, 0, 0, 0xB, 0x01);
    Write(folder + "/layout-" + std::to_string(version - 0x0100) + ".xm", b);
  }
  // A second module with linear set to false, one 4-row pattern and only the plain instrument.
  // Every other builder setting keeps its default.
  xm_test::XmBuilder amiga;
  amiga.linear = false;
  amiga.AddPattern(4);
  amiga.At(0, 0) = NoteCell(25, 1, 0, 0x0, 0x47);
  amiga.At(0, 1) = NoteCell(0, 0, 0, 0x3, 0x20);
  amiga.instruments = {plain};
  Write(folder + "/amiga.xm", amiga);
  return 0;
}
