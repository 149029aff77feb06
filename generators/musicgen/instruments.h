#pragma once
// The module's instruments, synthesised from oscillators, noise, envelopes
// and filters. Numbers count from 1 as in the stored module.

#include <vector>

#include "generators/musicgen/checked_xm.h"

namespace musicgen {

enum InstrumentNumber : uint8_t {
  kLead = 1,
  kKick = 2,
  kClosedHat = 3,
  kOpenHat = 4,
  kBass = 5,
  kSnare = 6,
  kChipArp = 7,
  kPad = 8,
  kLeadEcho = 9,
  kBell = 10,
  kStab = 11,
  kPluckBass = 12,
  kZap = 13,
  kCowbell = 14,
  kBlip = 15,
  kClap = 16,
  kLowTom = 17,
  kMidTom = 18,
  kHighTom = 19,
  kCrash = 20,
  kSilent = 21,  // kept without a sample on purpose
  kRiser = 22,
  kInstrumentCount = 22,
};

// The two instrument sets the intro view follows to make its chip sprite
// jump: the busy set of rhythmic and melodic hits, and kick plus snare.
inline const std::vector<int>& BusyBeatSet() {
  static const std::vector<int> set = {16, 17, 18, 19, 20, 11, 12, 13, 14, 15, 22};
  return set;
}
inline const std::vector<int>& KickSnareBeatSet() {
  static const std::vector<int> set = {6, 2};
  return set;
}

// Instruments 1..kInstrumentCount, in order.
std::vector<Instrument> BuildInstruments();

// Echo level of kLeadEcho relative to kLead (its sample volume is scaled by it).
constexpr double kEchoLevel = 0.42;

}  // namespace musicgen
