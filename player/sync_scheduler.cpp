#include "player/sync_scheduler.h"

#include <algorithm>

namespace xm {

uint32_t SyncScheduler::Add(int instrument, int note) {
  if (instrument < 1 || instrument > kMaxInstrument) return 0;
  if (note != kAnyNote && (note < 1 || note > 96)) return 0;
  registrations_.push_back({++lastHandle_, instrument, note});
  return lastHandle_;
}

void SyncScheduler::Push(int instrument, int note, uint64_t sample) {
  if (pending_.size() >= kMaxPending) pending_.pop_front();
  const Hit hit{sample, instrument, note};
  if (pending_.empty() || pending_.back().sample <= sample) {
    pending_.push_back(hit);
    return;
  }
  // Out of order: keep the queue sorted, after hits of the same sample.
  auto at = std::upper_bound(pending_.begin(), pending_.end(), sample,
                             [](uint64_t s, const Hit& h) { return s < h.sample; });
  pending_.insert(at, hit);
}

void SyncScheduler::Release(uint64_t played, std::vector<Fired>* out) {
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

uint64_t PlayPosition::Update(uint32_t raw) {
  const uint32_t delta = raw - lastRaw_;  // modulo 2^32: a wrap is a small step
  if (delta < 0x80000000u) {
    units_ += delta;
    lastRaw_ = raw;
  }
  return Frames();
}

void ReportedLead::Start(uint64_t startMicroseconds) {
  start_ = startMicroseconds;
  lead_ = UINT64_MAX;
}

uint64_t ReportedLead::Correct(uint64_t reported, uint64_t nowMicroseconds) {
  const uint64_t elapsed = nowMicroseconds > start_ ? nowMicroseconds - start_ : 0;
  const uint64_t possible = elapsed * static_cast<uint64_t>(rate_) / 1000000;
  if (elapsed < kSettleMicroseconds) return std::min(reported, possible);
  lead_ = std::min(lead_, reported > possible ? reported - possible : 0);
  return reported - lead_;
}

}  // namespace xm
