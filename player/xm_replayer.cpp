// The replayer follows the original tracker's order of work: on the first
// tick of a row each channel reads its cell (note, instrument, volume column,
// effect) and runs the first-tick effects; on the other ticks it runs the
// continuous effects; every tick ends with envelopes, fadeout and
// auto-vibrato. Quirks of the original are kept where modules rely on them.
#include "player/xm_replayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "player/xm_player.h"

namespace xm {
namespace {

constexpr int kPeriodCount = 1936;  // 10 octaves of 12 notes, 16 finetune steps
constexpr uint16_t kMaxPeriod = 32000 - 1;
constexpr int kLinearSplit = 12 * 768;  // linear periods: 768 a octave, C-4 is 4608
// Transposed notes (from C-0 = 0) the original plays: B-(-1) to A#9.
constexpr int kLowestFinalNote = -1, kHighestFinalNote = 10 * 12 - 2;

// Periods of the 12 notes of the lowest Amiga octave in 8 finetune steps,
// starting one semitone below C; the other octaves are halvings.
const uint16_t kAmigaFinePeriods[96] = {
    907, 900, 894, 887, 881, 875, 868, 862, 856, 850, 844, 838, 832, 826, 820, 814,
    808, 802, 796, 791, 785, 779, 774, 768, 762, 757, 752, 746, 741, 736, 730, 725,
    720, 715, 709, 704, 699, 694, 689, 684, 678, 675, 670, 665, 660, 655, 651, 646,
    640, 636, 632, 628, 623, 619, 614, 610, 604, 601, 597, 592, 588, 584, 580, 575,
    570, 567, 563, 559, 555, 551, 547, 543, 538, 535, 532, 528, 524, 520, 516, 513,
    508, 505, 502, 498, 494, 491, 487, 484, 480, 477, 474, 470, 467, 463, 460, 457};

// Half a sine period, 0..255, for vibrato and tremolo.
const uint8_t kVibratoSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                  224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                  212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

int AutoVibratoSine(uint8_t pos) {
  return -static_cast<int>(std::lround(64.0 * std::sin(pos * (6.283185307179586 / 256.0))));
}

const Cell kEmptyCell{};

uint8_t High(uint8_t byte) { return byte >> 4; }

// 3xx, 5xy or a tone portamento in the volume column: the note is a target.
bool TonePortamento(const Cell& cell) {
  return cell.effect == kTonePorta || cell.effect == kTonePortaVolumeSlide ||
         High(cell.volume) == kVolumeColumnTonePorta;
}

// A volume column byte that sets the volume (0x10-0x50: 0 to 64).
bool SetsVolume(uint8_t volumeColumn) { return volumeColumn >= 0x10 && volumeColumn <= 0x50; }

// Portamentos up and down, coarse and fine: the period moves by `amount`
// and the note is heard there at once. Up stops at period 1; down, the
// original compares as a signed 16-bit value, so a period pushed past 32767
// is not held back and goes on wrapping round.
void SlidePeriodUp(Channel& ch, int amount) {
  ch.realPeriod = static_cast<uint16_t>(ch.realPeriod - amount);
  if (static_cast<int16_t>(ch.realPeriod) < 1) ch.realPeriod = 1;
  ch.outPeriod = ch.realPeriod;
}

void SlidePeriodDown(Channel& ch, int amount) {
  ch.realPeriod = static_cast<uint16_t>(ch.realPeriod + amount);
  if (static_cast<int16_t>(ch.realPeriod) >= kMaxPeriod) ch.realPeriod = kMaxPeriod;
  ch.outPeriod = ch.realPeriod;
}

// Vibrato and tremolo depth at `pos` (0..255) for waveform `wave` (0 sine,
// 1 ramp, 2 and 3 square), before the sign. The ramp turns round where the
// byte `rampSign` is negative.
int WaveformAmount(int wave, uint8_t pos, uint8_t rampSign) {
  const uint8_t index = (pos >> 2) & 0x1F;
  switch (wave) {
    case 0: return kVibratoSine[index];
    case 1: return static_cast<int8_t>(rampSign) < 0 ? ~(index << 3) & 0xFF : index << 3;
    default: return 255;
  }
}

}  // namespace

double PeriodToFrequency(uint16_t period, bool linear) {
  if (period == 0) return 0;
  if (linear) {
    // The original splits (12 * 768 - period), taken as 16 bits, into an
    // octave and a step within it and shifts by (14 - octave) & 31, so a
    // period past 9216 wraps round to other octaves: most of them hold the
    // sample still, some play it very fast (the tracker's recording of
    // FreqWraparound freezes from period 9303 on, and races at 14336).
    const uint32_t inverse = static_cast<uint16_t>(kLinearSplit - period);
    const int octave = static_cast<int>(inverse / 768), step = static_cast<int>(inverse % 768);
    const int shift = (14 - octave) & 31;
    return 8363.0 * std::exp2((step - (kLinearSplit - 4608)) / 768.0 + 14 - shift);
  }
  return 8363.0 * 1712.0 / period;
}

// Effect column: what runs on the row's first tick and on the other ticks,
// one row per code in code order (checked at compile time).
constexpr Replayer::EffectRow Replayer::kEffects[kEffectCount] = {
    {kArpeggio, nullptr, &Replayer::Arpeggio},
    {kPortaUp, nullptr, &Replayer::PortaUp},
    {kPortaDown, nullptr, &Replayer::PortaDown},
    {kTonePorta, nullptr, &Replayer::TonePorta},  // speed and target taken with the note
    {kVibrato, nullptr, &Replayer::VibratoEffect},
    {kTonePortaVolumeSlide, nullptr, &Replayer::TonePortaVolumeSlide},
    {kVibratoVolumeSlide, nullptr, &Replayer::VibratoVolumeSlide},
    {kTremolo, nullptr, &Replayer::Tremolo},
    {kSetPanning, &Replayer::SetPanning, nullptr},
    {kSampleOffset, nullptr, nullptr},  // taken with the note
    {kVolumeSlide, nullptr, &Replayer::VolumeSlide},
    {kPositionJump, &Replayer::PositionJump, nullptr},
    {kSetVolume, &Replayer::SetVolume, nullptr},
    {kPatternBreak, &Replayer::PatternBreak, nullptr},
    {kExtended, &Replayer::ExtendedTickZero, &Replayer::ExtendedOtherTicks},
    {kSetSpeedTempo, &Replayer::SetSpeedTempo, nullptr},
    {kSetGlobalVolume, &Replayer::SetGlobalVolume, nullptr},
    {kGlobalVolumeSlide, nullptr, &Replayer::GlobalVolumeSlide},
    {0x12, nullptr, nullptr},  // I: none
    {0x13, nullptr, nullptr},  // J: none
    {kKeyOffAtTick, nullptr, &Replayer::KeyOffEffect},  // K00 taken with the note
    {kSetEnvelopePosition, &Replayer::SetEnvelopePosition, nullptr},
    {0x16, nullptr, nullptr},  // M: none
    {0x17, nullptr, nullptr},  // N: none
    {0x18, nullptr, nullptr},  // O: none
    {kPanningSlide, nullptr, &Replayer::PanningSlide},
    {0x1A, nullptr, nullptr},  // Q: none
    {kMultiRetrig, &Replayer::MultiRetrigTickZero, &Replayer::MultiRetrig},
    {0x1C, nullptr, nullptr},  // S: none
    {kTremor, nullptr, &Replayer::Tremor},
    {0x1E, nullptr, nullptr},  // U: none
    {0x1F, nullptr, nullptr},  // V: none
    {0x20, nullptr, nullptr},  // W: none
    {kExtraFinePorta, &Replayer::ExtraFinePorta, nullptr},
    {0x22, nullptr, nullptr},  // Y: none
    {0x23, nullptr, nullptr},  // Z: none
};

// Volume column, by the high nibble of its byte.
constexpr Replayer::EffectRow Replayer::kVolumeEffects[16] = {
    {kVolumeColumnNothing, nullptr, nullptr},
    {0x1, &Replayer::VolumeColumnSet, nullptr},  // 0x10-0x1F
    {0x2, &Replayer::VolumeColumnSet, nullptr},
    {0x3, &Replayer::VolumeColumnSet, nullptr},
    {0x4, &Replayer::VolumeColumnSet, nullptr},
    {0x5, &Replayer::VolumeColumnSet, nullptr},  // 0x50 is 64, more is held there
    {kVolumeColumnSlideDown, nullptr, &Replayer::VolumeColumnSlideDown},
    {kVolumeColumnSlideUp, nullptr, &Replayer::VolumeColumnSlideUp},
    {kVolumeColumnFineDown, &Replayer::VolumeColumnFineDown, nullptr},
    {kVolumeColumnFineUp, &Replayer::VolumeColumnFineUp, nullptr},
    {kVolumeColumnVibratoSpeed, &Replayer::VolumeColumnVibratoSpeed, nullptr},
    {kVolumeColumnVibrato, &Replayer::VolumeColumnVibratoDepth, &Replayer::VolumeColumnVibrato},
    {kVolumeColumnSetPanning, &Replayer::VolumeColumnSetPanning, nullptr},
    {kVolumeColumnPanLeft, nullptr, &Replayer::VolumeColumnPanLeft},
    {kVolumeColumnPanRight, nullptr, &Replayer::VolumeColumnPanRight},
    {kVolumeColumnTonePorta, nullptr, &Replayer::VolumeColumnTonePorta},  // speed and target taken with the note
};

constexpr bool Replayer::TablesInCodeOrder() {
  for (int i = 0; i < kEffectCount; ++i)
    if (kEffects[i].code != i) return false;
  for (int i = 0; i < 16; ++i)
    if (kVolumeEffects[i].code != i) return false;
  return true;
}

Replayer::Replayer(const Module& module) : module_(module) {
  static_assert(TablesInCodeOrder(), "a row of the effect tables is out of place");
  channels_.resize(module.channels);
  periods_.resize(kPeriodCount);
  if (module.linearFrequencies) {
    for (int i = 0; i < kPeriodCount; ++i) periods_[i] = static_cast<uint16_t>(7744 - 4 * i);
  } else {
    for (int i = 0; i < kPeriodCount; i += 2) {
      int half = i / 2;
      periods_[i] = static_cast<uint16_t>((kAmigaFinePeriods[half % 96] * 32) >> (half / 96));
    }
    for (int i = 1; i < kPeriodCount - 1; i += 2)
      periods_[i] = static_cast<uint16_t>((periods_[i - 1] + periods_[i + 1]) / 2);
    periods_[kPeriodCount - 1] = periods_[kPeriodCount - 2];
  }
  emptySample_.data8.assign(2 * kSampleGuard, 0);
  speed_ = module.initialSpeed;
  tempo_ = module.initialTempo;
  EnterOrder(0);
}

void Replayer::EnterOrder(int order) {
  order_ = order;
  pattern_ = module_.orders[order];
  // An order naming a pattern that is not stored plays an empty 64-row pattern.
  patternRows_ = pattern_ < static_cast<int>(module_.patterns.size()) ? module_.patterns[pattern_].rows : 64;
}

const Cell& Replayer::CellAt(int channel) const {
  if (pattern_ >= static_cast<int>(module_.patterns.size())) return kEmptyCell;
  const Pattern& p = module_.patterns[pattern_];
  if (p.cells.empty() || row_ >= p.rows) return kEmptyCell;
  return p.cells[static_cast<size_t>(row_) * module_.channels + channel];
}

uint64_t Replayer::RowKey() const {
  uint32_t hash = 2166136261u;  // FNV-1a over the loop counters
  for (const Channel& ch : channels_) hash = (hash ^ ch.loopCount) * 16777619u;
  return (static_cast<uint64_t>(order_) << 40) | (static_cast<uint64_t>(row_) << 32) | hash;
}

int Replayer::TickLength(int rate) const {
  return static_cast<int>(static_cast<int64_t>(rate) * 5 / (2 * tempo_));
}

uint16_t Replayer::NotePeriod(int index) const {
  return periods_[std::clamp(index, 0, kPeriodCount - 1)];
}

uint16_t Replayer::FinetunedPeriod(int finalNote, int8_t finetune) const {
  const int period = NotePeriod(finalNote * 16 + (finetune >> 3) + 16);
  if (!module_.wholeFinetune || (finetune & 7) == 0 || finalNote < 0) return static_cast<uint16_t>(period);
  if (module_.linearFrequencies)  // 64 periods a semitone: half a period a finetune unit
    return static_cast<uint16_t>(period + 4 * (finetune >> 3) - finetune / 2);
  // Between the two eighth-semitone periods of the lowest octave on either
  // side, by sixteenths, then moved to the note's octave.
  auto eighth = [](int i) {  // past the octave: the next one's periods, halved
    return i < 96 ? kAmigaFinePeriods[i] : kAmigaFinePeriods[i - 96] >> 1;
  };
  const int at = (finalNote % 12) * 8 + finetune / 16 + 8;
  const int toward = at + (finetune < 0 ? -1 : 1);
  const int weight = (finetune < 0 ? -finetune : finetune) & 15;
  return static_cast<uint16_t>(((eighth(at) * (16 - weight) + eighth(toward) * weight) * 2) >> (finalNote / 12));
}

bool Replayer::Tick(PlayerEvents* events, uint64_t sampleNow) {
  if (ended_) return false;
  bool tickZero = false;
  if (--tickCounter_ <= 0) {
    tickCounter_ = speed_;
    tickZero = true;
  }
  for (Channel& ch : channels_) ch.trigger = false;
  if (tickZero && patternDelayLeft_ == 0) {
    if (!loop_ && !visited_.insert(RowKey()).second) {
      ended_ = true;  // back at a row already played, in the same loop state
      return false;
    }
    if (events) events->OnRow(order_, row_, sampleNow);
    for (int c = 0; c < module_.channels; ++c) {
      NewNote(channels_[c], CellAt(c));
      UpdateEnvelopesAndVibrato(channels_[c]);
    }
  } else {
    // Also the first tick of a row repeated by a pattern delay.
    for (Channel& ch : channels_) {
      OtherTickEffects(ch);
      UpdateEnvelopesAndVibrato(ch);
    }
  }
  if (events) {
    for (const Channel& ch : channels_)
      if (ch.trigger && ch.instrumentNumber > 0)
        events->OnInstrument(ch.instrumentNumber, ch.noteNumber, sampleNow);
  }
  AdvancePosition();
  return true;
}

void Replayer::AdvancePosition() {
  if (tickCounter_ != 1) return;
  ++row_;
  if (patternDelay_ > 0) {
    patternDelayLeft_ = patternDelay_;
    patternDelay_ = 0;
  }
  if (patternDelayLeft_ > 0 && --patternDelayLeft_ > 0) --row_;
  if (breakFlag_) {
    breakFlag_ = false;
    row_ = breakRow_;
  }
  if (row_ >= patternRows_ || jumpFlag_) {
    // The break row stays in force after a pattern loop: the next pattern
    // then starts at the loop's row, as in the original.
    row_ = breakRow_;
    breakRow_ = 0;
    jumpFlag_ = false;
    int next = order_ + 1;
    // Past the end: the restart position. Without looping the song ends when
    // it comes back to a row it has played (checked as the row starts).
    if (next >= module_.songLength || next < 0) next = module_.restartPosition;
    EnterOrder(next);
    if (row_ >= patternRows_) row_ = 0;
  }
}

bool Replayer::NoteInRange(const Channel& ch, const Cell& cell) const {
  if (cell.note == 0 || cell.note > kNoteCount) return true;
  int relativeNote = ch.relativeNote;
  if (cell.instrument > 0 && !TonePortamento(cell)) {
    // A new instrument brings the relative note of its sample for this note.
    const int count = static_cast<int>(module_.instruments.size());
    const Instrument& ins = cell.instrument <= count ? module_.instruments[cell.instrument - 1] : emptyInstrument_;
    const uint8_t sampleIndex = ins.noteToSample[cell.note - 1];
    relativeNote = sampleIndex < ins.samples.size() ? ins.samples[sampleIndex].relativeNote : 0;
  }
  const int finalNote = cell.note - 1 + relativeNote;
  return finalNote >= kLowestFinalNote && finalNote <= kHighestFinalNote;
}

void Replayer::NewNote(Channel& ch, const Cell& stored) {
  // The original works out the transposed note as it reads the cell and
  // forgets a note outside its range entirely (the instrument next to it
  // still counts).
  Cell cell = stored;
  if (!NoteInRange(ch, cell)) cell.note = 0;
  TakeCell(ch, cell);
  const bool extended = cell.effect == kExtended;
  if (extended && High(cell.param) == kNoteDelay && (cell.param & 0x0F) != 0) return;  // all of it later
  const bool retriggerAtOnce = extended && cell.param == kRetrigger << 4;            // E90
  if (retriggerAtOnce || !TakeCellWithoutNote(ch, cell)) PlayNote(ch, cell);
  TickZeroEffects(ch);
}

void Replayer::TakeCell(Channel& ch, const Cell& cell) {
  ch.volumeColumn = cell.volume;
  auto vibrato = [](uint8_t effect) { return effect == kVibrato || effect == kVibratoVolumeSlide; };
  if (ch.effect == kArpeggio) {
    if (ch.param != 0) ch.outPeriod = ch.realPeriod;  // an arpeggio ends
  } else if (vibrato(ch.effect) && !vibrato(cell.effect)) {
    ch.outPeriod = ch.realPeriod;  // a vibrato ends
  }
  ch.effect = cell.effect;
  ch.param = cell.param;
  ch.cellNote = cell.note;
  ch.cellInstrument = cell.instrument;
  if (cell.instrument > 0) ch.instrumentNumber = cell.instrument;
}

bool Replayer::TakeCellWithoutNote(Channel& ch, const Cell& cell) {
  const uint8_t instrument = cell.instrument;
  if (High(ch.volumeColumn) == kVolumeColumnTonePorta) {
    if (ch.volumeColumn & 0x0F) ch.tonePortaSpeed = static_cast<uint16_t>((ch.volumeColumn & 0x0F) << 6);
    PreparePortamento(ch, cell, instrument);
  } else if (cell.effect == kTonePorta || cell.effect == kTonePortaVolumeSlide) {
    if (cell.effect == kTonePorta && cell.param != 0)
      ch.tonePortaSpeed = static_cast<uint16_t>(cell.param << 2);
    PreparePortamento(ch, cell, instrument);
  } else if (cell.effect == kKeyOffAtTick && cell.param == 0) {  // K00: key off, the note is not played
    ReleaseNote(ch, instrument);
  } else if (cell.note == 0) {
    if (instrument) RestartInstrument(ch);
  } else {
    return false;
  }
  return true;
}

void Replayer::PlayNote(Channel& ch, const Cell& cell) {
  if (cell.note == kNoteOff) {
    ReleaseNote(ch, cell.instrument);
    return;
  }
  TriggerNote(ch, cell.note, cell.effect, cell.param);
  if (cell.instrument) RestartInstrument(ch);
}

void Replayer::ReleaseNote(Channel& ch, uint8_t instrument) {
  KeyOff(ch);
  if (instrument) ResetVolumes(ch);
}

void Replayer::RestartInstrument(Channel& ch) {
  ResetVolumes(ch);
  TriggerInstrument(ch);
}

void Replayer::TriggerNote(Channel& ch, uint8_t note, uint8_t effect, uint8_t param) {
  if (note == kNoteOff) {
    KeyOff(ch);
    return;
  }
  if (note == 0) {
    note = ch.noteNumber;  // retrigger the last note
    if (note == 0) return;
  }
  ch.noteNumber = note;
  const int count = static_cast<int>(module_.instruments.size());
  const Instrument* ins = (ch.instrumentNumber >= 1 && ch.instrumentNumber <= count)
                              ? &module_.instruments[ch.instrumentNumber - 1]
                              : &emptyInstrument_;
  ch.instrument = ins;
  const uint8_t sampleIndex = ins->noteToSample[std::min<int>(note, kNoteCount) - 1];
  const Sample* s = sampleIndex < ins->samples.size() ? &ins->samples[sampleIndex] : &emptySample_;
  ch.sample = s;
  ch.relativeNote = s->relativeNote;
  ch.defaultVolume = s->volume;
  ch.defaultPanning = s->panning;

  const int finalNote = note - 1 + s->relativeNote;  // from 0
  if (finalNote < kLowestFinalNote || finalNote > kHighestFinalNote) return;  // not played

  // The lowest note, one below C-0, restarts the sample at the period it had.
  if (finalNote >= 0) {
    ch.finetune = s->finetune;
    if (effect == kExtended && High(param) == kSetFinetune)
      ch.finetune = static_cast<int8_t>(((param & 0x0F) << 4) - 128);
    ch.outPeriod = ch.realPeriod = FinetunedPeriod(finalNote, ch.finetune);
  }
  ch.trigger = true;
  if (effect == kSampleOffset) {
    if (param) ch.sampleOffset = param;
    ch.startFrame = static_cast<uint32_t>(ch.sampleOffset) << 8;
  } else {
    ch.startFrame = 0;
  }
}

void Replayer::ResetVolumes(Channel& ch) {
  ch.realVolume = ch.outVolume = ch.defaultVolume;
  ch.outPanning = ch.defaultPanning;
}

void Replayer::TriggerInstrument(Channel& ch) {
  if (!(ch.waveControl & 0x04)) ch.vibratoPos = 0;
  if (!(ch.waveControl & 0x40)) ch.tremoloPos = 0;
  ch.retrigCount = 0;
  ch.tremorPos = 0;
  ch.keyOff = false;
  const Instrument* ins = ch.instrument;
  if (!ins) return;
  if (ins->volumeEnvelope.enabled) {
    ch.volumeEnvelope.tick = 0xFFFF;  // the next tick moves it to 0
    ch.volumeEnvelope.point = 0;
  }
  if (ins->panningEnvelope.enabled) {
    ch.panningEnvelope.tick = 0xFFFF;
    ch.panningEnvelope.point = 0;
  }
  ch.fadeoutSpeed = ins->fadeout;
  ch.fadeoutVolume = 32768;
  if (ins->vibratoDepth > 0) {
    ch.autoVibratoPos = 0;
    if (ins->vibratoSweep > 0) {
      ch.autoVibratoAmp = 0;
      ch.autoVibratoSweep = static_cast<uint16_t>((ins->vibratoDepth << 8) / ins->vibratoSweep);
    } else {
      ch.autoVibratoAmp = static_cast<uint16_t>(ins->vibratoDepth << 8);
      ch.autoVibratoSweep = 0;
    }
  }
}

void Replayer::KeyOff(Channel& ch) {
  ch.keyOff = true;
  const Instrument* ins = ch.instrument ? ch.instrument : &emptyInstrument_;
  const Envelope& vol = ins->volumeEnvelope;
  if (vol.enabled) {
    uint16_t at = vol.points[ch.volumeEnvelope.point].tick;
    if (ch.volumeEnvelope.tick >= at) ch.volumeEnvelope.tick = static_cast<uint16_t>(at - 1);
  } else {
    ch.realVolume = ch.outVolume = 0;  // no envelope: key off cuts the note
  }
  // The original rewinds the panning envelope only when it has no sustain.
  const Envelope& pan = ins->panningEnvelope;
  if (!pan.sustainOn) {
    uint16_t at = pan.points[ch.panningEnvelope.point].tick;
    if (ch.panningEnvelope.tick >= at) ch.panningEnvelope.tick = static_cast<uint16_t>(at - 1);
  }
}

void Replayer::PreparePortamento(Channel& ch, const Cell& cell, uint8_t instrument) {
  if (cell.note > 0) {
    if (cell.note == kNoteOff) {
      KeyOff(ch);
    } else {
      const int finalNote = cell.note - 1 + ch.relativeNote;
      const int index = finalNote * 16 + (ch.finetune >> 3) + 16;
      if (index >= 0 && index < kPeriodCount) {
        ch.targetPeriod = FinetunedPeriod(finalNote, ch.finetune);
        if (ch.targetPeriod == ch.realPeriod)
          ch.portaDirection = 0;
        else
          ch.portaDirection = ch.targetPeriod > ch.realPeriod ? 1 : 2;
      }
    }
  }
  if (instrument > 0) {
    ResetVolumes(ch);
    if (cell.note != kNoteOff) TriggerInstrument(ch);
  }
}

uint16_t Replayer::RelocatePeriod(uint16_t period, int semitones, const Channel& ch) const {
  // Finds the note nearest to `period` for the channel's finetune (the
  // original's fixed eight-step search), then moves it by `semitones`.
  const int fine = (ch.finetune >> 3) + 16;
  int lo = 0, hi = 8 * 12;
  for (int i = 0; i < 8; ++i) {
    int mid = (lo + hi) >> 1;
    int index = std::clamp(mid * 16 + fine - 8, 0, kPeriodCount - 1);
    if (period >= periods_[index])
      hi = mid;
    else
      lo = mid;
  }
  int twice = lo * 32 + fine * 2 + semitones * 32;
  if (twice >= (8 * 12 * 16 + 15) * 2 - 1) twice = (8 * 12 * 16 + 16) * 2;  // clamps high notes
  return NotePeriod(twice >> 1);
}

void Replayer::TickZeroEffects(Channel& ch) {
  EffectFn volume = kVolumeEffects[High(ch.volumeColumn)].tickZero;
  if (volume) (this->*volume)(ch, ch.volumeColumn & 0x0F);
  if (ch.effect == kArpeggio && ch.param == 0) return;  // an empty effect column
  EffectFn effect = kEffects[ch.effect].tickZero;
  if (effect) (this->*effect)(ch, ch.param);
}

void Replayer::OtherTickEffects(Channel& ch) {
  EffectFn volume = kVolumeEffects[High(ch.volumeColumn)].otherTicks;
  if (volume) (this->*volume)(ch, ch.volumeColumn & 0x0F);
  if (ch.effect == kArpeggio && ch.param == 0) return;  // an empty effect column
  EffectFn effect = kEffects[ch.effect].otherTicks;
  if (effect) (this->*effect)(ch, ch.param);
}

// ---- Effect column, first tick ----

void Replayer::SetPanning(Channel& ch, uint8_t param) { ch.outPanning = param; }

void Replayer::PositionJump(Channel&, uint8_t param) {
  order_ = param - 1;  // the advance adds one
  breakRow_ = 0;
  jumpFlag_ = true;
}

void Replayer::SetVolume(Channel& ch, uint8_t param) {
  ch.realVolume = ch.outVolume = std::min<uint8_t>(param, 64);
}

void Replayer::PatternBreak(Channel&, uint8_t param) {
  jumpFlag_ = true;
  int row = (param >> 4) * 10 + (param & 0x0F);
  breakRow_ = row <= 63 ? row : 0;
}

void Replayer::ExtendedTickZero(Channel& ch, uint8_t param) {
  uint8_t x = param & 0x0F;
  switch (High(param)) {
    case kFinePortaUp:
      if (x == 0) x = ch.finePortaUpSpeed;
      ch.finePortaUpSpeed = x;
      SlidePeriodUp(ch, x << 2);
      break;
    case kFinePortaDown:
      if (x == 0) x = ch.finePortaDownSpeed;
      ch.finePortaDownSpeed = x;
      SlidePeriodDown(ch, x << 2);
      break;
    case kGlissandoControl: ch.glissando = x != 0; break;
    case kVibratoWaveform: ch.waveControl = static_cast<uint8_t>((ch.waveControl & 0xF0) | x); break;
    case kPatternLoop:
      if (x == 0) {
        ch.loopRow = static_cast<uint8_t>(row_);
      } else if (ch.loopCount == 0 || --ch.loopCount > 0) {
        if (ch.loopCount == 0) ch.loopCount = x;
        breakRow_ = ch.loopRow;
        breakFlag_ = true;
      }
      break;
    case kTremoloWaveform: ch.waveControl = static_cast<uint8_t>((x << 4) | (ch.waveControl & 0x0F)); break;
    case kFineVolumeUp:
      if (x == 0) x = ch.fineVolumeUpSpeed;
      ch.fineVolumeUpSpeed = x;
      ch.realVolume = static_cast<int16_t>(std::min(ch.realVolume + x, 64));
      ch.outVolume = ch.realVolume;
      break;
    case kFineVolumeDown:
      if (x == 0) x = ch.fineVolumeDownSpeed;
      ch.fineVolumeDownSpeed = x;
      ch.realVolume = static_cast<int16_t>(std::max(ch.realVolume - x, 0));
      ch.outVolume = ch.realVolume;
      break;
    case kNoteCut:  // EC0 cuts at once
      if (x == 0) ch.realVolume = ch.outVolume = 0;
      break;
    case kPatternDelay:
      if (patternDelayLeft_ == 0) patternDelay_ = x + 1;
      break;
    default: break;
  }
}

void Replayer::SetSpeedTempo(Channel&, uint8_t param) {
  if (param >= 32) {
    tempo_ = param;
  } else if (param > 0) {
    speed_ = tickCounter_ = param;
  }
}

void Replayer::SetGlobalVolume(Channel&, uint8_t param) { globalVolume_ = std::min<int>(param, 64); }

namespace {
// Places an envelope at `tick` the way the original does (including its
// habit of not interpolating when the tick falls on a point).
void PlaceEnvelope(const Envelope& env, Channel::EnvelopeState& state, int tick) {
  state.tick = static_cast<uint16_t>(tick - 1);
  int point = 0;
  bool hold = true;
  if (env.count > 1) {
    ++point;
    for (int i = 0; i < env.count - 1; ++i) {
      if (tick < env.points[point].tick) {
        --point;
        int into = tick - env.points[point].tick;
        if (into == 0) {
          hold = false;
          break;
        }
        int dx = env.points[point + 1].tick - env.points[point].tick;
        if (dx <= 0) {
          hold = true;
          break;
        }
        int dy = env.points[point + 1].value - env.points[point].value;
        state.delta = dy * 65536 / dx;
        state.value = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t{state.delta} * (into - 1) + env.points[point].value * 65536, 0, 64 * 65536));
        ++point;
        hold = false;
        break;
      }
      ++point;
    }
    if (hold) --point;
  }
  // Envelopes whose ticks do not grow can leave the search outside the points.
  point = std::clamp(point, 0, std::max(env.count - 1, 0));
  if (hold) {
    state.delta = 0;
    state.value = env.points[point].value << 16;
  }
  state.point = static_cast<uint8_t>(point);
}
}  // namespace

