#pragma once
// The generator's view of the Extended Module: the shared model and writer
// (tests/support/xm_file.h), the effect codes the score uses, and a writer
// that first checks the song makes sense (every order and cell names what
// exists, loops lie inside their samples).

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/xm_file.h"

namespace musicgen {

using xmfile::Cell;
using xmfile::Envelope;
using xmfile::EnvelopePoint;
using xmfile::Instrument;
using xmfile::kNoteOff;
using xmfile::Loop;
using xmfile::Module;
using xmfile::Pattern;
using xmfile::Sample;

// Effect column codes (FastTracker 2 numbering).
enum Effect : uint8_t {
  kArpeggio = 0x0,
  kPortaUp = 0x1,
  kPortaDown = 0x2,
  kTonePorta = 0x3,
  kVibrato = 0x4,
  kVolumeSlide = 0xA,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kExtended = 0xE,  // high nibble of the parameter picks the command
  kSetPanning = 0x8,
};
constexpr uint8_t kNoteDelay = 0xD0;       // Exx parameter high nibble: EDx
constexpr uint8_t kFineVolumeUp = 0xA0;    // EAx

// Checks the song, then serialises it. Fails (empty result, reason set) on a
// song that names what does not exist, on an odd or out-of-range channel
// count, and on anything the format cannot hold.
std::vector<uint8_t> WriteCheckedXm(const Module& module, std::string* reason);

}  // namespace musicgen
