/*
 * Replays a module once through its order list with looping off, and a Recorder collects what
 * PlayOnce returns: each instrument start with its time, the time of the second row, and the first
 * arrival at the restart order. Time is the running sum of tick lengths in samples at 44100 Hz,
 * turned back into seconds.
 */
#include "generators/musicgen/played_song.h"

#include "player/xm_player.h"
#include "player/xm_replayer.h"

namespace musicgen {
namespace {

constexpr int kRate = 44100;  // the program's output rate: the same tick rounding

class Recorder : public xm::PlayerEvents {
 public:
  Recorder(int restartOrder, PlayedSong* song) : restartOrder_(restartOrder), song_(song) {}

  void OnRow(int order, int row, uint64_t sample) override {
    const double now = Seconds(sample);
    // Post-increment makes this true on the second row, whose start time equals the length of the
    // first row.
    if (rows_++ == 1) song_->firstRowSeconds = now;
    if (order == restartOrder_ && !restartSeen_) {
      restartSeen_ = true;
      song_->restartSeconds = now;
    }
    (void)row;
  }
  void OnInstrument(int instrument, int note, uint64_t sample) override {
    song_->hits.push_back({Seconds(sample), instrument, note});
  }

  static double Seconds(uint64_t sample) { return double(sample) / kRate; }

 private:
  int restartOrder_;
  PlayedSong* song_;
  int rows_ = 0;
  bool restartSeen_ = false;
};

}  // namespace

PlayedSong PlayOnce(const xm::Module& module) {
  PlayedSong song;
  Recorder recorder(module.restartPosition, &song);
  xm::Replayer replayer(module);
  replayer.SetLoop(false);
  uint64_t sample = 0;
  while (replayer.Tick(&recorder, sample)) sample += uint64_t(replayer.TickLength(kRate));
  song.seconds = Recorder::Seconds(sample);
  return song;
}

}  // namespace musicgen
