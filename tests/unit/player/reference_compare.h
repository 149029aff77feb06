#pragma once
// Native-only helpers shared by the comparisons with the reference player
// (libopenmpt): rendering with both players, loudness envelopes, dominant
// pitch per frame and row timelines.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace xm_compare {

struct Rendered {
  std::vector<int16_t> frames;  // interleaved stereo
  std::vector<std::tuple<int, int, uint64_t>> rows;  // order, row, first sample (ours only)
  bool ok = false;
  std::string error;
  size_t count() const { return frames.size() / 2; }
};

std::vector<uint8_t> ReadFile(const std::string& path);
std::string FindFolder(const std::vector<std::string>& candidates);
std::vector<std::string> ListFiles(const std::string& folder, const std::string& extension);

// Renders once, no loop, 44,100 Hz, cubic interpolation.
Rendered RenderOurs(const std::vector<uint8_t>& module);
Rendered RenderReference(const std::vector<uint8_t>& module);

// 10 ms RMS envelope of one channel (0 left, 1 right).
std::vector<double> Envelope(const Rendered& r, int channel);
double Correlation(const std::vector<double>& a, const std::vector<double>& b);
// Fraction of 1024-frame windows, loud in both channels, whose dominant
// frequencies in L and R agree within 3%; -1 when no window qualifies.
double PitchAgreement(const Rendered& r);
double PeakDbfs(const Rendered& r);

// Checks the reference's row timeline against ours: same (order, row) at
// each of our row starts, within one sample. Returns "" or a description of
// the first difference.
std::string CompareRowTimeline(const std::vector<uint8_t>& module, const Rendered& ours);

}  // namespace xm_compare