void Replayer::SetEnvelopePosition(Channel& ch, uint8_t param) {
  const Instrument* ins = ch.instrument;
  if (!ins) return;
  if (ins->volumeEnvelope.enabled) PlaceEnvelope(ins->volumeEnvelope, ch.volumeEnvelope, param);
  // The original moves the panning envelope only when the volume envelope
  // has its sustain flag set.
  if (ins->volumeEnvelope.sustainOn && ins->panningEnvelope.enabled)
    PlaceEnvelope(ins->panningEnvelope, ch.panningEnvelope, param);
}

void Replayer::ExtraFinePorta(Channel& ch, uint8_t param) {
  uint8_t x = param & 0x0F;
  if (High(param) == kExtraFineUp) {
    if (x == 0) x = ch.extraFineUpSpeed;
    ch.extraFineUpSpeed = x;
    SlidePeriodUp(ch, x);
  } else if (High(param) == kExtraFineDown) {
    if (x == 0) x = ch.extraFineDownSpeed;
    ch.extraFineDownSpeed = x;
    SlidePeriodDown(ch, x);
  }
}

void Replayer::MultiRetrigTickZero(Channel& ch, uint8_t param) {
  if (param & 0x0F) ch.retrigSpeed = param & 0x0F;
  if (param >> 4) ch.retrigVolume = param >> 4;
  // On the first tick the original counts too, unless the volume column sets
  // a volume other than 0 (it keeps the column's volume less 16 and tests it
  // for zero).
  if (!SetsVolume(ch.volumeColumn) || ch.volumeColumn == 0x10) DoMultiRetrig(ch);
}

