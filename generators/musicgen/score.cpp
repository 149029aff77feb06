/*
 * Turns text into tracker rows. Note names become pitches, chord symbols become roots with a minor
 * flag, and melody lines and drum grids are checked bar by bar and written as cells on a Score
 * that grows on demand. Echo copies are made from one channel to another. CutPatterns then slices
 * the finished score into 64-row patterns and an order list, reusing identical patterns. Errors go
 * through Fail, and the parsers then return -1 or an empty vector.
 */
#include "generators/musicgen/score.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace musicgen {
namespace {

int NoteClass(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
  }
}

// Keeps only the first reason so the earliest error is reported, and returns false for use in
// comma expressions.
bool Fail(std::string* reason, const std::string& why) {
  if (reason && reason->empty()) *reason = why;
  return false;
}

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// Maps to XM's set-volume range: volume 0..64 becomes 0x10..0x50, and anything above 64 is capped.
uint8_t VolumeColumn(int volume) { return uint8_t(0x10 + (volume > 64 ? 64 : volume)); }

}  // namespace

// Expects a letter, an optional '#' and exactly one octave digit. For example, C4 gives 0 + 12 * 5
// = 60 and A#3 gives 10 + 12 * 4 = 58. The letter may be lower case.
int ParsePitch(const std::string& name, std::string* reason) {
  if (name.size() < 2 || NoteClass(name[0]) < 0) return Fail(reason, "bad note '" + name + "'"), -1;
  int pitch = NoteClass(name[0]);
  size_t at = 1;
  if (name[at] == '#') ++pitch, ++at;
  if (at + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[at])))
    return Fail(reason, "bad note '" + name + "'"), -1;
  return pitch + 12 * (name[at] - '0' + 1);
}

std::vector<Chord> ParseChords(const std::string& text, std::string* reason) {
  std::vector<Chord> chords;
  for (const std::string& t : Tokens(text)) {
    Chord c;
    c.root = NoteClass(t[0]);
    size_t at = 1;
    // A sharp wraps within the octave, so B# gives root 0; C#m gives root 1 with minor set.
    if (at < t.size() && t[at] == '#') c.root = (c.root + 1) % 12, ++at;
    if (at < t.size() && t[at] == 'm') c.minor = true, ++at;
    // One bad chord discards the whole list.
    if (c.root < 0 || at != t.size()) {
      Fail(reason, "bad chord '" + t + "'");
      return {};
    }
    chords.push_back(c);
  }
  return chords;
}

