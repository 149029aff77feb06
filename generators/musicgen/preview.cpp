// musicpreview: listens to a module the way a reviewer would, with
// libopenmpt as an independent player.
//   musicpreview MODULE.xm [OUT.wav]   renders once through, prints loudness
//                                      per 5 s window, clipping and per-channel
//                                      levels, and the two beat sets' figures.
//   musicpreview MODULE.xm --bounce OUT.ppm   plots the chip sprite's height.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "player/xm_loader.h"
#include "generators/musicgen/instruments.h"
#include "generators/musicgen/played_song.h"

namespace {

// Render and the WAV header share this rate; offsets below count interleaved stereo floats, two
// per frame.
constexpr int kRate = 44100;

// Writes a 44-byte header for 16-bit stereo PCM; frames holds interleaved samples, so its size
// times 2 is the data size in bytes.
void WriteWav(const std::string& path, const std::vector<int16_t>& frames) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = uint32_t(frames.size() * 2);
  // The RIFF size is 36 plus the data bytes; the byte rate is kRate*4 and the block align is 4,
  // for two 2-byte channels.
  out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(2), u32(kRate),
      u32(kRate * 4), u16(4), u16(16), out.write("data", 4), u32(bytes);
  out.write(reinterpret_cast<const char*>(frames.data()), bytes);
}

// Plays the module once through libopenmpt and returns interleaved stereo floats. A negative solo
// plays every channel; otherwise every channel except solo is muted. Loader messages go to log.
std::vector<float> Render(const std::vector<uint8_t>& data, int solo, std::string* log) {
  std::ostringstream messages;
  openmpt::module_ext mod(data, messages);
  *log = messages.str();
  // Zero repeats renders the song once, and 0 millibel keeps the master gain at unity so levels
  // can be compared.
  mod.set_repeat_count(0);
  mod.set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL, 0);
  if (solo >= 0) {
    auto* interactive = static_cast<openmpt::ext::interactive*>(mod.get_interface(openmpt::ext::interactive_id));
    for (int ch = 0; ch < mod.get_num_channels(); ++ch) interactive->set_channel_mute_status(ch, ch != solo);
  }
  std::vector<float> out, buffer(2 * 4096);
  for (;;) {
    size_t n = mod.read_interleaved_stereo(kRate, 4096, buffer.data());
    if (!n) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * n);
  }
  return out;
}

// Sums squares only up to the vector's end but divides by to - from, or by 1 when that span is
// empty.
double Rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to > from ? to - from : 1));
}
// Silence, or any value that is not positive, floors at -120 dB.
double Db(double v) { return v > 0 ? 20 * std::log10(v) : -120; }

// The sprite's bounce: a hit resets the phase, or lifts it by 0.2 s when it
// comes in the last 0.3 s of a bounce; the phase grows with time.
struct BounceFigures {
  int hits = 0, restarts = 0, lifts = 0;
  int repeats = 0;  // hits in the same instant as the one before
  double longestRest = 0;  // seconds spent at the lowest position in one go
};

