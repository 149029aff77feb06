#pragma once
// A module as the program's own player plays it: the notes that start an
// instrument (what the chip sprite follows) and where the song's parts fall,
// once through the order list without looping. The song checks and the
// preview use this rather than a timing model of their own.

#include <vector>

#include "player/xm_module.h"

namespace musicgen {

struct Hit {
  double seconds;  // from the start of the song
  int instrument;  // from 1
  int note;        // 1..96
};

struct PlayedSong {
  std::vector<Hit> hits;
  double seconds = 0;            // to the end, or to the first row played twice
  double restartSeconds = 0;     // when the restart position is first reached
  double firstRowSeconds = 0;    // length of the song's first row
};

// Runs the player's replayer over the module, tick by tick, at the program's
// output rate (no mixing).
PlayedSong PlayOnce(const xm::Module& module);

}  // namespace musicgen