// ---- Effect column, other ticks ----

void Replayer::Arpeggio(Channel& ch, uint8_t param) {
  // The original indexes a 16-entry table by the tick counter (which counts
  // down), and reads past it at 16 ticks per row and more.
  int t = tickCounter_;
  int step = t > 16 ? 2 : (t == 16 ? 0 : t % 3);
  if (step == 0) {
    ch.outPeriod = ch.realPeriod;
  } else {
    int semitones = step == 1 ? (param >> 4) : (param & 0x0F);
    ch.outPeriod = RelocatePeriod(ch.realPeriod, semitones, ch);
  }
}

void Replayer::PortaUp(Channel& ch, uint8_t param) {
  if (param == 0) param = ch.portaUpSpeed;
  ch.portaUpSpeed = param;
  SlidePeriodUp(ch, param << 2);
}

void Replayer::PortaDown(Channel& ch, uint8_t param) {
  if (param == 0) param = ch.portaDownSpeed;
  ch.portaDownSpeed = param;
  SlidePeriodDown(ch, param << 2);
}

void Replayer::DoTonePorta(Channel& ch) {
  if (ch.portaDirection == 0) return;
  if (ch.portaDirection > 1) {
    ch.realPeriod = static_cast<uint16_t>(ch.realPeriod - ch.tonePortaSpeed);
    if (static_cast<int16_t>(ch.realPeriod) <= static_cast<int16_t>(ch.targetPeriod)) {
      ch.portaDirection = 1;
      ch.realPeriod = ch.targetPeriod;
    }
  } else {
    ch.realPeriod = static_cast<uint16_t>(ch.realPeriod + ch.tonePortaSpeed);
    if (ch.realPeriod >= ch.targetPeriod) {
      ch.portaDirection = 1;
      ch.realPeriod = ch.targetPeriod;
    }
  }
  ch.outPeriod = ch.glissando ? RelocatePeriod(ch.realPeriod, 0, ch) : ch.realPeriod;
}

