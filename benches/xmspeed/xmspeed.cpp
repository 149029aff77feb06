// xmspeed: our player alone, in whichever build runs it (the 32-bit Windows
// build under Wine as well as the native one): loads and renders each XM once
// through, 44.1 kHz 16-bit stereo, and prints seconds of audio per second of
// processor time, the fastest of N runs through the whole set. xmbench
// compares the native build with the reference players; this gives the
// figure of the build we ship.
//
//   xmspeed [--interp none|linear|cubic|all] [--repeat N] FILE.xm...
#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "player/xm_player.h"
#include "base/file_bytes.h"

namespace {

const int kRate = 44100;
const size_t kChunk = 1024;

double CpuSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
#else
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
#endif
}

// Frames rendered, or 0 when the module does not load.
long long RenderOnce(const std::vector<uint8_t>& data, xm::Interpolation interpolation) {
  std::string reason;
  std::unique_ptr<xm::Player> player = xm::Player::Load(data.data(), data.size(), &reason, kRate);
  if (!player) return 0;
  player->SetLoop(false);
  player->SetInterpolation(interpolation);
  std::vector<int16_t> buffer(2 * kChunk);
  long long frames = 0;
  for (size_t n = kChunk; n == kChunk;) {
    n = player->Render(buffer.data(), kChunk);
    frames += static_cast<long long>(n);
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const names[] = {"none", "linear", "cubic"};
  std::vector<int> modes = {2};
  int repeat = 3;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--interp" && i + 1 < argc) {
      const std::string name = argv[++i];
      modes.clear();
      for (int k = 0; k < 3; ++k) {
        if (name == "all" || name == names[k]) modes.push_back(k);
      }
      if (modes.empty()) {
        std::fprintf(stderr, "xmspeed: unknown interpolation %s\n", name.c_str());
        return 2;
      }
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: xmspeed [--interp none|linear|cubic|all] [--repeat N] FILE.xm...\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> modules(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!files::ReadFileBytes(paths[i], &modules[i])) {
      std::fprintf(stderr, "xmspeed: cannot read %s\n", paths[i].c_str());
      return 2;
    }
  }
  std::printf("our player, %d-bit build: seconds of audio per second of processor time (best of %d)\n",
              static_cast<int>(sizeof(void*) * 8), repeat);
  for (int mode : modes) {
    // The whole set is timed at once: Wine counts processor time in 10 ms steps.
    long long frames = 0;
    double best = -1;
    for (int r = 0; r < repeat; ++r) {
      const double start = CpuSeconds();
      frames = 0;
      for (const std::vector<uint8_t>& data : modules) {
        const long long n = RenderOnce(data, static_cast<xm::Interpolation>(mode));
        if (n == 0) {
          std::fprintf(stderr, "xmspeed: a module does not load\n");
          return 1;
        }
        frames += n;
      }
      const double seconds = CpuSeconds() - start;
      if (best < 0 || seconds < best) best = seconds;
    }
    const double audio = static_cast<double>(frames) / kRate;
    std::printf("%-6s %zu modules, %.1f s of audio: %.0fx\n", names[mode], modules.size(), audio,
                audio / std::max(best, 1e-9));
  }
  return 0;
}
