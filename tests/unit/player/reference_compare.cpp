/*
 * Renders an XM module once at 44,100 Hz, both with our xm::Player and with libopenmpt, into
 * interleaved 16-bit stereo, and measures the result. Each Rendered holds the frames, an ok flag
 * with an error text, and, for our player only, the row starts that Timeline collects from OnRow.
 * The measures are a 10 ms RMS envelope per channel, the Pearson correlation of two envelopes, the
 * agreement of left and right pitch found by an FFT, and the peak level in dBFS.
 * CompareRowTimeline opens a second reference instance and steps it to each of our row starts to
 * check where it is.
 */
#include "tests/unit/player/reference_compare.h"

#include "base/file_bytes.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

#include "player/xm_loader.h"
#include "player/xm_player.h"

namespace xm_compare {
namespace {

constexpr int kRate = 44100;
// 441 frames at kRate make each envelope window 10 ms long.
constexpr int kEnvelopeFrames = 441;

// `rows` must point at a live vector before the player fires its first event.
struct Timeline : xm::PlayerEvents {
  std::vector<std::tuple<int, int, uint64_t>>* rows;
  void OnRow(int order, int row, uint64_t sample) override { rows->emplace_back(order, row, sample); }
};

// Returns null when libopenmpt rejects the bytes; the caller owns a non-null result and must call
// openmpt_module_destroy.
openmpt_module* OpenReference(const std::vector<uint8_t>& module) {
  openmpt_module* m = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr);
  if (m) {
    // A filter length of 4 selects cubic interpolation, and a repeat count of 0 plays the song
    // once, so reading ends at the song's end.
    openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 4);
    openmpt_module_set_repeat_count(m, 0);
  }
  return m;
}

// In-place radix-2 transform; the bit-reversal step needs n to be a power of two, which the
// 1024-frame windows satisfy.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // `j` counts upward in bit-reversed order, so each pair is swapped exactly once, when i < j.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Butterflies double in span each pass, and `x` walks the twiddle factors e^(-2πik/len).
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / len;
    const std::complex<double> w(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> x(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * x;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        x *= w;
      }
    }
  }
}

// Dominant frequency in Hz of a window of one channel, or 0 unless it sounds
// in both halves of the window (a note starting or stopping inside it has no
// one pitch).
double DominantFrequency(const Rendered& r, size_t start, size_t n, int channel) {
  std::vector<std::complex<double>> a(n);
  double energy[2] = {0, 0};
  for (size_t i = 0; i < n; ++i) {
    const double v = r.frames[2 * (start + i) + channel];
    // `2 * i / n` is 0 for the first half of the window and 1 for the second, so each half's
    // energy is summed on its own.
    energy[2 * i / n] += v * v;
    // A Hann window, which reduces leakage between neighbouring bins.
    a[i] = v * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
  }
  // Each half covers n/2 frames, so sqrt(2 * energy / n) is that half's RMS; 300 is in raw 16-bit
  // sample units.
  if (std::sqrt(2 * energy[0] / n) < 300 || std::sqrt(2 * energy[1] / n) < 300) return 0;
  Fft(a);
  // Bins 0 and 1 are skipped so DC and the lowest bin never win; because best stays below n/2,
  // best + 1 is always in range.
  size_t best = 2;
  for (size_t k = 2; k < n / 2; ++k)
    if (std::abs(a[k]) > std::abs(a[best])) best = k;
  // Fits a parabola through the log magnitudes of the peak bin and its two neighbours to place the
  // peak between bins.
  const double l = std::log(std::abs(a[best - 1]) + 1e-9), c = std::log(std::abs(a[best]) + 1e-9),
               h = std::log(std::abs(a[best + 1]) + 1e-9);
  const double offset = 0.5 * (l - h) / (l - 2 * c + h);
  // With n = 1024 and a peak at bin 10 with offset 0, this gives 10 × 44100 / 1024 ≈ 430.7 Hz. A
  // flat top makes the denominator zero, so the offset is dropped.
  return (best + (std::isfinite(offset) ? offset : 0)) * kRate / n;
}

}  // namespace

// A file that cannot be read gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!files::ReadFileBytes(path, &bytes)) bytes.clear();
  return bytes;
}