void Replayer::TonePorta(Channel& ch, uint8_t) { DoTonePorta(ch); }

void Replayer::Vibrato(Channel& ch) {
  const int wave = ch.waveControl & 3;
  const int amount = (WaveformAmount(wave, ch.vibratoPos, ch.vibratoPos) * ch.vibratoDepth) >> 5;
  ch.outPeriod = static_cast<uint16_t>(static_cast<int8_t>(ch.vibratoPos) < 0 ? ch.realPeriod - amount
                                                                               : ch.realPeriod + amount);
  ch.vibratoPos = static_cast<uint8_t>(ch.vibratoPos + ch.vibratoSpeed);
}

void Replayer::VibratoEffect(Channel& ch, uint8_t param) {
  if (param & 0x0F) ch.vibratoDepth = param & 0x0F;
  if (param & 0xF0) ch.vibratoSpeed = static_cast<uint8_t>((param >> 4) << 2);
  Vibrato(ch);
}

void Replayer::TonePortaVolumeSlide(Channel& ch, uint8_t param) {
  DoTonePorta(ch);
  DoVolumeSlide(ch, param);
}

void Replayer::VibratoVolumeSlide(Channel& ch, uint8_t param) {
  Vibrato(ch);
  DoVolumeSlide(ch, param);
}

