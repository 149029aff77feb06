// musicgen: composes the intro's music and writes it as an XM module.
//   musicgen OUTPUT.xm

#include <cstdio>
#include <string>
#include <vector>

#include "generators/musicgen/song.h"

// Composes the module with GenerateMusic and writes it to the path given as the only argument. An
// empty result means failure and is reported with the reason GenerateMusic filled in. Opening,
// writing every byte and closing are all checked. Exits 2 on bad usage and 1 on any failure.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: musicgen OUTPUT.xm\n");
    return 2;
  }
  std::string reason;
  std::vector<uint8_t> bytes = musicgen::GenerateMusic(&reason);
  if (bytes.empty()) {
    std::fprintf(stderr, "musicgen: %s\n", reason.c_str());
    return 1;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "musicgen: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("musicgen: %s, %zu bytes\n", argv[1], bytes.size());
  return 0;
}