// Each token is one note of step rows unless /N overrides it. A '|' checks that exactly
// kRowsPerBar rows have passed since the last bar line.
std::vector<MelodyNote> ParseMelody(const std::string& text, int step, std::string* reason) {
  std::vector<MelodyNote> notes;
  int row = 0, barStart = 0;
  for (std::string t : Tokens(text)) {
    if (t == "|") {
      if (row - barStart != kRowsPerBar) {
        Fail(reason, "bar of " + std::to_string(row - barStart) + " rows before row " + std::to_string(row) +
                         " in '" + text + "'");
        return {};
      }
      barStart = row;
      continue;
    }
    MelodyNote n;
    n.row = row;
    n.length = step;
    if (t[0] == '>') n.slide = true, t.erase(0, 1);
    // Split the head (pitch or symbol) from its modifiers.
    size_t head = t.find_first_of("/~\\!*d", 1);
    // Hold, rest and silence are a single character, so everything after them is modifiers, as in
    // -/4.
    if (t[0] == '-' || t[0] == '.' || t[0] == '_') head = 1;
    std::string what = t.substr(0, head), mods = head == std::string::npos ? "" : t.substr(head);
    for (size_t i = 0; i < mods.size(); ++i) {
      char m = mods[i];
      if (m == '/' || m == '*' || m == 'd') {
        size_t end = i + 1;
        while (end < mods.size() && std::isxdigit(static_cast<unsigned char>(mods[end]))) ++end;
        std::string digits = mods.substr(i + 1, end - i - 1);
        if (digits.empty()) return Fail(reason, "modifier without a number in '" + t + "'"), std::vector<MelodyNote>{};
        if (m == '/') n.length = std::atoi(digits.c_str());
        if (m == '*') n.arpeggio = int(std::strtol(digits.c_str(), nullptr, 16));
        if (m == 'd') n.delay = std::atoi(digits.c_str());
        i = end - 1;
      } else if (m == '~') {
        n.vibrato = true;
      } else if (m == '\\') {
        n.fall = true;
      } else if (m == '!') {
        n.accent = true;
      } else {
        return Fail(reason, "unknown modifier in '" + t + "'"), std::vector<MelodyNote>{};
      }
    }
    if (n.length <= 0) return Fail(reason, "empty length in '" + t + "'"), std::vector<MelodyNote>{};
    if (what == "-") {
      if (notes.empty()) return Fail(reason, "hold with nothing to hold"), std::vector<MelodyNote>{};
      // A hold lengthens the previous entry, even a rest, and still advances row.
      notes.back().length += n.length;
    } else {
      if (what == ".") n.pitch = kRest;
      else if (what == "_") n.pitch = kSilence;
      else if ((n.pitch = ParsePitch(what, reason)) < 0) return {};
      notes.push_back(n);
    }
    row += n.length;
  }
  // A line may end on a bar line or after one full bar, never in the middle of a bar.
  if (row - barStart != 0 && row - barStart != kRowsPerBar) {
    Fail(reason, "last bar of " + std::to_string(row - barStart) + " rows in '" + text + "'");
    return {};
  }
  return notes;
}

int MelodyRows(const std::vector<MelodyNote>& melody) {
  return melody.empty() ? 0 : melody.back().row + melody.back().length;
}

// Grows the store to cover the whole row, so writing past the end extends the score; channel must
// be below channels_.
Cell& Score::At(int row, int channel) {
  size_t index = size_t(row) * channels_ + channel;
  if (index >= cells_.size()) cells_.resize((size_t(row) + 1) * channels_);
  return cells_[index];
}

// Reading past the end yields a shared empty cell and does not grow the score.
const Cell& Score::Get(int row, int channel) const {
  static const Cell empty;
  size_t index = size_t(row) * channels_ + channel;
  return index < cells_.size() ? cells_[index] : empty;
}

// The note's first cell takes the pitch, instrument and volume. Each row of the note's length gets
// at most one effect, and the first matching case wins.
void WriteMelody(Score* score, int channel, int row, const std::vector<MelodyNote>& melody, const MelodyStyle& style) {
  for (const MelodyNote& n : melody) {
    if (n.pitch == kSilence) continue;
    Cell& first = score->At(row + n.row, channel);
    if (n.pitch == kRest) {
      first.note = kNoteOff;
      continue;
    }
    first.note = XmNote(n.pitch + style.transpose);
    first.instrument = uint8_t(style.instrument);
    // An accent forces full volume over the style's volume; a style volume of 0 leaves the column
    // untouched.
    if (n.accent) first.volume = VolumeColumn(64);
    else if (style.volume) first.volume = VolumeColumn(style.volume);
    // Tone portamento covers the first three rows; only the first carries the speed, and a
    // parameter of 0 continues it.
    int slideRows = n.slide ? 3 : 0;
    for (int r = 0; r < n.length; ++r) {
      Cell& c = score->At(row + n.row + r, channel);
      if (r == 0 && n.delay) {
        c.effect = kExtended, c.param = uint8_t(kNoteDelay | n.delay);
      } else if (r < slideRows) {
        c.effect = kTonePorta, c.param = r == 0 ? style.slideSpeed : 0;
      } else if (n.fall && r >= n.length / 2) {
        c.effect = kPortaDown, c.param = style.fallSpeed;
      } else if (n.arpeggio) {
        c.effect = kArpeggio, c.param = uint8_t(n.arpeggio);
      } else if (n.vibrato && r >= style.vibratoDelay) {
        c.effect = kVibrato, c.param = style.vibrato;
      }
    }
  }
}