void Replayer::Tremolo(Channel& ch, uint8_t param) {
  if (param & 0x0F) ch.tremoloDepth = param & 0x0F;
  if (param & 0xF0) ch.tremoloSpeed = static_cast<uint8_t>((param >> 4) << 2);
  // The original turns the ramp round on the vibrato position, not the tremolo's.
  const int wave = (ch.waveControl >> 4) & 3;
  const int amount = (WaveformAmount(wave, ch.tremoloPos, ch.vibratoPos) * ch.tremoloDepth) >> 6;
  int volume = static_cast<int8_t>(ch.tremoloPos) < 0 ? std::max(ch.realVolume - amount, 0)
                                                        : std::min(ch.realVolume + amount, 64);
  ch.outVolume = static_cast<int16_t>(volume);
  ch.tremoloPos = static_cast<uint8_t>(ch.tremoloPos + ch.tremoloSpeed);
}

void Replayer::DoVolumeSlide(Channel& ch, uint8_t param) {
  if (param == 0) param = ch.volumeSlideSpeed;
  ch.volumeSlideSpeed = param;
  if ((param & 0xF0) == 0)
    ch.realVolume = static_cast<int16_t>(std::max(ch.realVolume - (param & 0x0F), 0));
  else
    ch.realVolume = static_cast<int16_t>(std::min(ch.realVolume + (param >> 4), 64));
  ch.outVolume = ch.realVolume;
}

