/*
 * Queues instrument hits by output sample and matches them to registrations only when they are
 * released, and turns device position readings into a steady frame count and an estimate of the
 * frames heard. Push and Release share a deque kept sorted by sample. HeardPosition keeps a ring
 * of bounds between calls, and Start must come before Update.
 */
#include "player/sync_scheduler.h"

#include <algorithm>

namespace xm {

// Handles start at 1 because lastHandle_ is incremented first, which keeps 0 free as the failure
// value. Clear does not reset the counter, so handles are not reused.
uint32_t SyncScheduler::Add(int instrument, int note) {
  if (instrument < 1 || instrument > kMaxInstrument) return 0;
  if (note != kAnyNote && (note < 1 || note > 96)) return 0;
  registrations_.push_back({++lastHandle_, instrument, note});
  return lastHandle_;
}

void SyncScheduler::Push(int instrument, int note, uint64_t sample) {
  // When the queue is full, the oldest hit is dropped before the new one goes in, so its size
  // never exceeds kMaxPending.
  if (pending_.size() >= kMaxPending) pending_.pop_front();
  const Hit hit{sample, instrument, note};
  // Hits with the same sample as the last one take the fast path and keep the order they arrived
  // in.
  if (pending_.empty() || pending_.back().sample <= sample) {
    pending_.push_back(hit);
    return;
  }
  // Out of order: keep the queue sorted, after hits of the same sample.
  auto at = std::upper_bound(pending_.begin(), pending_.end(), sample,
                             [](uint64_t s, const Hit& h) { return s < h.sample; });
  // upper_bound places the hit after every queued hit with the same sample.
  pending_.insert(at, hit);
}

void SyncScheduler::Release(uint64_t played, std::vector<Fired>* out) {
  // Comparing with strict less-than releases the hit at sample 100 only once played reaches 101.
  while (!pending_.empty() && pending_.front().sample < played) {
    const Hit hit = pending_.front();
    pending_.pop_front();
    for (const Registration& r : registrations_) {
      if (r.instrument == hit.instrument && (r.note == kAnyNote || r.note == hit.note)) {
        out->push_back({r.handle, hit.instrument, hit.note});
      }
    }
  }
}

uint64_t SyncScheduler::NextDue() const {
  return pending_.empty() ? UINT64_MAX : pending_.front().sample;
}

void SyncScheduler::Clear() {
  registrations_.clear();
  pending_.clear();
}

// A reading behind the last one gives a delta of 2^31 or more and is ignored without moving
// lastRaw_. After 0xFFFFFFF0, a reading of 0x10 gives a delta of 0x20 and is added.
uint64_t PlayPosition::Update(uint32_t raw) {
  const uint32_t delta = raw - lastRaw_;  // modulo 2^32: a wrap is a small step
  if (delta < 0x80000000u) {
    units_ += delta;
    lastRaw_ = raw;
  }
  return Frames();
}

void HeardPosition::Start(uint64_t startMicroseconds) {
  start_ = startMicroseconds;
  lead_ = UINT64_MAX;
  lastReported_ = UINT64_MAX;
  first_ = count_ = 0;
}

int64_t HeardPosition::ClockFrames(uint64_t microseconds) const {
  const uint64_t elapsed = microseconds > start_ ? microseconds - start_ : 0;
  // Splitting whole seconds from the rest keeps elapsed times rate from overflowing. At 44100 Hz,
  // 1.5 s gives 44100 + 22050 frames.
  return static_cast<int64_t>(elapsed / 1000000 * static_cast<uint64_t>(rate_) +
                              elapsed % 1000000 * static_cast<uint64_t>(rate_) / 1000000);
}

uint64_t HeardPosition::Update(uint64_t reported, uint64_t nowMicroseconds) {
  const uint64_t elapsed = nowMicroseconds > start_ ? nowMicroseconds - start_ : 0;
  const uint64_t possible = static_cast<uint64_t>(ClockFrames(nowMicroseconds));
  uint64_t heard;
  if (elapsed < kSettleMicroseconds) {
    heard = std::min(reported, possible);
  } else {
    // During calibration the lead only shrinks. After it, the lead is set only if it is still
    // unmeasured.
    if (elapsed < kCalibratedMicroseconds || lead_ == UINT64_MAX) {
      lead_ = std::min(lead_, reported > possible ? reported - possible : 0);
    }
    heard = reported > lead_ ? reported - lead_ : 0;
  }

  if (reported != lastReported_) {
    lastReported_ = reported;
    lastChange_ = nowMicroseconds;
  }
  const bool standingStill = count_ > 0 && nowMicroseconds > lastChange_ + kStepMicroseconds;

  // Keep this reading's bound, dropping those it makes useless and those too
  // old; while the reading stands still, the newest bound stays whatever its age.
  const Bound bound{nowMicroseconds, static_cast<int64_t>(heard) - ClockFrames(nowMicroseconds)};
  if (!standingStill) {
    while (count_ > 0 && bounds_[(first_ + count_ - 1) % kMaxBounds].offset >= bound.offset) --count_;
  }
  // While the reading stands still, at least one bound is kept, so bounds_[first_] below is always
  // valid.
  while (count_ > (standingStill ? 1 : 0) &&
         (count_ == kMaxBounds || bounds_[first_].microseconds + kSmoothingMicroseconds < nowMicroseconds)) {
    first_ = (first_ + 1) % kMaxBounds;
    --count_;
  }
  if (!standingStill) {
    bounds_[(first_ + count_) % kMaxBounds] = bound;
    ++count_;
  }

  // The oldest bound left has the smallest offset. Adding the clock turns it into the frames heard
  // now.
  const int64_t smallest = bounds_[first_].offset + ClockFrames(nowMicroseconds);
  const uint64_t estimate = smallest > 0 ? static_cast<uint64_t>(smallest) : 0;
  return std::min(estimate, reported);
}

}  // namespace xm
