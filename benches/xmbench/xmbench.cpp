// xmbench: renders the same XM modules with our player, libopenmpt and libxmp
// at a comparable interpolation, 44.1 kHz 16-bit stereo, each song once
// through, and prints seconds of audio per second of processor time, the
// ratios between the players, and the peak heap each player takes beyond the
// module's own size.
//
//   xmbench [--interp none|linear|cubic|all] [--repeat N] [--max-seconds S]
//           [--only ours|openmpt|xmp] [--synthetic] FILE.xm...
//
// --synthetic adds a dense 16-channel song built in code (always available);
// --only runs one player (for profiling it).
#include <libopenmpt/libopenmpt.hpp>
#include <xmp.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "player/xm_writer.h"
#include "benches/xmbench/heap_meter.h"
#ifdef XMBENCH_WITH_OUR_PLAYER
#include "player/xm_player.h"
#endif

namespace {

// Every player renders at this rate, so frames / kRate gives seconds of audio; 441000 frames are
// 10 s.
const int kRate = 44100;
// Frames per render call; the buffers hold kChunk * 2 int16 values, because stereo is interleaved.
const size_t kChunk = 1024;

// The values index kInterpNames and are compared with k in the --interp loop, so the two must keep
// the same order.
enum Interp { kNone, kLinear, kCubic };
const char* const kInterpNames[] = {"none", "linear", "cubic"};

// One player's result on one song, or a sum of them; ok is false when nothing was rendered.
struct Run {
  bool ok = false;
  double audioSeconds = 0;
  double cpuSeconds = 0;
  long long heapBeyondModule = 0;  // bytes
  bool absent = false;             // the player is not built here
};

// Processor time of the whole process, all threads included, not wall time.
double CpuNow() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Measures load + render of one song; `body` returns the frames rendered.
template <typename Body>
Run Measure(size_t moduleSize, Body body) {
  Run run;
  // The peak is restarted from what is in use now, so Peak() - before is the most the body ever
  // added. For example, before 100 KB, peak 900 KB and a 300 KB module give 500 KB; the figure can
  // be negative.
  const size_t before = heap_meter::InUse();
  heap_meter::ResetPeak();
  const double start = CpuNow();
  // The body loads, renders and frees its player; memory released inside it still leaves its mark
  // on the peak.
  const long long frames = body();
  run.cpuSeconds = CpuNow() - start;
  run.heapBeyondModule =
      static_cast<long long>(heap_meter::Peak() - before) - static_cast<long long>(moduleSize);
  // Each body returns 0 frames when loading fails, which is what marks the run as failed.
  run.ok = frames > 0;
  run.audioSeconds = static_cast<double>(frames) / kRate;
  return run;
}

#ifdef XMBENCH_WITH_OUR_PLAYER
Run Ours(const std::vector<uint8_t>& data, Interp interp, long long maxFrames) {
  return Measure(data.size(), [&]() -> long long {
    std::string reason;
    std::unique_ptr<xm::Player> player = xm::Player::Load(data.data(), data.size(), &reason, kRate);
    if (!player) return 0;
    // Looping is switched off so the song ends once through and Render returns a short count.
    player->SetLoop(false);
    player->SetInterpolation(interp == kNone     ? xm::Interpolation::kNone
                             : interp == kLinear ? xm::Interpolation::kLinear
                                                 : xm::Interpolation::kCubic);
    std::vector<int16_t> buffer(kChunk * 2);
    long long frames = 0;
    // Stops on a short render (the song's end) or once maxFrames is passed; the check comes before
    // the call, so the count can exceed maxFrames by up to one chunk.
    for (size_t n = kChunk; n == kChunk && frames < maxFrames;) {
      n = player->Render(buffer.data(), kChunk);
      frames += static_cast<long long>(n);
    }
    return frames;
  });
}
#endif

Run Openmpt(const std::vector<uint8_t>& data, Interp interp, long long maxFrames) {
  return Measure(data.size(), [&]() -> long long {
    std::ostringstream log;
    try {
      // The constructor throws when the data does not load; the catch turns that into 0 frames.
      openmpt::module module(data, log);
      // A repeat count of 0 plays the song once, so read_interleaved_stereo returns 0 at its end.
      module.set_repeat_count(0);
      module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH,
                              interp == kNone ? 1 : interp == kLinear ? 2 : 4);
      std::vector<int16_t> buffer(kChunk * 2);
      long long frames = 0;
      for (size_t n = kChunk; n > 0 && frames < maxFrames;) {
        n = module.read_interleaved_stereo(kRate, kChunk, buffer.data());
        frames += static_cast<long long>(n);
      }
      return frames;
    } catch (const std::exception&) {
      return 0;
    }
  });
}