void Replayer::VolumeSlide(Channel& ch, uint8_t param) { DoVolumeSlide(ch, param); }

void Replayer::ExtendedOtherTicks(Channel& ch, uint8_t param) {
  const int x = param & 0x0F;
  switch (High(param)) {
    case kRetrigger:  // every x ticks
      if (x != 0 && TickIndex() % x == 0) {
        TriggerNote(ch, 0, 0, 0);
        TriggerInstrument(ch);
      }
      break;
    case kNoteCut:  // at tick x
      if (TickIndex() == x) ch.realVolume = ch.outVolume = 0;
      break;
    case kNoteDelay:  // the whole cell takes effect at tick x
      if (TickIndex() == x) {
        TriggerNote(ch, ch.cellNote, 0, 0);
        if (ch.cellInstrument) ResetVolumes(ch);
        TriggerInstrument(ch);
        if (SetsVolume(ch.volumeColumn)) {
          ch.realVolume = ch.outVolume = ch.volumeColumn - 0x10;
        } else if (High(ch.volumeColumn) == kVolumeColumnSetPanning && ch.cellNote != kNoteOff) {
          // A delayed key off leaves the panning alone.
          ch.outPanning = static_cast<int16_t>((ch.volumeColumn & 0x0F) << 4);
        }
      }
      break;
    default: break;
  }
}