// Returns the first candidate that exists and is a directory, or "" when none is.
std::string FindFolder(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates) {
    struct stat st;
    if (stat(c.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return c;
  }
  return "";
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // The name must be longer than the extension, so a file named just ".xm" is skipped. A
      // folder that cannot be opened gives an empty list.
      if (name.size() > extension.size() &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        names.push_back(name);
    }
    closedir(d);
  }
  // Sorting keeps the order of modules stable from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

Rendered RenderOurs(const std::vector<uint8_t>& module) {
  Rendered r;
  auto player = xm::Player::Load(module.data(), module.size(), &r.error, kRate);
  // On a failed load, r.ok stays false and r.error holds whatever Load wrote to it.
  if (!player) return r;
  Timeline timeline;
  timeline.rows = &r.rows;
  player->SetEvents(&timeline);
  std::vector<int16_t> block(2 * 4096);
  size_t n;
  while ((n = player->Render(block.data(), 4096)) > 0) r.frames.insert(r.frames.end(), block.begin(), block.begin() + 2 * n);
  r.ok = true;
  return r;
}

Rendered RenderReference(const std::vector<uint8_t>& module) {
  Rendered r;
  openmpt_module* m = OpenReference(module);
  if (!m) {
    r.error = "reference cannot load it";
    return r;
  }
  std::vector<int16_t> block(2 * 4096);
  size_t n;
  while ((n = openmpt_module_read_interleaved_stereo(m, kRate, 4096, block.data())) > 0)
    r.frames.insert(r.frames.end(), block.begin(), block.begin() + 2 * n);
  openmpt_module_destroy(m);
  r.ok = true;
  return r;
}

std::vector<double> Envelope(const Rendered& r, int channel) {
  // Any trailing partial window is dropped: 1000 frames give two windows, and the last 118 frames
  // are ignored.
  std::vector<double> e(r.count() / kEnvelopeFrames);
  for (size_t w = 0; w < e.size(); ++w) {
    double sum = 0;
    for (size_t i = 0; i < kEnvelopeFrames; ++i) {
      const double v = r.frames[2 * (w * kEnvelopeFrames + i) + channel];
      sum += v * v;
    }
    e[w] = std::sqrt(sum / kEnvelopeFrames);
  }
  return e;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  // Only the common prefix is compared. Fewer than two points, or a constant series, gives 0.
  const size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

double PitchAgreement(const Rendered& r) {
  constexpr size_t kWindow = 1024, kHop = 512;
  int counted = 0, agreed = 0;
  // Windows of 1024 frames overlap by half.
  for (size_t start = 0; start + kWindow <= r.count(); start += kHop) {
    const double left = DominantFrequency(r, start, kWindow, 0);
    // The right channel is analysed only when the left one sounds throughout the window.
    if (left <= 0) continue;
    const double right = DominantFrequency(r, start, kWindow, 1);
    if (right <= 0) continue;
    ++counted;
    // 0.0426 octaves is log2(1.03).
    if (std::fabs(std::log2(left / right)) < 0.0426) ++agreed;  // within 3%
  }
  return counted ? static_cast<double>(agreed) / counted : -1;
}

double PeakDbfs(const Rendered& r) {
  // Starting at 1 keeps a silent render at about -90.3 dBFS instead of -infinity; a sample of
  // -32768 reads as 0 dBFS.
  int peak = 1;
  for (int16_t v : r.frames) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return 20 * std::log10(peak / 32768.0);
}

std::string CompareRowTimeline(const std::vector<uint8_t>& module, const Rendered& ours) {
  openmpt_module* m = OpenReference(module);
  if (!m) return "reference cannot load it";
  std::vector<int16_t> scratch(2 * 4096);
  uint64_t at = 0;  // frames the reference has rendered
  // Reads and discards the reference's output in blocks of at most 4096 frames until `at` reaches
  // target; returns false if the reference ends first.
  auto advanceTo = [&](uint64_t target) {
    while (at < target) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(4096, target - at));
      const size_t got = openmpt_module_read_interleaved_stereo(m, kRate, want, scratch.data());
      if (got == 0) return false;
      at += got;
    }
    return true;
  };
  auto where = [&]() {
    return std::make_pair(openmpt_module_get_current_order(m), openmpt_module_get_current_row(m));
  };
  char text[200];
  std::string failure;
  std::string reason;
  auto parsed = xm::LoadModule(module.data(), module.size(), &reason);
  const int storedPatterns = parsed ? static_cast<int>(parsed->patterns.size()) : 256;
  std::pair<int, int> previous{-1, -1};
  uint64_t end = ours.count();
  for (const auto& [order, row, sample] : ours.rows) {
    // This check only runs when our loader parses the module; `parsed` is null otherwise.
    if (parsed && parsed->orders[order] >= storedPatterns) {
      // The reference stops at an order naming a pattern that is not
      // stored; we play it as 64 empty rows. Compare up to there.
      end = sample;
      break;
    }
    // Just before our row starts the reference must still be on the previous
    // row; two frames later it must be on this one.
    if (sample >= 2 && previous.first >= 0) {
      // For a row starting at 5292, the reference is advanced to 5291 and must still report the
      // previous row.
      if (!advanceTo(sample - 1) || where() != previous) {
        std::snprintf(text, sizeof text, "before order %d row %d (sample %llu) the reference is at %d/%d", order,
                      row, static_cast<unsigned long long>(sample), where().first, where().second);
        failure = text;
        break;
      }
    }
    // Then it is advanced to 5294, and must report this order and row.
    if (!advanceTo(sample + 2) || where() != std::make_pair(order, row)) {
      std::snprintf(text, sizeof text, "at order %d row %d (sample %llu) the reference is at %d/%d", order, row,
                    static_cast<unsigned long long>(sample), where().first, where().second);
      failure = text;
      break;
    }
    previous = {order, row};
  }
  if (failure.empty()) {
    // The reference ends where we do (it adds a fixed 0.1 s tail).
    advanceTo(UINT64_MAX);
    // For end = 42336 the expected length is 46746, and 46745 to 46747 are accepted.
    const uint64_t expected = end + kRate / 10;
    if (at + 1 < expected || at > expected + 1) {
      std::snprintf(text, sizeof text, "the reference renders %llu frames, ours %zu (+4410 tail)",
                    static_cast<unsigned long long>(at), ours.count());
      failure = text;
    }
  }
  // Every path that opened the module reaches this point.
  openmpt_module_destroy(m);
  return failure;
}

}  // namespace xm_compare
