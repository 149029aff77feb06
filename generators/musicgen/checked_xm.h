#pragma once
// The generator's XM: the names of the writer's model (player/xm_writer.h),
// the effect codes the score uses, and a writer that first checks the song
// makes sense (every order and cell names what exists, loops lie inside
// their samples).

#include <cstdint>
#include <string>
#include <vector>

#include "player/xm_module.h"
#include "player/xm_writer.h"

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

// Effect column codes: the player's own names.
using xm::kArpeggio;
using xm::kExtended;
using xm::kPatternBreak;
using xm::kPortaDown;
using xm::kPortaUp;
using xm::kSetPanning;
using xm::kTonePorta;
using xm::kTonePortaVolumeSlide;
using xm::kVibrato;
// Exy parameters as the score writes them: the sub-command in the high nibble.
constexpr uint8_t kNoteDelay = xm::kNoteDelay << 4;        // EDx
constexpr uint8_t kFineVolumeUp = xm::kFineVolumeUp << 4;  // EAx

// Checks the song, then serialises it. Fails (empty result, reason set) on a
// song that names what does not exist, on an odd or out-of-range channel
// count, and on anything the format cannot hold.
std::vector<uint8_t> WriteCheckedXm(const Module& module, std::string* reason);

}  // namespace musicgen