void Replayer::GlobalVolumeSlide(Channel& ch, uint8_t param) {
  if (param == 0) param = ch.globalVolumeSlideSpeed;
  ch.globalVolumeSlideSpeed = param;
  if ((param & 0xF0) == 0)
    globalVolume_ = std::max(globalVolume_ - (param & 0x0F), 0);
  else
    globalVolume_ = std::min(globalVolume_ + (param >> 4), 64);
}

void Replayer::KeyOffEffect(Channel& ch, uint8_t param) {
  if (TickIndex() == (param & 31)) KeyOff(ch);
}

void Replayer::PanningSlide(Channel& ch, uint8_t param) {
  if (param == 0) param = ch.panningSlideSpeed;
  ch.panningSlideSpeed = param;
  if ((param & 0xF0) == 0)
    ch.outPanning = static_cast<int16_t>(std::max(ch.outPanning - (param & 0x0F), 0));
  else
    ch.outPanning = static_cast<int16_t>(std::min(ch.outPanning + (param >> 4), 255));
}

void Replayer::MultiRetrig(Channel& ch, uint8_t param) {
  if (param & 0x0F) ch.retrigSpeed = param & 0x0F;
  if (param >> 4) ch.retrigVolume = param >> 4;
  DoMultiRetrig(ch);
}

void Replayer::DoMultiRetrig(Channel& ch) {
  uint8_t count = static_cast<uint8_t>(ch.retrigCount + 1);
  if (count < ch.retrigSpeed) {
    ch.retrigCount = count;
    return;
  }
  ch.retrigCount = 0;
  int v = ch.realVolume;
  switch (ch.retrigVolume) {
    case 0x1: v -= 1; break;
    case 0x2: v -= 2; break;
    case 0x3: v -= 4; break;
    case 0x4: v -= 8; break;
    case 0x5: v -= 16; break;
    case 0x6: v = (v >> 1) + (v >> 3) + (v >> 4); break;
    case 0x7: v >>= 1; break;
    case 0x9: v += 1; break;
    case 0xA: v += 2; break;
    case 0xB: v += 4; break;
    case 0xC: v += 8; break;
    case 0xD: v += 16; break;
    case 0xE: v = (v >> 1) + v; break;
    case 0xF: v += v; break;
    default: break;
  }
  ch.realVolume = ch.outVolume = static_cast<int16_t>(std::clamp(v, 0, 64));
  if (SetsVolume(ch.volumeColumn)) {
    ch.realVolume = ch.outVolume = ch.volumeColumn - 0x10;
  } else if (High(ch.volumeColumn) == kVolumeColumnSetPanning) {
    ch.outPanning = static_cast<int16_t>((ch.volumeColumn & 0x0F) << 4);
  }
  TriggerNote(ch, 0, 0, 0);
}

void Replayer::Tremor(Channel& ch, uint8_t param) {
  if (param == 0) param = ch.tremorParam;
  ch.tremorParam = param;
  uint8_t on = ch.tremorPos & 0x80;
  int left = (ch.tremorPos & 0x7F) - 1;
  if (left < 0) {
    if (on) {
      on = 0;
      left = param & 0x0F;
    } else {
      on = 0x80;
      left = param >> 4;
    }
  }
  ch.tremorPos = static_cast<uint8_t>(on | (left & 0x7F));
  ch.outVolume = on ? ch.realVolume : 0;
}

// ---- Volume column ----

void Replayer::VolumeColumnSet(Channel& ch, uint8_t) {
  ch.realVolume = ch.outVolume = static_cast<int16_t>(std::min(ch.volumeColumn - 0x10, 64));
}
void Replayer::VolumeColumnSlideDown(Channel& ch, uint8_t x) {
  ch.realVolume = ch.outVolume = static_cast<int16_t>(std::max(ch.realVolume - x, 0));
}
void Replayer::VolumeColumnSlideUp(Channel& ch, uint8_t x) {
  ch.realVolume = ch.outVolume = static_cast<int16_t>(std::min(ch.realVolume + x, 64));
}
void Replayer::VolumeColumnFineDown(Channel& ch, uint8_t x) { VolumeColumnSlideDown(ch, x); }
void Replayer::VolumeColumnFineUp(Channel& ch, uint8_t x) { VolumeColumnSlideUp(ch, x); }
void Replayer::VolumeColumnVibratoSpeed(Channel& ch, uint8_t x) {
  if (x) ch.vibratoSpeed = static_cast<uint8_t>(x << 2);
}
void Replayer::VolumeColumnVibratoDepth(Channel& ch, uint8_t x) {
  if (x) ch.vibratoDepth = x;
}
void Replayer::VolumeColumnVibrato(Channel& ch, uint8_t) { Vibrato(ch); }
void Replayer::VolumeColumnSetPanning(Channel& ch, uint8_t x) { ch.outPanning = static_cast<int16_t>(x << 4); }
void Replayer::VolumeColumnPanLeft(Channel& ch, uint8_t x) {
  // The original adds (256 - x) and keeps the carry, so a slide by 0 goes hard left.
  int sum = ch.outPanning + ((0 - x) & 0xFF);
  ch.outPanning = static_cast<int16_t>(sum < 256 ? 0 : sum - 256);
}
void Replayer::VolumeColumnPanRight(Channel& ch, uint8_t x) {
  ch.outPanning = static_cast<int16_t>(std::min(ch.outPanning + x, 255));
}
void Replayer::VolumeColumnTonePorta(Channel& ch, uint8_t) { DoTonePorta(ch); }

