/*
 * Validates an XM module before handing it to xmfile::WriteXm. SongFault checks order list,
 * restart position, channel count, pattern sizes, notes, instrument references, envelope ticks and
 * sample loops, returning the first problem as a static message or nullptr. On a fault,
 * WriteCheckedXm stores the message and returns an empty vector; otherwise it passes reason on to
 * the writer.
 */
#include "generators/musicgen/checked_xm.h"

namespace musicgen {
namespace {

const char* SongFault(const Module& m) {
  if (m.orders.empty() || m.orders.size() > 256) return "order list must hold 1..256 entries";
  if (m.restart < 0 || size_t(m.restart) >= m.orders.size()) return "restart position outside the order list";
  if (m.channels < 2 || m.channels > 32 || m.channels % 2) return "channel count must be even, 2..32";
  for (uint8_t o : m.orders)
    if (o >= m.patterns.size()) return "order names a missing pattern";
  for (const Pattern& p : m.patterns) {
    if (p.rows < 1 || p.cells.size() != size_t(p.rows) * size_t(m.channels))
      return "pattern size does not match its rows and channels";
    for (const Cell& c : p.cells) {
      if (c.note > kNoteOff) return "note out of range";
      // Instrument numbers are 1-based, with 0 allowed; with 3 instruments, values 0..3 pass.
      if (c.instrument > m.instruments.size()) return "cell names a missing instrument";
    }
  }
  for (const Instrument& in : m.instruments) {
    for (size_t i = 1; i < in.volume.points.size(); ++i)
      if (in.volume.points[i].tick <= in.volume.points[i - 1].tick) return "envelope ticks must increase";
    for (const Sample& s : in.samples)
      if (s.loop != Loop::kNone && (s.loopLength == 0 || s.loopStart + s.loopLength > s.frames.size()))
        return "sample loop outside the sample";
  }
  return nullptr;
}

}  // namespace

std::vector<uint8_t> WriteCheckedXm(const Module& m, std::string* reason) {
  std::string ignored;
  // A null reason is redirected to a local string, so messages are written and then dropped.
  if (!reason) reason = &ignored;
  if (const char* fault = SongFault(m)) {
    *reason = fault;
    return {};
  }
  return xmfile::WriteXm(m, reason);
}

}  // namespace musicgen