Run Xmp(const std::vector<uint8_t>& data, Interp interp, long long maxFrames) {
  return Measure(data.size(), [&]() -> long long {
    xmp_context context = xmp_create_context();
    long long frames = 0;
    // Cleanup is nested to match: the player ends only if it started, the module is released only
    // if it loaded, and the context is always freed.
    if (xmp_load_module_from_memory(context, data.data(), static_cast<long>(data.size())) == 0) {
      if (xmp_start_player(context, kRate, 0) == 0) {
        xmp_set_player(context, XMP_PLAYER_INTERP,
                       interp == kNone     ? XMP_INTERP_NEAREST
                       : interp == kLinear ? XMP_INTERP_LINEAR
                                           : XMP_INTERP_SPLINE);
        xmp_frame_info info;
        while (frames < maxFrames && xmp_play_frame(context) == 0) {
          xmp_get_frame_info(context, &info);
          // A loop count above 0 means the song has wrapped to its start; that frame is left
          // uncounted.
          if (info.loop_count > 0) break;
          // buffer_size is in bytes and a 16-bit stereo frame takes 4, so 1764 bytes are 441
          // frames.
          frames += info.buffer_size / 4;
        }
        xmp_end_player(context);
      }
      xmp_release_module(context);
    }
    xmp_free_context(context);
    return frames;
  });
}

// Keeps the fastest of `repeat` runs (processor time is what is compared).
template <typename Player>
Run Best(Player player, const std::vector<uint8_t>& data, Interp interp, long long maxFrames,
         int repeat) {
  Run best;
  // The first failed run is returned at once, so a single failure marks the whole entry failed.
  for (int i = 0; i < repeat; ++i) {
    const Run run = player(data, interp, maxFrames);
    if (!run.ok) return run;
    // When a faster run replaces the best, the larger heap of the two is kept; heaps of slower
    // runs are dropped. Because best starts at 0, a negative heap from the first run becomes 0.
    if (!best.ok || run.cpuSeconds < best.cpuSeconds) {
      const long long heap = std::max(best.heapBeyondModule, run.heapBeyondModule);
      best = run;
      best.heapBeyondModule = heap;
    }
  }
  return best;
}

