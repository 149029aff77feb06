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

// A device cannot have played more than the time since its first buffer was
// queued allows. Some report audio they have merely handed on as played (Wine
// over PulseAudio counts what the sound server accepted, some 90 ms ahead of
// the speaker). While the stream settles, reports are bounded by that clock;
// from then on the smallest excess of a report over the bound seen so far is
// taken as how far ahead the device reports, and taken off. The excess only
// underestimates the true lead (by the stream's start-up delay, by underruns,
// by a device clock slower than ours), so a hit is at worst reported early,
// as without the correction; a device that reports honestly gets none.
class ReportedLead {
 public:
  static constexpr uint64_t kSettleMicroseconds = 500000;

  explicit ReportedLead(int rate) : rate_(rate) {}

  // The first buffer was queued at `startMicroseconds`; forgets the estimate.
  void Start(uint64_t startMicroseconds);
  // `reported` frames played, read before the clock said `nowMicroseconds`.
  // Returns the frames that can really have been played.
  uint64_t Correct(uint64_t reported, uint64_t nowMicroseconds);
  uint64_t LeadFrames() const { return lead_ == UINT64_MAX ? 0 : lead_; }

 private:
  int rate_;
  uint64_t start_ = 0;
  uint64_t lead_ = UINT64_MAX;  // none measured yet
};

}  // namespace xm
