#pragma once
// Platform-free XM player core: loads an Extended Module from memory and
// renders it as 16-bit stereo at a fixed output rate. All state lives in one
// Player object; nothing here touches the operating system.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace xm {

enum class Interpolation { kNone, kLinear, kCubic };

// Receives what the replayer does, with the output sample at which it is heard.
class PlayerEvents {
 public:
  virtual ~PlayerEvents() = default;
  // A row starts playing: its first output sample.
  virtual void OnRow(int order, int row, uint64_t sample) { (void)order, (void)row, (void)sample; }
  // A note of `instrument` (from 1) is played; `note` 1..96.
  virtual void OnInstrument(int instrument, int note, uint64_t sample) {
    (void)instrument, (void)note, (void)sample;
  }
};

class Player {
 public:
  virtual ~Player() = default;

  // Parses an XM held in memory. Returns null and a reason on malformed data.
  static std::unique_ptr<Player> Load(const uint8_t* data, size_t size, std::string* reason,
                                      int sampleRate = 44100);

  // Loop: at the song's end (or a jump past it) play on from the restart position.
  virtual void SetLoop(bool loop) = 0;
  virtual void SetInterpolation(Interpolation interpolation) = 0;
  virtual void SetEvents(PlayerEvents* events) = 0;

  // Renders up to `frames` interleaved stereo frames; returns how many were
  // written, fewer only when the song has ended and looping is off.
  virtual size_t Render(int16_t* out, size_t frames) = 0;
};

}  // namespace xm
