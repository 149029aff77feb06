// xmrender: renders an XM once, without looping, to a 44,100 Hz 16-bit
// stereo WAV file, optionally listing the rows and instrument hits.
//
//   xmrender [--interp none|linear|cubic] [--rows] [--syncs N,N,...] IN.xm OUT.wav
//
// --rows prints "order row sample" for each row as it starts;
// --syncs prints "sample instrument" for each note started with one of the
// listed instruments (from 1).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "player/xm_player.h"
#include "base/file_bytes.h"

namespace {

// Sample rate handed to the player and written into the WAV header; the byte rate below is derived
// from it.
constexpr int kRate = 44100;

// Receives the player's callbacks once SetEvents installs it; main sets both filters before
// rendering starts.
class Printer : public xm::PlayerEvents {
 public:
  bool rows = false;
  // Instrument numbers from --syncs, each within 1 to 128; being a set, a number repeated in the
  // list prints once.
  std::set<int> syncs;
  void OnRow(int order, int row, uint64_t sample) override {
    if (rows) std::printf("%d %d %llu\n", order, row, static_cast<unsigned long long>(sample));
  }
  // The middle argument is ignored: only the instrument number selects a line, and the sample
  // position is printed first.
  void OnInstrument(int instrument, int, uint64_t sample) override {
    if (syncs.count(instrument))
      std::printf("%llu %d\n", static_cast<unsigned long long>(sample), instrument);
  }
};

// Writes v little-endian into four bytes starting at at; b must already hold at + 4 bytes.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool WriteWav(const char* path, const std::vector<int16_t>& frames) {
  // frames holds interleaved 16-bit samples, not stereo frames, so each element is two bytes: 4096
  // stereo frames are 8192 elements and 16384 data bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 2);
  std::vector<uint8_t> header(44, 0);
  std::memcpy(&header[0], "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: the remaining 36 header bytes plus the
  // data.
  Put32(header, 4, 36 + dataBytes);
  std::memcpy(&header[8], "WAVEfmt ", 8);
  Put32(header, 16, 16);
  header[20] = 1;  // PCM
  header[22] = 2;  // channels
  Put32(header, 24, kRate);
  // Bytes per second: 44,100 frames × 2 channels × 2 bytes = 176,400.
  Put32(header, 28, kRate * 4);
  header[32] = 4;   // block align
  header[34] = 16;  // bits
  std::memcpy(&header[36], "data", 4);
  Put32(header, 40, dataBytes);
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  for (int16_t s : frames) {  // little-endian whatever the host
    uint8_t b[2] = {static_cast<uint8_t>(s), static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8)};
    ok = ok && std::fwrite(b, 1, 2, f) == 2;
  }
  // fclose is evaluated first, so the file is closed even when a write failed.
  return std::fclose(f) == 0 && ok;
}

int Usage() {
  std::fprintf(stderr,
               "usage: xmrender [--interp none|linear|cubic] [--rows] [--syncs N,N,...] IN.xm OUT.wav\n");
  // Exit code 2 marks bad arguments; main returns 1 for a file that cannot be read, loaded or
  // written.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Printer printer;
  xm::Interpolation interpolation = xm::Interpolation::kCubic;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the dash branch and prints the
    // usage.
    if (arg == "--interp" && i + 1 < argc) {
      std::string mode = argv[++i];
      if (mode == "none") interpolation = xm::Interpolation::kNone;
      else if (mode == "linear") interpolation = xm::Interpolation::kLinear;
      else if (mode == "cubic") interpolation = xm::Interpolation::kCubic;
      else return Usage();
    } else if (arg == "--rows") {
      printer.rows = true;
    } else if (arg == "--syncs" && i + 1 < argc) {
      std::string list = argv[++i];
      size_t at = 0;
      // Each pass takes the text up to the next comma: "1,5" yields 1, then 5, after which at is
      // 4, past the size 3. An empty item, as in "1,,5" or after a trailing comma, gives atoi 0
      // and is refused.
      while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        int n = std::atoi(list.substr(at, comma - at).c_str());
        // atoi also returns 0 for text that is not a number, so such text is refused here too.
        if (n < 1 || n > 128) return Usage();
        printer.syncs.insert(n);
        at = comma + 1;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      files.push_back(argv[i]);
    }
  }
  // Exactly one input and one output path are required.
  if (files.size() != 2) return Usage();

  std::vector<uint8_t> bytes;
  if (!files::ReadFileBytes(files[0], &bytes)) {
    std::fprintf(stderr, "xmrender: cannot read %s\n", files[0]);
    return 1;
  }
  std::string reason;
  // On failure Load leaves its explanation in reason, which is printed below.
  std::unique_ptr<xm::Player> player = xm::Player::Load(bytes.data(), bytes.size(), &reason, kRate);
  if (!player) {
    std::fprintf(stderr, "xmrender: %s: %s\n", files[0], reason.c_str());
    return 1;
  }
  player->SetInterpolation(interpolation);
  // printer is declared before player, so it is destroyed after it and outlives every callback.
  player->SetEvents(&printer);
  std::vector<int16_t> frames;
  // Render writes up to 4096 stereo frames into block and returns how many; the loop ends when it
  // returns 0, and only the 2 × n samples written are appended.
  std::vector<int16_t> block(2 * 4096);
  size_t n;
  while ((n = player->Render(block.data(), 4096)) > 0) frames.insert(frames.end(), block.begin(), block.begin() + 2 * n);
  if (!WriteWav(files[1], frames)) {
    std::fprintf(stderr, "xmrender: cannot write %s\n", files[1]);
    return 1;
  }
  return 0;
}