// Sixteen channels, every one busy: looped waveforms, a new note on every row,
// volume slides and vibrato, so that the mixer never rests.
std::vector<uint8_t> SyntheticSong() {
  xmfile::Module m;
  m.name = "xmbench 16ch";
  m.channels = 16;
  m.speed = 5;
  m.tempo = 157;
  // Eight instruments of one sample each: even ones 16-bit, lengths 256, 512, 1024 or 2048 frames.
  // The first four are saws scaled by 3/4 (at length 256, -24576 up to 24384), the last four
  // squares of ±24000.
  for (int w = 0; w < 8; ++w) {
    xmfile::Instrument ins;
    xmfile::Sample s;
    s.sixteenBit = w % 2 == 0;
    const int length = 256 << (w % 4);
    for (int i = 0; i < length; ++i) {
      const int saw = (i * 65536 / length) - 32768;
      const int square = i < length / 2 ? 24000 : -24000;
      s.frames.push_back(static_cast<int16_t>(w < 4 ? saw * 3 / 4 : square));
    }
    s.loopStart = 0;
    s.loopLength = static_cast<uint32_t>(length);
    // Instruments 0, 3 and 6 ping-pong; the rest loop forward, and panning steps by 32 from 0 to
    // 224.
    s.loop = w % 3 == 0 ? xmfile::Loop::kPingPong : xmfile::Loop::kForward;
    s.panning = static_cast<uint8_t>(32 * w);
    ins.samples.push_back(s);
    m.instruments.push_back(ins);
  }
  for (int p = 0; p < 8; ++p) {
    xmfile::Pattern pattern;
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 16; ++ch) {
        xmfile::Cell cell;
        // A checkerboard: each channel alternates note rows and effect rows, and on every row half
        // the channels strike a note.
        if ((row + ch) % 2 == 0) {
          // Notes span 25 to 72, and instruments cycle through 1 to 8.
          cell.note = static_cast<uint8_t>(25 + (row * 7 + ch * 5 + p * 3) % 48);
          cell.instrument = static_cast<uint8_t>(1 + (ch + p) % 8);
          // Volume-column values 0x30 to 0x4F set a volume of 32 to 63.
          cell.volume = static_cast<uint8_t>(0x10 + 0x20 + (row % 32));
        } else {
          cell.effect = ch % 2 ? 0xA : 0x4;  // volume slide / vibrato
          // 0x01 slides the volume down by 1; 0x46 is vibrato at speed 4, depth 6.
          cell.param = ch % 2 ? 0x01 : 0x46;
        }
        pattern.Set(row, ch, 16, cell);
      }
    }
    m.patterns.push_back(pattern);
  }
  // Twenty-four orders cycle through the eight patterns, so each one plays three times.
  for (int i = 0; i < 24; ++i) m.orders.push_back(static_cast<uint8_t>(i % 8));
  return xmfile::WriteXm(m, nullptr);
}

std::string Speed(const Run& run) {
  if (run.absent) return "n/a";
  if (!run.ok) return "failed";
  char text[32];
  // The floor of 1e-9 keeps a zero processor time from dividing by zero.
  std::snprintf(text, sizeof text, "%.0fx", run.audioSeconds / std::max(run.cpuSeconds, 1e-9));
  return text;
}

std::string Ratio(const Run& a, const Run& b) {
  if (!a.ok || !b.ok || a.absent || b.absent) return "-";
  char text[32];
  // The ratio of the two speeds: ours at 400x against xmp at 200x prints 2.00, and above 1 means a
  // is faster.
  std::snprintf(text, sizeof text, "%.2f", (a.audioSeconds / a.cpuSeconds) / (b.audioSeconds / b.cpuSeconds));
  return text;
}

std::string Kilobytes(const Run& run) {
  if (!run.ok || run.absent) return "-";
  return std::to_string(run.heapBeyondModule / 1024);
}

void Add(const Run& run, Run* total) {
  // A total stays absent only while every run added is absent.
  total->absent = total->absent && run.absent;
  if (!run.ok) return;
  total->ok = true;
  // Seconds are summed, so the total's speed is total audio over total processor time, weighting
  // long songs more than short ones.
  total->audioSeconds += run.audioSeconds;
  total->cpuSeconds += run.cpuSeconds;
  // The total's heap is the largest single song, not a sum.
  total->heapBeyondModule = std::max(total->heapBeyondModule, run.heapBeyondModule);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Interp> interps = {kCubic};
  int repeat = 3;
  double maxSeconds = 600;
  std::string only;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> modules;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--interp" && i + 1 < argc) {
      const std::string name = argv[++i];
      interps.clear();
      for (int k = 0; k < 3; ++k) {
        // "all" matches every name; an unknown name matches none and is rejected below.
        if (name == "all" || name == kInterpNames[k]) interps.push_back(static_cast<Interp>(k));
      }
      if (interps.empty()) {
        std::fprintf(stderr, "xmbench: unknown interpolation %s\n", name.c_str());
        return 2;
      }
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--max-seconds" && i + 1 < argc) {
      maxSeconds = std::atof(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--synthetic") {
      // The built-in song takes its place in the file order.
      modules.emplace_back("(built-in 16ch)", SyntheticSong());
    } else {
      std::vector<uint8_t> data;
      if (!files::ReadFileBytes(arg, &data)) {
        std::fprintf(stderr, "xmbench: cannot read %s\n", arg.c_str());
        return 2;
      }
      const size_t slash = arg.find_last_of('/');
      // Only the part after the last '/' is shown.
      modules.emplace_back(slash == std::string::npos ? arg : arg.substr(slash + 1), data);
    }
  }
  if (modules.empty()) {
    std::fprintf(stderr,
                 "usage: xmbench [--interp none|linear|cubic|all] [--repeat N] "
                 "[--max-seconds S] [--synthetic] FILE.xm...\n");
    return 2;
  }
  // The default of 600 s gives 26,460,000 frames.
  const long long maxFrames = static_cast<long long>(maxSeconds * kRate);