// Steps the sprite at fps frames a second over [from, to), driven by hits of the set's instruments
// inside that window. The times keep the order of hits, which the replay records as time runs
// forward. When heights is given, it receives one height per step.
BounceFigures Bounce(const std::vector<musicgen::Hit>& hits, const std::vector<int>& set, double from, double to,
                     std::vector<float>* heights, double fps) {
  BounceFigures f;
  std::vector<double> times;
  for (const auto& h : hits)
    for (int i : set)
      if (h.instrument == i && h.seconds >= from && h.seconds < to) times.push_back(h.seconds);
  f.hits = int(times.size());
  // A phase of 0.5 or more is rest; starting there keeps the sprite down until the first hit.
  double phase = 0.5, t = from, rest = 0;
  size_t next = 0;
  for (; t < to; t += 1 / fps) {
    while (next < times.size() && times[next] <= t) {
      // Counts hits within a microsecond of the previous one; each of them still restarts or lifts
      // the bounce below.
      if (next && times[next] - times[next - 1] < 1e-6) ++f.repeats;
      // Example: a hit at phase 0.4 moves the phase to 0.2, raising the height from -0.186 to
      // -0.074. A hit at phase 0.1, or at rest, restarts the phase at 0.
      if (phase > 0.2 && phase < 0.5) phase -= 0.2, ++f.lifts;
      else phase = 0, ++f.restarts;
      ++next;
    }
    // A parabola from 0.15 at phase 0 down to -0.2 at phase 0.5; outside (-0.5, 0.5) the sprite
    // sits at -0.2.
    double y = (phase > -0.5 && phase < 0.5) ? 1.4 * (0.5 - phase) * (0.5 - phase) - 0.2 : -0.2;
    if (heights) heights->push_back(float(y));
    rest = phase >= 0.5 ? rest + 1 / fps : 0;
    if (rest > f.longestRest) f.longestRest = rest;
    phase += 1 / fps;
  }
  return f;
}

