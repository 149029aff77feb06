#pragma once
// Strict, bounds-checked reader of XM 1.04 files back into a Module, and the
// schedule of note hits that playback produces (order list, pattern breaks,
// note delays at constant speed and tempo).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generators/musicgen/xm_module.h"

namespace musicgen {

struct XmHeader {
  uint16_t version = 0;
  uint32_t headerSize = 0;
  bool linearFrequencies = false;
};

// Fills `module` from `data`. Returns false with a reason on any field that
// points outside the data, an unsupported packing, or a broken invariant.
bool ReadXm(const uint8_t* data, size_t size, Module* module, XmHeader* header, std::string* reason);

struct Hit {
  double seconds;  // from the start of the song
  int order, row, channel;
  int instrument;  // from 1
  int note;
};

// Every note that starts an instrument, once through the order list from the
// first entry (no loop). Speed and tempo stay as the header sets them; Fxx
// changes are reported as unsupported via `reason` and the walk stops.
std::vector<Hit> ScheduleHits(const Module& module, double* songSeconds, std::string* reason);

// Seconds per row at a speed (ticks per row) and tempo (BPM).
inline double RowSeconds(int speed, int tempo) { return speed * 2.5 / tempo; }

}  // namespace musicgen
