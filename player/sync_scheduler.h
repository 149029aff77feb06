#pragma once
// Instrument syncs timed by what the listener hears. The mixer renders some
// buffers ahead of the sound card, so a hit is queued with the output sample
// at which it starts and released only once the device's play position has
// passed that sample. Platform-free and not thread-safe: the caller locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace xm {

class SyncScheduler {
 public:
  static constexpr int kAnyNote = -1;
  static constexpr int kMaxInstrument = 128;
  // Hits kept when nothing drains the queue (the device stalled for good).
  static constexpr size_t kMaxPending = 1 << 16;

  struct Fired {
    uint32_t handle;  // the registration that matched
    int instrument;   // from 1
    int note;         // 1..96
  };

  // Follows `instrument` (1..kMaxInstrument) played with `note` (1..96, or
  // kAnyNote). Returns a non-zero handle, or 0 when either is out of range.
  uint32_t Add(int instrument, int note);

  // A note of `instrument` starts at output sample `sample`; samples arrive in
  // non-decreasing order. Kept whether or not a registration follows it yet:
  // registrations are matched when the hit is heard.
  void Push(int instrument, int note, uint64_t sample);

  // The device has played `played` samples (samples 0..played-1 are heard).
  // Appends one entry per matching registration for every hit now heard, in
  // the order of the hits, then of the registrations; each hit goes once.
  void Release(uint64_t played, std::vector<Fired>* out);

  // Output sample of the earliest hit still queued, or UINT64_MAX.
  uint64_t NextDue() const;
  size_t Pending() const { return pending_.size(); }

  void DropPending() { pending_.clear(); }
  void Clear();

 private:
  struct Registration {
    uint32_t handle;
    int instrument;
    int note;
  };
  struct Hit {
    uint64_t sample;
    int instrument;
    int note;
  };
  std::vector<Registration> registrations_;
  std::deque<Hit> pending_;
  uint32_t lastHandle_ = 0;
};

// Turns the device's wrapping position readings into a 64-bit count of played
// frames. `unitsPerFrame` is 1 for a position in samples, 4 for a position in
// bytes of 16-bit stereo; the raw counter wraps at 2^32 units.
class PlayPosition {
 public:
  explicit PlayPosition(uint32_t unitsPerFrame = 1) : unitsPerFrame_(unitsPerFrame) {}

  // A new raw reading; returns the frames played so far. A reading behind the
  // last one (by less than half the counter's range) is a driver glitch and
  // does not move the position back.
  uint64_t Update(uint32_t raw);
  uint64_t Frames() const { return units_ / unitsPerFrame_; }

 private:
  uint32_t unitsPerFrame_;
  uint32_t lastRaw_ = 0;
  uint64_t units_ = 0;
};

// Where the listener is, from the device's play position readings and our
// own clock.
//
// A device cannot have played more than the time since its first buffer was
// queued allows, yet some report more: Wine 8 over PulseAudio runs a clock of
// its own from the start of the stream, some 90 ms ahead of the sound. While
// the stream settles, readings are bounded by our clock; then, until
// kCalibratedMicroseconds, the smallest excess of a reading over that bound is
// taken as the device's lead, and from then on the lead is kept. (Measured
// later, an underrun would count as a smaller lead: the device stops while our
// clock goes on. Kept, a stall of the device stalls the estimate with it.) The
// excess can only underestimate the lead (by a late start of the sound, for
// one), so a hit may still come early, never late; an honest device gets none.
//
// Readings also move in steps (Wine's every 10 ms), which would fire a hit up
// to a step early. Since the device plays on at `rate`, each recent reading
// bounds the position now by itself plus the time since; the smallest of those
// bounds over the last kSmoothingMicroseconds is the estimate.
//
// A reading that stays the same for longer than a step (kStepMicroseconds)
// says that the device's feeder is late (Wine's copying thread kept waiting),
// not that the sound stopped: the sound server plays on from what it holds.
// Such readings bound nothing, so the estimate carries on with our clock, but
// never past the reading itself: the device cannot play more than it was
// given (the lead), and an honest device stands still with its reading.
class HeardPosition {
 public:
  static constexpr uint64_t kSettleMicroseconds = 500000;
  static constexpr uint64_t kCalibratedMicroseconds = 2500000;
  static constexpr uint64_t kSmoothingMicroseconds = 100000;
  static constexpr uint64_t kStepMicroseconds = 10000;

  explicit HeardPosition(int rate) : rate_(rate) {}

  // The first buffer was queued at `startMicroseconds`; forgets everything.
  void Start(uint64_t startMicroseconds);
  // `reported` frames played, read before the clock said `nowMicroseconds`
  // (never earlier than the previous call's). Returns the frames heard.
  uint64_t Update(uint64_t reported, uint64_t nowMicroseconds);
  uint64_t LeadFrames() const { return lead_ == UINT64_MAX ? 0 : lead_; }

 private:
  struct Bound {
    uint64_t microseconds;  // when it was read
    int64_t offset;         // heard frames then, less our clock in frames
  };
  static constexpr int kMaxBounds = 64;

  int64_t ClockFrames(uint64_t microseconds) const;

  int rate_;
  uint64_t start_ = 0;
  uint64_t lastReported_ = UINT64_MAX;  // none yet
  uint64_t lastChange_ = 0;             // when lastReported_ was first read
  uint64_t lead_ = UINT64_MAX;  // none measured yet
  // Readings whose bound may still be the smallest: oldest first, offsets
  // increasing (a reading with a smaller offset makes older ones useless).
  Bound bounds_[kMaxBounds];
  int first_ = 0, count_ = 0;
};

}  // namespace xm
