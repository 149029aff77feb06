#pragma once
// The replayer: walks the order list tick by tick and keeps, per channel, the
// note, period, volume, panning, envelopes and effect memories the way the
// original tracker does. It produces per-channel voice settings for the mixer
// and knows nothing of output samples besides the tick length.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "player/xm_module.h"

namespace xm {

class PlayerEvents;

// Playback frequency in Hz of a period (0 for period 0).
double PeriodToFrequency(uint16_t period, bool linear);

// What the mixer needs from one channel after a tick.
struct VoiceSettings {
  const Sample* sample = nullptr;
  bool trigger = false;       // start `sample` from `startFrame` this tick
  uint32_t startFrame = 0;
  uint16_t period = 0;        // final period, 0 = silent
  float volume = 0;           // 0..1, every volume factor applied
  uint8_t panning = 128;      // 0 left .. 255 right
};

struct Channel {
  // The row's cell as read, kept for effects on later ticks.
  uint8_t volumeColumn = 0, effect = 0, param = 0;
  uint8_t cellNote = 0, cellInstrument = 0;

  uint8_t instrumentNumber = 0;  // last instrument named, 0..128
  uint8_t noteNumber = 0;        // last note played, 1..96
  const Instrument* instrument = nullptr;
  const Sample* sample = nullptr;
  int8_t relativeNote = 0;
  int8_t finetune = 0;

  uint16_t realPeriod = 0, outPeriod = 0, finalPeriod = 0, targetPeriod = 0;
  uint8_t portaDirection = 0;  // 0 none, 1 towards higher period, 2 lower
  bool glissando = false;

  int16_t realVolume = 0, outVolume = 0;
  uint8_t defaultVolume = 0, defaultPanning = 128;  // of the last sample triggered
  int16_t outPanning = 128;
  uint8_t finalPanning = 128;
  float finalVolume = 0;

  bool keyOff = false;
  int32_t fadeoutVolume = 0, fadeoutSpeed = 0;

  struct EnvelopeState {
    uint16_t tick = 0;
    uint8_t point = 0;
    int32_t value = 0;  // 16.16 fixed point, 0..64
    int32_t delta = 0;
  } volumeEnvelope, panningEnvelope;

  uint8_t autoVibratoPos = 0;
  uint16_t autoVibratoAmp = 0, autoVibratoSweep = 0;

  uint8_t vibratoPos = 0, vibratoSpeed = 0, vibratoDepth = 0;
  uint8_t tremoloPos = 0, tremoloSpeed = 0, tremoloDepth = 0;
  uint8_t waveControl = 0;  // low nibble vibrato, high nibble tremolo

  // Effect memories.
  uint8_t portaUpSpeed = 0, portaDownSpeed = 0;
  uint16_t tonePortaSpeed = 0;
  uint8_t finePortaUpSpeed = 0, finePortaDownSpeed = 0;
  uint8_t extraFineUpSpeed = 0, extraFineDownSpeed = 0;
  uint8_t volumeSlideSpeed = 0, fineVolumeUpSpeed = 0, fineVolumeDownSpeed = 0;
  uint8_t globalVolumeSlideSpeed = 0, panningSlideSpeed = 0;
  uint8_t sampleOffset = 0;
  uint8_t retrigSpeed = 0, retrigVolume = 0, retrigCount = 0;
  uint8_t tremorParam = 0, tremorPos = 0;

  uint8_t loopRow = 0, loopCount = 0;

  // Set during a tick for the mixer.
  bool trigger = false;
  uint32_t startFrame = 0;
};

class Replayer {
 public:
  explicit Replayer(const Module& module);

  void SetLoop(bool loop) { loop_ = loop; }
  // Runs one tick. `events` may be null; `sampleNow` is the first output
  // sample of this tick. Returns false when the song has ended (no tick run).
  bool Tick(PlayerEvents* events, uint64_t sampleNow);
  // Output samples the tick just run lasts at `rate`.
  int TickLength(int rate) const;

  int channelCount() const { return module_.channels; }
  VoiceSettings Voice(int channel) const;

  int speed() const { return speed_; }
  int tempo() const { return tempo_; }
  int globalVolume() const { return globalVolume_; }
  const Channel& channel(int index) const { return channels_[index]; }

 private:
  using EffectFn = void (Replayer::*)(Channel&, uint8_t);
  struct EffectRow {
    uint8_t code;  // the row's own index, named
    EffectFn tickZero;
    EffectFn otherTicks;
  };
  static const EffectRow kEffects[kEffectCount];
  static const EffectRow kVolumeEffects[16];
  static constexpr bool TablesInCodeOrder();