// ---- Envelopes, fadeout, auto-vibrato: every tick ----

namespace {
int32_t StepEnvelope(const Envelope& env, Channel::EnvelopeState& s, bool keyOff) {
  int point = std::min<int>(s.point, env.count - 1);  // the state may come from another instrument
  if (++s.tick == env.points[point].tick) {
    s.value = env.points[point].value << 16;
    ++point;
    if (env.loopOn) {
      --point;
      if (point == env.loopEnd && (!env.sustainOn || point != env.sustain || !keyOff)) {
        point = env.loopStart;
        s.tick = env.points[point].tick;
        s.value = env.points[point].value << 16;
      }
      ++point;
    }
    if (point < env.count) {
      if (env.sustainOn && !keyOff && point - 1 == env.sustain) {
        s.delta = 0;  // hold at the sustain point
      } else {
        s.point = static_cast<uint8_t>(point);
        s.delta = 0;
        int dx = env.points[point].tick - env.points[point - 1].tick;
        if (dx > 0) s.delta = (env.points[point].value - env.points[point - 1].value) * 65536 / dx;
      }
    } else {
      s.delta = 0;
    }
  } else {
    s.value = std::clamp(s.value + s.delta, 0, 64 << 16);
  }
  return s.value;
}

// A released note fades out by the instrument's fadeout on every tick.
void StepFadeout(Channel& ch) {
  if (!ch.keyOff || ch.fadeoutSpeed == 0) return;
  ch.fadeoutVolume -= ch.fadeoutSpeed;
  if (ch.fadeoutVolume <= 0) {
    ch.fadeoutVolume = 0;
    ch.fadeoutSpeed = 0;
  }
}

float FinalVolume(Channel& ch, const Instrument& ins, int globalVolume) {
  float envelopeVolume = 1.0f;
  if (ins.volumeEnvelope.enabled)
    envelopeVolume = StepEnvelope(ins.volumeEnvelope, ch.volumeEnvelope, ch.keyOff) / (64.0f * 65536.0f);
  return (ch.outVolume / 64.0f) * (globalVolume / 64.0f) * (ch.fadeoutVolume / 32768.0f) * envelopeVolume;
}

// The panning envelope moves the channel's panning within the room it has
// towards the nearer side.
uint8_t FinalPanning(Channel& ch, const Instrument& ins) {
  int envelopePan = 32 << 16;
  if (ins.panningEnvelope.enabled) envelopePan = StepEnvelope(ins.panningEnvelope, ch.panningEnvelope, ch.keyOff);
  int pan = std::clamp<int>(ch.outPanning, 0, 255);
  int room = 128 - std::abs(pan - 128);
  int64_t shift = (static_cast<int64_t>(envelopePan - (32 << 16)) * room) >> (16 + 5);
  return static_cast<uint8_t>(std::clamp<int64_t>(pan + shift, 0, 255));
}

// The auto-vibrato's depth this tick, 8.8 fixed point, moving its sweep on.
uint16_t AutoVibratoAmplitude(Channel& ch, const Instrument& ins) {
  if (ch.autoVibratoSweep == 0) return ch.autoVibratoAmp;
  // While the sweep runs a released note keeps the sweep step as its depth
  // (the original's behaviour).
  uint16_t amp = ch.autoVibratoSweep;
  if (!ch.keyOff) {
    amp = static_cast<uint16_t>(amp + ch.autoVibratoAmp);
    if ((amp >> 8) > ins.vibratoDepth) {
      amp = static_cast<uint16_t>(ins.vibratoDepth << 8);
      ch.autoVibratoSweep = 0;
    }
    ch.autoVibratoAmp = amp;
  }
  return amp;
}

// The instrument's auto-vibrato waveform at `pos`, -64..64.
int AutoVibratoWave(int type, uint8_t pos) {
  switch (type) {
    case 1: return pos > 127 ? 64 : -64;                  // square
    case 2: return (((pos >> 1) + 64) & 127) - 64;        // ramp up
    case 3: return (((-(pos >> 1)) + 64) & 127) - 64;     // ramp down
    default: return AutoVibratoSine(pos);
  }
}

uint16_t AutoVibratoPeriod(Channel& ch, const Instrument& ins) {
  const uint16_t amp = AutoVibratoAmplitude(ch, ins);
  ch.autoVibratoPos = static_cast<uint8_t>(ch.autoVibratoPos + ins.vibratoRate);
  const int value = (AutoVibratoWave(ins.vibratoType, ch.autoVibratoPos) * static_cast<int>(amp)) >> (6 + 8);
  const int period = ch.outPeriod + value;
  return static_cast<uint16_t>(period > kMaxPeriod || period < 0 ? 0 : period);
}
}  // namespace

void Replayer::UpdateEnvelopesAndVibrato(Channel& ch) {
  const Instrument& ins = ch.instrument ? *ch.instrument : emptyInstrument_;
  StepFadeout(ch);
  ch.finalVolume = FinalVolume(ch, ins, globalVolume_);
  ch.finalPanning = FinalPanning(ch, ins);
  ch.finalPeriod = ins.vibratoDepth > 0 ? AutoVibratoPeriod(ch, ins) : ch.outPeriod;
}

VoiceSettings Replayer::Voice(int channel) const {
  const Channel& ch = channels_[channel];
  VoiceSettings v;
  v.sample = ch.sample;
  v.trigger = ch.trigger;
  v.startFrame = ch.startFrame;
  v.period = ch.finalPeriod;
  v.volume = ch.finalVolume;
  v.panning = ch.finalPanning;
  return v;
}

}  // namespace xm