#ifndef XMBENCH_WITH_OUR_PLAYER
  std::printf("(our player is not built here: reference players only)\n");
#endif

  std::printf("speed: seconds of audio per second of processor time (best of %d); heap: peak KB "
              "beyond the module's size\n", repeat);
  std::printf("%-24s %-6s %7s | %8s %8s %8s | %8s %8s | %9s %9s %9s\n", "module", "interp",
              "audio s", "ours", "openmpt", "xmp", "ours/xmp", "ours/mpt", "heap ours",
              "openmpt", "xmp");
  for (Interp interp : interps) {
    Run totalOurs, totalMpt, totalXmp;
    // Totals start absent; Add clears that as soon as one run was made.
    totalOurs.absent = totalMpt.absent = totalXmp.absent = true;
    for (auto& module : modules) {
      const std::vector<uint8_t>& data = module.second;
      Run ours, mpt, xmp;
      ours.absent = mpt.absent = xmp.absent = true;
#ifdef XMBENCH_WITH_OUR_PLAYER
      // A --only value that names no player runs none of them, and every column prints n/a.
      if (only.empty() || only == "ours") ours = Best(Ours, data, interp, maxFrames, repeat);
#endif
      if (only.empty() || only == "openmpt") mpt = Best(Openmpt, data, interp, maxFrames, repeat);
      if (only.empty() || only == "xmp") xmp = Best(Xmp, data, interp, maxFrames, repeat);
      // The audio column shows the longest of the three renders; absent runs add 0.
      const double audio = std::max({ours.audioSeconds, mpt.audioSeconds, xmp.audioSeconds});
      std::printf("%-24.24s %-6s %7.1f | %8s %8s %8s | %8s %8s | %9s %9s %9s\n",
                  module.first.c_str(), kInterpNames[interp], audio, Speed(ours).c_str(),
                  Speed(mpt).c_str(), Speed(xmp).c_str(), Ratio(ours, xmp).c_str(),
                  Ratio(ours, mpt).c_str(), Kilobytes(ours).c_str(), Kilobytes(mpt).c_str(),
                  Kilobytes(xmp).c_str());
      Add(ours, &totalOurs);
      Add(mpt, &totalMpt);
      Add(xmp, &totalXmp);
    }
    // The total row is printed only when there is more than one module.
    if (modules.size() > 1) {
      std::printf("%-24s %-6s %7.1f | %8s %8s %8s | %8s %8s | %9s %9s %9s\n", "all (max heap)",
                  kInterpNames[interp],
                  std::max({totalOurs.audioSeconds, totalMpt.audioSeconds, totalXmp.audioSeconds}),
                  Speed(totalOurs).c_str(),
                  Speed(totalMpt).c_str(), Speed(totalXmp).c_str(), Ratio(totalOurs, totalXmp).c_str(),
                  Ratio(totalOurs, totalMpt).c_str(), Kilobytes(totalOurs).c_str(),
                  Kilobytes(totalMpt).c_str(), Kilobytes(totalXmp).c_str());
    }
  }
  return 0;
}