  const Cell& CellAt(int channel) const;
  bool NoteInRange(const Channel& ch, const Cell& cell) const;
  void NewNote(Channel& ch, const Cell& stored);
  // The steps of a new note: the cell's values into the channel; the cells
  // that start no note (portamento targets, K00, an instrument alone), false
  // for the others; the note played or released.
  void TakeCell(Channel& ch, const Cell& cell);
  bool TakeCellWithoutNote(Channel& ch, const Cell& cell);
  void PlayNote(Channel& ch, const Cell& cell);
  void ReleaseNote(Channel& ch, uint8_t instrument);
  void RestartInstrument(Channel& ch);
  void TickZeroEffects(Channel& ch);
  void OtherTickEffects(Channel& ch);
  void AdvancePosition();
  void EnterOrder(int order);

  void TriggerNote(Channel& ch, uint8_t note, uint8_t effect, uint8_t param);
  void ResetVolumes(Channel& ch);
  void TriggerInstrument(Channel& ch);
  void KeyOff(Channel& ch);
  void PreparePortamento(Channel& ch, const Cell& cell, uint8_t instrument);
  uint16_t NotePeriod(int noteIndex) const;
  // Period of a transposed note (C-0 = 0) at a sample's finetune.
  uint16_t FinetunedPeriod(int finalNote, int8_t finetune) const;
  uint16_t RelocatePeriod(uint16_t period, int semitones, const Channel& ch) const;
  void UpdateEnvelopesAndVibrato(Channel& ch);
  void Vibrato(Channel& ch);
  void DoTonePorta(Channel& ch);
  void DoVolumeSlide(Channel& ch, uint8_t param);
  void DoMultiRetrig(Channel& ch);
  int TickIndex() const { return speed_ - tickCounter_; }

  // Effect column, tick zero.
  void SetPanning(Channel& ch, uint8_t param);
  void PositionJump(Channel& ch, uint8_t param);
  void SetVolume(Channel& ch, uint8_t param);
  void PatternBreak(Channel& ch, uint8_t param);
  void ExtendedTickZero(Channel& ch, uint8_t param);
  void SetSpeedTempo(Channel& ch, uint8_t param);
  void SetGlobalVolume(Channel& ch, uint8_t param);
  void SetEnvelopePosition(Channel& ch, uint8_t param);
  void ExtraFinePorta(Channel& ch, uint8_t param);
  void MultiRetrigTickZero(Channel& ch, uint8_t param);
  // Effect column, other ticks.
  void Arpeggio(Channel& ch, uint8_t param);
  void PortaUp(Channel& ch, uint8_t param);
  void PortaDown(Channel& ch, uint8_t param);
  void TonePorta(Channel& ch, uint8_t param);
  void VibratoEffect(Channel& ch, uint8_t param);
  void TonePortaVolumeSlide(Channel& ch, uint8_t param);
  void VibratoVolumeSlide(Channel& ch, uint8_t param);
  void Tremolo(Channel& ch, uint8_t param);
  void VolumeSlide(Channel& ch, uint8_t param);
  void ExtendedOtherTicks(Channel& ch, uint8_t param);
  void GlobalVolumeSlide(Channel& ch, uint8_t param);
  void KeyOffEffect(Channel& ch, uint8_t param);
  void PanningSlide(Channel& ch, uint8_t param);
  void MultiRetrig(Channel& ch, uint8_t param);
  void Tremor(Channel& ch, uint8_t param);
  // Volume column.
  void VolumeColumnSet(Channel& ch, uint8_t param);
  void VolumeColumnSlideDown(Channel& ch, uint8_t param);
  void VolumeColumnSlideUp(Channel& ch, uint8_t param);
  void VolumeColumnFineDown(Channel& ch, uint8_t param);
  void VolumeColumnFineUp(Channel& ch, uint8_t param);
  void VolumeColumnVibratoSpeed(Channel& ch, uint8_t param);
  void VolumeColumnVibratoDepth(Channel& ch, uint8_t param);
  void VolumeColumnVibrato(Channel& ch, uint8_t param);
  void VolumeColumnSetPanning(Channel& ch, uint8_t param);
  void VolumeColumnPanLeft(Channel& ch, uint8_t param);
  void VolumeColumnPanRight(Channel& ch, uint8_t param);
  void VolumeColumnTonePorta(Channel& ch, uint8_t param);

  const Module& module_;
  Instrument emptyInstrument_;
  Sample emptySample_;
  std::vector<Channel> channels_;
  std::vector<uint16_t> periods_;  // note index (note * 16 + finetune / 8 + 16) to period

  bool loop_ = false;
  bool ended_ = false;
  int speed_ = 6, tempo_ = 125, globalVolume_ = 64;
  int tickCounter_ = 1;  // counts down from speed to 1
  int order_ = 0, row_ = 0, pattern_ = 0, patternRows_ = 64;
  int breakRow_ = 0;
  bool breakFlag_ = false, jumpFlag_ = false;
  int patternDelay_ = 0, patternDelayLeft_ = 0;
  // Rows already played, keyed with the pattern-loop counters: coming back to
  // one in the same loop state means the song has ended (when not looping).
  std::unordered_set<uint64_t> visited_;
  uint64_t RowKey() const;
};

}  // namespace xm