void PlotBounce(const std::string& path, const std::vector<float>& a, const std::vector<float>& b) {
  const int width = 1600, lane = 120, height = 2 * lane + 10;
  std::vector<unsigned char> img(size_t(width) * height * 3, 255);
  auto plot = [&](const std::vector<float>& ys, int top, unsigned char r, unsigned char g, unsigned char bl) {
    for (size_t i = 0; i < ys.size() && i < size_t(width); ++i) {
      // Maps height 0.15 to the lane's top row and -0.2 to its bottom row, since 0.35 / 0.35 * 119
      // = 119.
      int y = top + int((0.15 - ys[i]) / 0.35 * (lane - 1));
      for (int yy = y; yy < top + lane; ++yy) {
        unsigned char* p = &img[(size_t(yy) * width + i) * 3];
        // The curve's own pixel is black, and every pixel below it down to the lane's end takes
        // the lane colour.
        p[0] = yy == y ? 0 : r, p[1] = yy == y ? 0 : g, p[2] = yy == y ? 0 : bl;
      }
    }
  };
  plot(a, 0, 255, 200, 150);
  plot(b, lane + 10, 150, 200, 255);
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: musicpreview MODULE.xm [OUT.wav | --bounce OUT.ppm [FROM_S]]\n");
    return 2;
  }
  std::vector<uint8_t> data;
  if (!files::ReadFileBytes(argv[1], &data)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }

  std::string reason;
  std::unique_ptr<xm::Module> loaded = xm::LoadModule(data.data(), data.size(), &reason);
  if (!loaded) {
    std::fprintf(stderr, "not a valid module: %s\n", reason.c_str());
    return 1;
  }
  const xm::Module& module = *loaded;
  const musicgen::PlayedSong played = musicgen::PlayOnce(module);
  const std::vector<musicgen::Hit>& hits = played.hits;
  // The intro runs up to the restart position, and the loop is the rest of one pass.
  const double songSeconds = played.seconds, introSeconds = played.restartSeconds;

  if (argc >= 4 && std::strcmp(argv[2], "--bounce") == 0) {
    // Without FROM_S, the plot starts where the loop begins.
    double from = argc >= 5 ? std::atof(argv[4]) : introSeconds;
    std::vector<float> busy, kickSnare;
    Bounce(hits, musicgen::BusyBeatSet(), from, from + 16, &busy, 100);
    Bounce(hits, musicgen::KickSnareBeatSet(), from, from + 16, &kickSnare, 100);
    PlotBounce(argv[3], busy, kickSnare);
    std::printf("16 s from %.1f s at 100 px/s: busy set on top, kick+snare below\n", from);
    return 0;
  }

  std::printf("%zu bytes, %d patterns, %d orders, restart %d, %zu instruments\n", data.size(),
              int(module.patterns.size()), module.songLength, module.restartPosition, module.instruments.size());
  std::printf("song %.1f s (intro %.1f s, loop %.1f s)\n", songSeconds, introSeconds, songSeconds - introSeconds);
  for (int set = 0; set < 2; ++set) {
    const auto& instruments = set ? musicgen::KickSnareBeatSet() : musicgen::BusyBeatSet();
    BounceFigures f = Bounce(hits, instruments, 0, songSeconds, nullptr, 1000);
    std::vector<double> gaps;
    double last = -1;
    int close = 0;
    for (const auto& h : hits) {
      bool in = false;
      for (int i : instruments) in |= h.instrument == i;
      if (!in) continue;
      // Hits at the same instant (within 1e-9 s) do not form a gap, but last still moves on to
      // each hit.
      if (last >= 0 && h.seconds - last > 1e-9) {
        if (h.seconds - last < 0.2) ++close;
      }
      last = h.seconds;
    }
    // Simultaneous hits count once: the sprite sees moments, not notes.
    std::printf("%s: %d hits at %d moments, %.2f moments/s, %d restarts, %d lifts, %d gaps < 0.2 s, longest rest %.2f s\n",
                set ? "kick+snare set" : "busy set      ", f.hits, f.restarts + f.lifts - f.repeats,
                (f.restarts + f.lifts - f.repeats) / songSeconds, f.restarts - f.repeats, f.lifts, close, f.longestRest);
  }

  std::string log;
  std::vector<float> mix = Render(data, -1, &log);
  if (!log.empty()) std::printf("libopenmpt says:\n%s", log.c_str());
  size_t clipped = 0;
  float peak = 0;
  for (float v : mix) {
    peak = std::fmax(peak, std::fabs(v));
    // Counts single floats at or beyond full scale, in either channel.
    if (std::fabs(v) >= 1.0f) ++clipped;
  }
  std::printf("libopenmpt: %.1f s, peak %.1f dBFS, %zu clipped samples, RMS %.1f dB\n", mix.size() / 2.0 / kRate,
              Db(peak), clipped, Db(Rms(mix, 0, mix.size())));
  std::printf("RMS per 5 s:");
  // Each step covers 2 * 5 * 44100 floats, which is five seconds of stereo.
  for (size_t at = 0; at < mix.size(); at += 2 * 5 * kRate) std::printf(" %.0f", Db(Rms(mix, at, at + 2 * 5 * kRate)));
  std::printf("\n");
  for (int ch = 0; ch < module.channels; ++ch) {
    std::vector<float> solo = Render(data, ch, &log);
    float p = 0;
    for (float v : solo) p = std::fmax(p, std::fabs(v));
    // Loudness while the channel sounds: RMS over the 50 ms windows above -60 dB.
    const size_t window = 2 * kRate / 20;
    double sum = 0;
    size_t active = 0;
    // Windows are 4410 floats, 50 ms of stereo, and a trailing partial window is skipped. The time
    // share is the active windows times their length, divided by the whole render.
    for (size_t at = 0; at + window <= solo.size(); at += window) {
      double r = Rms(solo, at, at + window);
      if (Db(r) > -60) sum += r * r, ++active;
    }
    std::printf("  channel %2d: RMS %6.1f dB, while playing %6.1f dB (%3.0f%% of the time), peak %6.1f dB\n", ch,
                Db(Rms(solo, 0, solo.size())), active ? Db(std::sqrt(sum / active)) : -120.0,
                100.0 * active * window / solo.size(), Db(p));
  }
  if (argc >= 3) {
    std::vector<int16_t> pcm(mix.size());
    // Clamps to [-1, 1] before scaling, so values past full scale saturate at ±32767.
    for (size_t i = 0; i < mix.size(); ++i) pcm[i] = int16_t(std::lrint(std::fmax(-1.f, std::fmin(1.f, mix[i])) * 32767));
    WriteWav(argv[2], pcm);
  }
  return 0;
}