// Each whitespace token is one bar of exactly kRowsPerBar symbols, one row each, and '.' leaves
// its row alone. On failure, bars already written stay in the score.
void WriteDrums(Score* score, int channel, int row, const std::string& grid, const std::vector<DrumHit>& kit,
                std::string* reason) {
  int r = row;
  for (const std::string& bar : Tokens(grid)) {
    if (bar.size() != size_t(kRowsPerBar)) {
      Fail(reason, "drum bar '" + bar + "' is not " + std::to_string(kRowsPerBar) + " rows");
      return;
    }
    for (char symbol : bar) {
      if (symbol != '.') {
        const DrumHit* hit = nullptr;
        // When several kit entries share a symbol, the last one wins.
        for (const DrumHit& k : kit)
          if (k.symbol == symbol) hit = &k;
        if (!hit) {
          Fail(reason, std::string("drum symbol '") + symbol + "' has no instrument");
          return;
        }
        Cell& c = score->At(r, channel);
        c.note = XmNote(hit->note ? hit->note : 60);
        c.instrument = uint8_t(hit->instrument);
        if (hit->volume) c.volume = VolumeColumn(hit->volume);
        if (hit->delay) c.effect = kExtended, c.param = uint8_t(kNoteDelay | hit->delay);
      }
      ++r;
    }
  }
}

// Copies the cells of channel from in [firstRow, lastRow) onto channel to, rows later, overwriting
// whole cells. Cells of instrument become echoInstrument, and set-volume values are scaled by
// level.
void WriteEcho(Score* score, int from, int to, int rows, int instrument, int echoInstrument, double level,
               int firstRow, int lastRow) {
  for (int r = firstRow; r < lastRow; ++r) {
    Cell c = score->Get(r, from);
    if (c.instrument == instrument) c.instrument = uint8_t(echoInstrument);
    // Example: 0x50 (volume 64) at level 0.42 becomes 0x10 + int(26.88 + 0.5) = 0x2B.
    if (c.volume >= 0x10 && c.volume <= 0x50) c.volume = uint8_t(0x10 + int((c.volume - 0x10) * level + 0.5));
    // Empty cells are not copied, so the destination keeps whatever it already held there.
    if (!c.Empty()) score->At(r + rows, to) = c;
  }
}

// Each length becomes one order entry, taken from the score in sequence. Patterns are always 64
// rows, and rows past the length stay empty.
void CutPatterns(const Score& score, const std::vector<int>& lengths, int breakChannel, Module* module,
                 std::string* reason) {
  const int channels = score.Channels();
  int start = 0;
  module->orders.clear();
  module->patterns.clear();
  for (int length : lengths) {
    Pattern p;
    p.rows = 64;
    p.cells.assign(size_t(64) * channels, Cell{});
    for (int r = 0; r < length; ++r)
      for (int ch = 0; ch < channels; ++ch) p.cells[size_t(r) * channels + ch] = score.Get(start + r, ch);
    // A shorter pattern needs a pattern break on its last played row so playback skips the empty
    // rows after it.
    if (length < 64) {
      Cell& c = p.cells[size_t(length - 1) * channels + breakChannel];
      if (c.effect || c.param) {
        Fail(reason, "pattern break row already holds an effect");
        return;
      }
      c.effect = kPatternBreak;
    }
    size_t index = 0;
    while (index < module->patterns.size() && !(module->patterns[index] == p)) ++index;
    if (index == module->patterns.size()) module->patterns.push_back(p);
    module->orders.push_back(uint8_t(index));
    start += length;
  }
  if (start < score.Rows()) Fail(reason, "notes written past the last order entry");
}

}  // namespace musicgen
