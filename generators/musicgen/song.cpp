/*
 * Composes the whole song into one sixteen-track Score and turns it into an XM module. An Arranger
 * is driven section by section. Begin parses the chord line and moves the start row past the
 * previous section, the part writers fill tracks relative to that start, and End releases idle
 * sustaining voices and records the section's rows as one order entry. Bass bars are only queued
 * while arranging, because each bar's approach note depends on the chord that follows, and Finish
 * writes them and the lead's echo once every chord is known. BuildSong then fills the module, cuts
 * the score into patterns and scales the mix down; error texts collected along the way stop the
 * build.
 */
#include "generators/musicgen/song.h"

#include <cctype>
#include <cstdlib>

#include "generators/musicgen/instruments.h"
#include "generators/musicgen/score.h"

// "Voltamire intro": A minor, 188 beats a minute (four rows a beat), kick and
// snare on the beats and a tresillo (3-3-2) bass. Intro of three patterns,
// then a loop: verse, chorus, breakdown, second theme, the chorus a tone
// higher, and a turnaround back to the verse.

namespace musicgen {
namespace {

// One track per channel: the enumerator values are the channel numbers. The three pad voices take
// consecutive channels, so kTrackBass lands on channel 7.
enum Track {
  kTrackLead,
  kTrackEcho,
  kTrackCounter,
  kTrackArp,
  kTrackPad,  // three voices: kTrackPad .. kTrackPad + 2
  kTrackBass = kTrackPad + 3,
  kTrackKick,
  kTrackSnare,
  kTrackHats,
  kTrackPerc,
  kTrackCymbal,
  kTrackStab,
  kTrackBlip,
  kTrackClap,
  kTrackCount
};
static_assert(kTrackCount == 16, "the module has 16 channels");

// Begin rejects a section longer than this, since each section becomes a single order entry.
constexpr int kPatternRows = 64;
constexpr int kEchoRows = 3;  // a dotted eighth behind the lead
constexpr int kPadVolume = 20;

// Volume-column set-volume byte: 0x10 plus a level of 0..64, so Volume(20) is 0x24. There is no
// clamp here; callers keep v in range, as ArpBroken does with its cap.
uint8_t Volume(int v) { return uint8_t(0x10 + v); }

// row0_ is the first row of the current section, current_ its length in rows and chords_ its
// chords, one per bar. Each section must call Begin, then its parts, then End; parts address bars
// relative to the section. Errors only overwrite reason_, so arranging goes on and Ok is checked
// once at the end.
class Arranger {
 public:
  Arranger() : score_(kTrackCount) {}

  // Complete only after Finish, which writes the queued bass and the echo into the score.
  Score& Take() { return score_; }
  const std::vector<int>& Lengths() const { return lengths_; }
  // Index of the first order entry after the intro; it becomes the module's restart position.
  int RestartOrder() const { return restart_; }
  bool Ok() const { return reason_.empty(); }
  const std::string& Reason() const { return reason_; }

  // --- Sections ----------------------------------------------------------

  void Intro() {
    // 1: pad swells in over a heartbeat kick, the blip plays the bar's accents.
    Begin("Am F C G");
    // Swell: pad notes start at volume 4 and the fine slides add 4 a bar, so the fourth bar begins
    // at 16.
    Pad(0, 4, 4, true);
    // Broken chords growing by 3 a bar: beat starts in the last bar reach 6 + 6 + 9 = 21.
    ArpBroken(0, 4, 6, 3);
    Blip(0, 4);
    Kick("x.......x....... x.......x....... x.......x....... x.......x.......");
    Hats("........c....... ........c....... ........c....... ........c...c.c.");
    Perc("................ ................ ................ ........z..z..z.");
    End();

    // 2: bass and backbeat in, the bell previews the hook.
    Begin("Am F C G");
    Pad(0, 4, kPadVolume, false);
    ArpBroken(0, 4, 16, 0);
    Blip(0, 4);
    Bass(0, 4, kPluckBass, "R..O..r.R..O..r.", "R..O..r.R..5..a.");
    Kick("x.......x....... x.......x....... x.......x....... x.......x.x.....");
    Snare("....x.......x... ....x.......x... ....x.......x... ....x.......x...");
    Hats("c.c.c.c.c.c.c.c. c.c.c.c.c.c.c.c. c.c.c.c.c.c.c.c. c.c.c.c.c.c.o...");
    Perc("................ ................ ................ ........H..M..L.");
    Cymbal("X............... ................ ................ ................");
    Melody(kTrackCounter, 0, kHookA, kBell, 34, 0);
    End();

    // 3 (three bars, then a pattern break): the build into the verse.
    Begin("F G E");
    Pad(0, 3, kPadVolume, false);
    ArpChord(0, 3, 18);
    Bass(0, 3, kPluckBass, "R..O..r.R..O..r.", "R..O..r.R..O..r.");
    Kick("x...x...x...x... x...x...x...x... x...x...x...x...");
    // The last bar's digits are a snare roll from the level kit in Snare, rising from 28 ('3') to
    // 64 ('9').
    Snare("....x.......x... ....x.......x... 3.3.4.4.5.6.7.9.");
    Hats("c.c.c.c.c.c.c.c. c.c.c.c.c.c.c.c. cccccccccccccccc");
    // Stabs in the third bar only, bar index 2 of this section.
    Stabs(2, 1, "x..x....x..x..x.");
    // The riser spans all 48 rows of this three-bar section, sliding up by 1 on each row.
    Riser(0, 48, 0x01);
    End();
    // Three intro entries precede the verse, so restart_ is 3; Finish also uses it to find the bar
    // the loop returns to.
    restart_ = int(lengths_.size());
  }

  // ornate adds the pad, swaps broken chords for the effect-spun arpeggio, opens the off-beat hats
  // and picks the second versions of both melodies.
  void Verse(bool ornate) {
    Begin("Am F C G");
    if (ornate) Pad(0, 4, kPadVolume - 2, false);
    if (ornate) ArpChord(0, 4, 14);
    else ArpBroken(0, 4, 14, 0);
    Bass(0, 4, kPluckBass, "R..O..r.R..5..a.", "R..O..r.R..5..a.");
    Kick("x.......x....... x.......x.x..... x.......x....... x.......x.x.....");
    Snare("....x.......x... ....x.......x... ....x.......x... ....x.......x...");
    Claps(kClapOnFour);
    Hats(ornate ? "c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o."
                : "c.c.c.c.c.c.c.c. c.c.c.c.c.c.c.c. c.c.c.c.c.c.c.c. c.c.c.c.c.c.c.c.");
    Cymbal("X............... ................ ................ ................");
    Melody(kTrackLead, 0, ornate ? kVerseA2 : kVerseA1, kLead, 0, 0);
    End();

    Begin("Am F G E");
    if (ornate) Pad(0, 4, kPadVolume - 2, false);
    if (ornate) ArpChord(0, 4, 14);
    else ArpBroken(0, 4, 14, 0);
    Bass(0, 4, kPluckBass, "R..O..r.R..5..a.", "R..O..r.R..5..a.");
    Kick("x.......x....... x.......x.x..... x.......x....... x.......x.x.....");
    Snare("....x.......x... ....x.......x... ....x.......x... ....x.......xo.o");
    Claps(kClapOnFour);
    Hats(ornate ? "c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o. c.c.c.o.c.c.o..."
                : "c.c.c.c.c.c.c.c. c.c.c.c.c.c.c.c. c.c.c.c.c.c.c.c. c.c.c.c.c.c.o...");
    Perc("................ ................ ................ ........H..M..L.");
    Melody(kTrackLead, 0, ornate ? kVerseB2 : kVerseB1, kLead, 0, 0);
    End();
  }

  // key is both a flag and a transposition: non-zero picks the chord lines a whole tone up
  // (BuildSong passes 2), and the same value transposes the lead and counter. lastBarBass sets the
  // template of the final bass bar only.
  void Chorus(int key, bool counter, const char* lastBarBass) {
    Begin(key ? "G A F#m Bm" : "F G Em Am");
    Pad(0, 4, kPadVolume, false);
    ArpBroken(0, 4, 12, 0);
    Bass(0, 4, kPluckBass, "R..O..r.R..5..a.", "R..O..r.R..5..a.");
    Stabs(0, 4, "x..x....x..x....");
    Kick("x.......x....... x.......x.x..... x.......x....... x.......x.x.....");
    Snare("....x.......x... ....x.......x... ....x.......x... ....x.......x...");
    Claps(kClapOnFour);
    Hats("c.o.c.o.c.o.c.o. c.o.c.o.c.o.c.o. c.o.c.o.c.o.c.o. c.o.c.o.c.o.c.o.");
    Cymbal("X............... ................ ................ ................");
    Melody(kTrackLead, 0, counter ? kChorusA2 : kChorusA1, kLead, 0, key);
    if (counter) Melody(kTrackCounter, 0, kCounterA, kBell, 30, key);
    End();

    Begin(key ? "Em A D F#" : "Dm G C E");
    Pad(0, 4, kPadVolume, false);
    ArpBroken(0, 4, 12, 0);
    // For the chorus before the breakdown, BuildSong passes a template that ends on the root with
    // no approach note.
    Bass(0, 4, kPluckBass, "R..O..r.R..5..a.", lastBarBass);
    Stabs(0, 4, "x..x....x..x....");
    Kick("x.......x....... x.......x.x..... x.......x....... x.......x.x.....");
    Snare("....x.......x... ....x.......x... ....x.......x... ....x...x...x.xx");
    Claps(kClapOnFour);
    Hats("c.o.c.o.c.o.c.o. c.o.c.o.c.o.c.o. c.o.c.o.c.o.c.o. c.o.c.o.c.o.c...");
    Perc("................ ................ ................ ........H..M..L.");
    Melody(kTrackLead, 0, counter ? kChorusB2 : kChorusB1, kLead, 0, key);
    if (counter) Melody(kTrackCounter, 0, kCounterB, kBell, 30, key);
    End();
  }

  // Half-time drums, long gliding bass, the arpeggio in front.
  void Breakdown() {
    // The same half-time grids serve the first three blocks; the build writes its own.
    const char* kick = "x.........x..... x.........x..... x.........x..... x.........x.....";
    const char* snare = "........x....... ........x....... ........x....... ........x.......";
    const char* hats = "c.cgc.cgc.cgc.cg c.cgc.cgc.cgc.cg c.cgc.cgc.cgc.cg c.cgc.cgc.cgc.cg";
    Begin("Am Am F F");
    Pad(0, 4, kPadVolume, false);
    ArpBroken(0, 4, 24, 0);
    // LongBass writes straight into the score, unlike Bass, so End finds notes on the bass track
    // here.
    LongBass(0, 4);
    Kick(kick);
    Snare(snare);
    Hats(hats);
    Claps("........x....... ........x....... ........x....... ........x.......");
    BlipRun(0, 4);
    Melody(kTrackCounter, 0, kBreakBellA, kBell, 36, 0);
    End();

    Begin("Dm Dm E E");
    Pad(0, 4, kPadVolume, false);
    ArpBroken(0, 4, 24, 0);
    LongBass(0, 4);
    Kick(kick);
    Snare(snare);
    Hats(hats);
    Claps("........x....... ........x....... ........x....... ........x.......");
    BlipRun(0, 4);
    Perc("................ ................ ................ z.....z.z.....z.");
    Melody(kTrackCounter, 0, kBreakBellB, kBell, 36, 0);
    End();

    Begin("Am Am F F");
    Pad(0, 4, kPadVolume, false);
    ArpChord(0, 4, 12);
    LongBass(0, 4);
    Kick(kick);
    Snare(snare);
    Hats(hats);
    Claps("........x....... ........x....... ........x....... ........x.......");
    BlipRun(0, 4);
    Melody(kTrackLead, 0, kBreakLeadA, kLead, 0, 0);
    End();

    // The build: four on the floor, a snare roll, the riser.
    Begin("Dm Dm E E");
    Pad(0, 4, kPadVolume, false);
    ArpChord(0, 4, 16);
    LongBass(0, 4);
    Kick("x.........x..... x.........x..... x...x...x...x... x...x...x...x...");
    Snare("........x....... ........x...x... ....x...x...x... 2.2.3.3.4.5.6.8.");
    Hats("c.cgc.cgc.cgc.cg c.cgc.cgc.cgc.cg c.c.c.c.c.c.c.c. cccccccccccccccc");
    Claps("........x....... ........x....... ................ ................");
    // Blips only in the first two bars of the build.
    BlipRun(0, 2);
    Stabs(2, 2, "x..x....x..x....");
    // The riser starts on bar 3 and slides through the last 32 rows.
    Riser(32, 32, 0x02);
    Melody(kTrackLead, 0, kBreakLeadB, kLead, 0, 0);
    End();
  }

  // second adds the bell counter and the riser. It also changes both lead melodies, and its second
  // block ends on D rather than E.
  void SecondTheme(bool second) {
    Begin("C G Am F");
    Pad(0, 4, kPadVolume, false);
    ArpBroken(0, 4, 12, 0);
    Bass(0, 4, kPluckBass, "R..O..r.R..5..a.", "R..O..r.R..5..a.");
    Kick("x.......x....... x.......x.x..... x.......x....... x.......x.x.....");
    Snare("....x.......x... ....x.......x... ....x.......x... ....x.......x...");
    Claps(kClapOnFour);
    Hats("c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o.");
    Perc("...b.......b.... ...b.......b.... ...b.......b.... ...b.......b....");
    Cymbal("X............... ................ ................ ................");
    Melody(kTrackLead, 0, second ? kThemeA2 : kThemeA1, kLead, 0, 0);
    if (second) Melody(kTrackCounter, 0, kThemeCounterA, kBell, 30, 0);
    End();

    Begin(second ? "C G F D" : "C G F E");
    Pad(0, 4, kPadVolume, false);
    ArpBroken(0, 4, 12, 0);
    Bass(0, 4, kPluckBass, "R..O..r.R..5..a.", "R..O..r.R..5..a.");
    Kick("x.......x....... x.......x.x..... x.......x....... x...x...x...x...");
    Snare("....x.......x... ....x.......x... ....x.......x... ....x...x.x.x.xx");
    Claps(kClapOnFour);
    Hats("c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o. c.c.c.o.c.c.c.o. c.c.c.c.c.c.c.c.");
    Perc("...b.......b.... ...b.......b.... ...b.......b.... ........H..M..L.");
    Melody(kTrackLead, 0, second ? kThemeB2 : kThemeB1, kLead, 0, 0);
    if (second) {
      Melody(kTrackCounter, 0, kThemeCounterB, kBell, 30, 0);
      Riser(32, 32, 0x02);
    }
    End();
  }

  // B minor back to A minor through G, F and the dominant; the loop goes on
  // from the verse.
  void Turnaround() {
    Begin("Bm G F E");
    Pad(0, 4, kPadVolume, false);
    ArpBroken(0, 4, 14, 0);
    Bass(0, 4, kPluckBass, "R..O..r.R..5..a.", "R..O..r.R..R....");
    Kick("x.......x....... x.......x.x..... x.......x....... x.......x.x.....");
    Snare("....x.......x... ....x.......x... ....x.......x... ....x...x..ox.x.");
    Claps(kClapOnFour);
    Hats("c.o.c.o.c.o.c.o. c.o.c.o.c.o.c.o. c.c.c.c.c.c.c.c. c.c.c.c.c.c.o...");
    Perc("................ ................ ................ H..H..M.M..L..L.");
    Cymbal("X............... ................ ................ ................");
    Melody(kTrackLead, 0, kOutro, kLead, 0, 0);
    End();
  }

  // Must run once, after the last section and before Take: it resolves the queued bass bars and
  // copies the lead into the echo track.
  void Finish() {
    // Bass lines lead into the next bar's root, known only now; after the
    // last bar the song goes on from the restart position.
    const int restartBar = [&] {
      // Rows of the entries before restart_, turned into bars: 64 + 64 + 48 = 176 rows gives bar
      // 11, the first verse bar.
      int rows = 0;
      for (int i = 0; i < restart_; ++i) rows += lengths_[i];
      return rows / kRowsPerBar;
    }();
    for (const PendingBass& p : pendingBass_) {
      // The song's final bar leads into the chord of the restart bar, so the approach note fits
      // the loop back to the verse.
      int nextBar = p.bar + 1 < int(songChords_.size()) ? p.bar + 1 : restartBar;
      WriteBassBar(p.bar, p.instrument, p.pattern, songChords_[p.bar], songChords_[nextBar]);
    }
    // The echo runs kEchoRows behind the lead on its own track with the echo instrument. Level 1.0
    // keeps the volume column as written; the echo's loudness comes from its sample volume, set in
    // SetSampleMix.
    WriteEcho(&score_, kTrackLead, kTrackEcho, kEchoRows, kLead, kLeadEcho, 1.0, 0, score_.Rows());
  }

 private:
  static constexpr const char* kClapOnFour =
      "............x... ............x... ............x... ............x...";

  // --- Melodies (two rows per token unless "/rows" says otherwise) -------

  static constexpr const char* kHookA =
      "E5 A5 C6 B5 A5 - E5 - | C5 F5 A5 G5 F5 - C5 - | G4 C5 E5 D5 C5 - G4 - | D5 G5 B5 A5 G5/8";
  static constexpr const char* kVerseA1 =
      "E5 A5 C6 B5 A5 - E5 - | C5 F5 A5 G5 F5 - C5 - | G4 C5 E5 D5 C5 - G4 - | D5 G5 B5 A5 G5/8~";
  static constexpr const char* kVerseB1 =
      "E5 A5 C6 B5 A5 - E6 - | F6 - E6 - C6 - A5 - | D6 - C6 - B5 - G5 - | G#5/4 B5/4 E6/6~ ./2";
  // *37 and *47 put the arpeggio effect on every row of those notes; the closing '>' slides from
  // D6 into B5.
  static constexpr const char* kVerseA2 =
      "E5 A5 C6 B5 A5/4*37 E5 - | C5 F5 A5 G5 F5/4*47 C5 - | G4 C5 E5 D5 C5/4*47 G4 - | D5 G5 B5 D6 >B5/8~";
  static constexpr const char* kVerseB2 =
      "E5 A5 C6 B5 A5 - E6 - | F6 - E6 - C6 - A5 - | D6 - C6 - B5 - D6 - | E6/12~ D6 B5";
  // Every bar adds up to 16 rows, as ParseMelody's bar-line check requires: 3 + 3 + 2 + 2 + 2 + 4.
  static constexpr const char* kChorusA1 =
      "A5/3 C6/3 A5/2 F5/2 G5/2 A5/4 | B5/3 D6/3 B5/2 G5/2 A5/2 B5/4 | E6/6~ D6/2 B5/4 G5/4 | "
      "A5/12~ C6/2 B5/2";
  static constexpr const char* kChorusB1 =
      "A5/3 D6/3 A5/2 F5/2 A5/2 D6/4 | B5/3 D6/3 G6/2 F6/2 D6/2 B5/4 | C6/3 E6/3 G6/2 E6/2 C6/2 G5/4 | "
      "E6/4 D6/4 B5/4 G#5/4";
  static constexpr const char* kChorusA2 =
      "A5/3 C6/3 A5/2 F5/2 G5/2 A5/4*47 | B5/3 D6/3 B5/2 G5/2 A5/2 B5/4*38 | E6/6~ D6/2 B5/4 G5/4 | "
      "A5/8*37 >E6/4~ C6/2 B5/2";
  static constexpr const char* kChorusB2 =
      "A5/3 D6/3 A5/2 F5/2 A5/2 D6/4*38 | B5/3 D6/3 G6/2 F6/2 D6/2 B5/4 | C6/3 E6/3 G6/2 E6/2 C6/2 G5/4 | "
      "E6/4 D6/4 B5/4 G#5/4~";
  static constexpr const char* kCounterA = "C5/8 A4/8 | B4/8 D5/8 | G4/8 B4/8 | C5/8 E5/8";
  static constexpr const char* kCounterB = "D5/8 F5/8 | D5/8 B4/8 | C5/8 E5/8 | E5/8 G#5/8";
  static constexpr const char* kBreakBellA = "E5/8 A5/8 | G5/4 E5/4 C5/8 | F5/8 A5/8 | C6/12 A5/4";
  static constexpr const char* kBreakBellB = "D6/8 A5/8 | F5/8 D5/8 | E5/8 G#5/8 | B5/12 ./4";
  static constexpr const char* kBreakLeadA =
      "A5/8*37 C6/8*49 | E6/4 D6/4 C6/4 B5/4 | A5/8*38 C6/8*59 | F6/16~";
  // The trailing '\\' is a single backslash in the string: the fall modifier on the last note.
  static constexpr const char* kBreakLeadB =
      "D6/8*37 F6/8*49 | A6/4 G6/4 F6/4 E6/4 | E6/8*47 G#6/8*38 | G#5/4 B5/4 E6/8\\";
  static constexpr const char* kThemeA1 =
      "E6/6 D6/2 C6/4 G5/4 | D6/12~ B5/4 | C6/6 B5/2 A5/4 E5/4 | F5/4 A5/4 C6/8~";
  static constexpr const char* kThemeB1 =
      "E6/6 D6/2 C6/4 G5/4 | D6/8 G6/8~ | F6/6 E6/2 C6/4 A5/4 | B5/8 G#5/8~";
  static constexpr const char* kThemeA2 =
      ">E6/6 D6/2 C6/4*47 G5/4 | D6/12~ B5/4 | C6/6 B5/2 A5/4*37 E5/4 | F5/4 A5/4 C6/8*59";
  static constexpr const char* kThemeB2 =
      "E6/6 D6/2 C6/4 G5/4 | D6/8 G6/8~ | A6/6 G6/2 F6/4 C6/4 | D6/4 F#6/4 A6/8~";
  static constexpr const char* kThemeCounterA = "G5/8 E5/8 | D5/8 B4/8 | E5/8 C5/8 | C5/8 A4/8";
  static constexpr const char* kThemeCounterB = "G5/8 E5/8 | D5/8 B4/8 | C5/8 A4/8 | F#5/8 A5/8";
  static constexpr const char* kOutro = "B5/8 F#5/8 | G5/8 D6/8 | C6/8 A5/8 | B5/4 G#5/4 E5/4 ./4";

  // --- Section bookkeeping ------------------------------------------------

  void Begin(const std::string& chords) {
    // row0_ moves past a section only when the next one begins. current_ starts at 0, so the first
    // section starts at row 0.
    row0_ += current_;
    chords_ = ParseChords(chords, &reason_);
    // One bar per chord: four chords give 64 rows, three give 48.
    current_ = int(chords_.size()) * kRowsPerBar;
    // songChords_ is indexed by absolute bar, since every section is a whole number of bars
    // starting where the previous one ended.
    songChords_.insert(songChords_.end(), chords_.begin(), chords_.end());
    if (current_ > kPatternRows) reason_ = "section longer than a pattern";
  }
  void End() {
    // Sustaining voices left without a note in this section are released,
    // or the last chord of the section before would hang over it.
    for (int track : {int(kTrackPad), kTrackPad + 1, kTrackPad + 2, int(kTrackArp), int(kTrackBass), int(kTrackCounter)}) {
      bool written = false;
      // A track counts as written when any row of the section has a non-zero note field.
      for (int r = 0; r < current_ && !written; ++r) written = score_.Get(row0_ + r, track).note != 0;
      if (written) continue;
      bool pendingBassHere = false;
      // Bass queued by this section is written only in Finish, so its bars count as notes. Only
      // bars at or after row0_ can belong to this section, since later sections do not exist yet.
      for (const PendingBass& p : pendingBass_) pendingBassHere |= track == kTrackBass && p.bar * kRowsPerBar >= row0_;
      if (pendingBassHere) continue;
      score_.At(row0_, track).note = kNoteOff;
      // Releasing a pad voice forgets its pitch, so the next Pad call voices from the default
      // centre again.
      if (track >= kTrackPad && track < kTrackPad + 3) padVoices_[track - kTrackPad] = 0;
    }
    // Each section is one order entry of current_ rows.
    lengths_.push_back(current_);
  }

  // bar is relative to the current section and must be below its chord count; nothing checks it.
  Chord ChordAt(int bar) const { return chords_[bar]; }

  // Degree 0 root, 1 third, 2 fifth, 3 octave of the chord whose root is the
  // lowest at or above `low`.
  static int ChordTone(const Chord& c, int degree, int low) {
    static const int minor[] = {0, 3, 7, 12}, major[] = {0, 4, 7, 12};
    // Lowest pitch at or above low with the chord's root class; the double modulo keeps negative
    // differences in 0..11. Example: A minor (root 9) from 69 gives 69, hence 69, 72, 76, 81 for
    // degrees 0..3; F (root 5) from 40 gives 41.
    int root = low + ((c.root - low) % 12 + 12) % 12;
    return root + (c.minor ? minor : major)[degree];
  }
  // The lowest pitch at or above `low` with the pitch class of that degree.
  static int ChordToneAbove(const Chord& c, int degree, int low) {
    // ChordTone from 0 puts the root in 0..11, so % 12 yields the degree's pitch class; degree 3
    // gives the root's class again.
    int pitchClass = ChordTone(c, degree, 0) % 12;
    return low + ((pitchClass - low) % 12 + 12) % 12;
  }
  // Bass roots fall in 40..51: A is 45, F is 41.
  static int BassRoot(const Chord& c) { return ChordTone(c, 0, 40); }

  // The last note of a bar leads into the next root: the tone of the current
  // chord nearest to it (never the root itself, from above on a tie), so the
  // step stays inside the harmony that is still sounding.
  static int Approach(const Chord& c, const Chord& next) {
    const int target = BassRoot(next);
    int best = 0;
    // Scans five semitones each side, from the top down; a pitch replaces the best only when
    // strictly nearer, so ties keep the higher one. Example, G into Am: target 45; D 50 comes
    // first, then B 47 at two away, and G 43, also two away, does not replace it. Am into F:
    // target 41, and E 40 wins.
    for (int pitch = target + 5; pitch >= target - 5; --pitch) {
      if (pitch == target) continue;
      bool chordTone = false;
      // ChordToneAbove returns pitch itself only when pitch already has that degree's class.
      for (int degree = 0; degree < 3; ++degree) chordTone |= ChordToneAbove(c, degree, pitch) == pitch;
      if (chordTone && (!best || std::abs(pitch - target) < std::abs(best - target))) best = pitch;
    }
    return best ? best : target + 7;
  }

  // --- Parts -------------------------------------------------------------

  void Melody(int track, int bar, const char* text, int instrument, int volume, int transpose) {
    // Two rows per token by default, matching the '/rows' counts in the melody texts.
    std::vector<MelodyNote> notes = ParseMelody(text, 2, &reason_);
    // Checked against the section, not the pattern; the melody is written either way.
    if (MelodyRows(notes) + bar * kRowsPerBar > current_) reason_ = std::string("melody longer than its section: ") + text;
    MelodyStyle style;
    style.instrument = instrument;
    style.volume = volume;
    style.transpose = transpose;
    WriteMelody(&score_, track, row0_ + bar * kRowsPerBar, notes, style);
  }

  void Pad(int bar, int bars, int volume, bool swell) {
    for (int b = bar; b < bar + bars; ++b) {
      const Chord c = ChordAt(b);
      // Close voicing nearest to the previous one: fewest semitones moved.
      int best[3] = {0, 0, 0}, bestCost = 1 << 30;
      // Each low from 53 to 64 with each inversion stacks three tones, each the next of its degree
      // strictly above the one below; stacks whose bottom is not exactly low are skipped. Cost is
      // the total distance to the previous voices, or to 62 for a voice with none, and ties keep
      // the first found. Example, the intro's first A minor: 57, 60, 64 costs 5 + 2 + 2 = 9 and
      // wins.
      for (int low = 53; low < 65; ++low) {
        for (int inversion = 0; inversion < 3; ++inversion) {
          int v[3];
          for (int i = 0; i < 3; ++i) {
            int degree = (i + inversion) % 3;
            v[i] = ChordToneAbove(c, degree, i == 0 ? low : v[i - 1] + 1);
          }
          if (v[0] != low) continue;
          int cost = 0;
          for (int i = 0; i < 3; ++i) cost += std::abs(v[i] - (padVoices_[i] ? padVoices_[i] : 62));
          if (cost < bestCost) bestCost = cost, best[0] = v[0], best[1] = v[1], best[2] = v[2];
        }
      }
      for (int i = 0; i < 3; ++i) {
        int row = row0_ + b * kRowsPerBar;
        // After the first bar, a voice with an unchanged pitch is not struck again and keeps
        // sounding. The first bar strikes all three, setting volume and panning.
        if (best[i] == padVoices_[i] && b != bar) continue;
        Cell& cell = score_.At(row, kTrackPad + i);
        cell.note = XmNote(best[i]);
        cell.instrument = kPad;
        // A swell climbs by a fine volume slide every fourth row: 4 a bar.
        cell.volume = Volume(swell ? volume + 4 * (b - bar) : volume);
        cell.effect = kSetPanning;  // voices spread left, centre, right
        // Panning 72, 128 and 184 for voices 0, 1 and 2.
        cell.param = uint8_t(72 + 56 * i);
        padVoices_[i] = best[i];
      }
      // Fine volume slides up by 1 on rows 2, 6, 10 and 14. The next bar's struck notes are set to
      // exactly the level these slides reached.
      for (int r = 2; swell && r < kRowsPerBar; r += 4)
        for (int i = 0; i < 3; ++i) {
          Cell& s = score_.At(row0_ + b * kRowsPerBar + r, kTrackPad + i);
          s.effect = kExtended;
          s.param = kFineVolumeUp | 1;
        }
    }
  }

  // Sixteenth-note broken chords rising through each beat.
  void ArpBroken(int bar, int bars, int volume, int risePerBar) {
    for (int b = bar; b < bar + bars; ++b) {
      const Chord c = ChordAt(b);
      for (int r = 0; r < kRowsPerBar; ++r) {
        Cell& cell = score_.At(row0_ + b * kRowsPerBar + r, kTrackArp);
        // Degrees 0..3 within each beat: root, third, fifth, octave, from the root at or above A4
        // (69).
        cell.note = XmNote(ChordTone(c, r % 4, 69));
        cell.instrument = kChipArp;
        // Beat starts are 6 louder; the cap keeps the byte at or below 0x50.
        int v = volume + (r % 4 == 0 ? 6 : 0) + risePerBar * (b - bar);
        cell.volume = Volume(v > 64 ? 64 : v);
      }
    }
  }

  // One note a beat, the chord spun by the arpeggio effect.
  void ArpChord(int bar, int bars, int volume) {
    for (int b = bar; b < bar + bars; ++b) {
      const Chord c = ChordAt(b);
      for (int r = 0; r < kRowsPerBar; ++r) {
        Cell& cell = score_.At(row0_ + b * kRowsPerBar + r, kTrackArp);
        if (r % 4 == 0) {
          cell.note = XmNote(ChordTone(c, 0, 69));
          cell.instrument = kChipArp;
          cell.volume = Volume(volume + (r == 0 ? 8 : 0));
        }
        // The arpeggio is on every row, so the beat's note keeps spinning. 0x37 adds 3 and 7
        // semitones for minor, 0x47 adds 4 and 7 for major.
        cell.effect = kArpeggio;
        cell.param = c.minor ? 0x37 : 0x47;
      }
    }
  }

  // Bass from a one-bar template per bar: R root, O octave, 5 fifth, A a
  // step leading into the next bar's root, k key-off; lower case is a ghost.
  void Bass(int bar, int bars, int instrument, const char* pattern, const char* lastBar) {
    // Only queues bars by absolute bar number (row0_ is a multiple of 16). The notes need the
    // following bar's chord, which may belong to a section not yet begun, so Finish writes them.
    for (int b = bar; b < bar + bars; ++b)
      pendingBass_.push_back({row0_ / kRowsPerBar + b, instrument, b == bar + bars - 1 ? lastBar : pattern});
  }

  void WriteBassBar(int absoluteBar, int instrument, const char* t, const Chord& c, const Chord& next) {
    {
      int root = BassRoot(c);
      for (int r = 0; t[r]; ++r) {
        int pitch = 0;
        // One character per row; characters other than r, o, 5, a and k in either case leave their
        // row untouched.
        switch (std::tolower(static_cast<unsigned char>(t[r]))) {
          case 'r': pitch = root; break;
          case 'o': pitch = root + 12; break;
          case '5': pitch = root + 7; break;
          case 'a': pitch = Approach(c, next); break;
          case 'k': pitch = -1; break;
          default: continue;
        }
        Cell& cell = score_.At(absoluteBar * kRowsPerBar + r, kTrackBass);
        if (pitch < 0) {
          cell.note = kNoteOff;
          continue;
        }
        cell.note = XmNote(pitch);
        // Capitals are the accents, played by the pluck; the small notes in
        // between are ghosted by the softer filter bass.
        bool accent = std::isupper(static_cast<unsigned char>(t[r])) || t[r] == '5';
        // Accents use the instrument passed in, the pluck in every call here; ghosts use kBass at
        // volume 30.
        cell.instrument = uint8_t(accent ? instrument : kBass);
        if (!accent) cell.volume = Volume(30);
      }
    }
  }

  // Whole notes that glide into each new root; an octave jump on the third beat.
  void LongBass(int bar, int bars) {
    for (int b = bar; b < bar + bars; ++b) {
      const Chord c = ChordAt(b);
      int row = row0_ + b * kRowsPerBar, root = BassRoot(c);
      Cell& first = score_.At(row, kTrackBass);
      first.note = XmNote(root);
      first.instrument = kBass;
      // Glides only when an earlier LongBass bar had another root; lastBass_ is 0 until the first
      // one, so that bar is struck plainly. Rows 1 and 2 repeat tone portamento with parameter 0,
      // which continues at the last speed.
      if (lastBass_ && lastBass_ != root) {
        first.effect = kTonePorta;
        first.param = 0x10;
        for (int r = 1; r < 3; ++r) score_.At(row + r, kTrackBass).effect = kTonePorta;
      }
      // Row 10 holds the octave at volume 40. Row 14 returns to the root, the pitch the next bar's
      // glide starts from.
      Cell& octave = score_.At(row + 10, kTrackBass);
      octave.note = XmNote(root + 12);
      octave.instrument = kBass;
      octave.volume = Volume(40);
      Cell& back = score_.At(row + 14, kTrackBass);
      back.note = XmNote(root);
      back.instrument = kBass;
      lastBass_ = root;
    }
  }

  void Blip(int bar, int bars) {
    // Rows 0, 3, 8 and 11 play root, third, octave and fifth from the root at or above E4 (64),
    // louder on rows 0 and 8.
    static const int rows[] = {0, 3, 8, 11}, degrees[] = {0, 1, 3, 2};
    for (int b = bar; b < bar + bars; ++b)
      for (int i = 0; i < 4; ++i) {
        Cell& cell = score_.At(row0_ + b * kRowsPerBar + rows[i], kTrackBlip);
        cell.note = XmNote(ChordTone(ChordAt(b), degrees[i], 64));
        cell.instrument = kBlip;
        cell.volume = Volume(i % 2 == 0 ? 40 : 30);
      }
  }

  // Breakdown: three blips leading into the clap, an octave apart.
  void BlipRun(int bar, int bars) {
    // Octave, fifth and root from the root at or above C5 (72) on rows 0, 3 and 6, falling toward
    // the clap on row 8.
    static const int rows[] = {0, 3, 6}, degrees[] = {3, 2, 0};
    for (int b = bar; b < bar + bars; ++b)
      for (int i = 0; i < 3; ++i) {
        Cell& cell = score_.At(row0_ + b * kRowsPerBar + rows[i], kTrackBlip);
        cell.note = XmNote(ChordTone(ChordAt(b), degrees[i], 72));
        cell.instrument = kBlip;
        cell.volume = Volume(34);
      }
  }

  // The one-bar pattern repeats on every bar. Each 'x' plays the chord root at or above A3 (57),
  // louder on rows 0 and 8.
  void Stabs(int bar, int bars, const char* pattern) {
    for (int b = bar; b < bar + bars; ++b)
      for (int r = 0; pattern[r]; ++r) {
        if (pattern[r] != 'x') continue;
        Cell& cell = score_.At(row0_ + b * kRowsPerBar + r, kTrackStab);
        cell.note = XmNote(ChordTone(ChordAt(b), 0, 57));
        cell.instrument = kStab;
        cell.volume = Volume(r % 8 == 0 ? 44 : 34);
      }
  }

  // Strikes MIDI 48 on the cymbal track, then slides up by speed on each following row, up to rows
  // - 1. No section that uses it writes a crash in those rows.
  void Riser(int row, int rows, uint8_t speed) {
    Cell& start = score_.At(row0_ + row, kTrackCymbal);
    start.note = XmNote(48);
    start.instrument = kRiser;
    for (int r = 1; r < rows; ++r) {
      Cell& c = score_.At(row0_ + row + r, kTrackCymbal);
      c.effect = kPortaUp;
      c.param = speed;
    }
  }

  // Drum grids always start at the section's first row.
  void Grid(int track, const char* grid, const std::vector<DrumHit>& kit) {
    WriteDrums(&score_, track, row0_, grid, kit, &reason_);
  }
  // 'o' is a softer kick at volume 40.
  void Kick(const char* grid) { Grid(kTrackKick, grid, {{'x', kKick, 0, 0}, {'o', kKick, 40, 0}}); }
  void Snare(const char* grid) {
    std::vector<DrumHit> kit = {{'x', kSnare, 0, 0}, {'o', kSnare, 22, 0}};
    // Digits 1..9 give volumes 16, 22, ... 64 for rolls: '5' is 40.
    for (char level = '1'; level <= '9'; ++level) kit.push_back({level, kSnare, 16 + 6 * (level - '1'), 0});
    Grid(kTrackSnare, grid, kit);
  }
  void Hats(const char* grid) {
    Grid(kTrackHats, grid,
         {{'c', kClosedHat, 0, 0}, {'o', kOpenHat, 0, 0}, {'g', kClosedHat, 14, 0, 2}});
  }
  void Perc(const char* grid) {
    Grid(kTrackPerc, grid,
         {{'L', kLowTom, 0, 0}, {'M', kMidTom, 0, 0}, {'H', kHighTom, 0, 0}, {'z', kZap, 30, 72}, {'b', kCowbell, 0, 0}});
  }
  void Cymbal(const char* grid) { Grid(kTrackCymbal, grid, {{'X', kCrash, 0, 0}}); }
  void Claps(const char* grid) { Grid(kTrackClap, grid, {{'x', kClap, 0, 0}}); }

  // A queued bass bar: absolute bar number, accent instrument and one-bar template.
  struct PendingBass {
    int bar, instrument;
    const char* pattern;
  };

  Score score_;
  std::vector<int> lengths_;
  // Chord of every absolute bar, appended by Begin; Finish looks up each bar and the one after it
  // here.
  std::vector<Chord> songChords_;
  std::vector<PendingBass> pendingBass_;
  std::vector<Chord> chords_;
  std::string reason_;
  int row0_ = 0, current_ = 0, restart_ = 0;
  // Pitches the pad voices last played; 0 when unset or released.
  int padVoices_[3] = {0, 0, 0};
  // Root last written by LongBass, kept across sections for the glide.
  int lastBass_ = 0;
};

void SetSampleMix(std::vector<Instrument>* instruments) {
  struct Level {
    int instrument, volume;
  };
  static const Level levels[] = {
      {kLead, 48},      {kKick, 64},     {kClosedHat, 36}, {kOpenHat, 30},   {kBass, 48},
      {kSnare, 50},     {kChipArp, 64},  {kPad, 64},       {kBell, 64},      {kStab, 64},
      {kPluckBass, 50}, {kZap, 64},      {kCowbell, 22},   {kBlip, 64},      {kClap, 34},
      {kLowTom, 44},    {kMidTom, 42},   {kHighTom, 40},   {kCrash, 34},     {kRiser, 34},
  };
  // Sets the default volume of sample 0; instrument numbers are 1-based, hence the - 1. The echo
  // takes the lead's 48 scaled by kEchoLevel, rounded.
  for (const Level& l : levels) (*instruments)[l.instrument - 1].samples[0].volume = uint8_t(l.volume);
  (*instruments)[kLeadEcho - 1].samples[0].volume = uint8_t(48 * kEchoLevel + 0.5);
}

// One trim for the whole mix, applied last: every sample volume and every
// volume-column value. It leaves players that mix hotter than libopenmpt
// (ours does, by about 2 dB) some headroom.
constexpr double kMasterLevel = 0.7;

void TrimMix(Module* module) {
  auto scale = [](int v) { return int(v * kMasterLevel + 0.5); };
  for (Instrument& in : module->instruments)
    for (Sample& s : in.samples) s.volume = uint8_t(scale(s.volume));
  for (Pattern& p : module->patterns)
    for (Cell& c : p.cells)
      if (c.volume >= 0x10 && c.volume <= 0x50) c.volume = uint8_t(0x10 + scale(c.volume - 0x10));
}

}  // namespace

bool BuildSong(Module* module, std::string* reason) {
  Arranger a;
  // Calls run in song order, each appending order entries: three for the intro, then 2, 2, 2, 2,
  // 4, 2, 2, 2, 2 and 1 for the loop.
  a.Intro();
  a.Verse(false);
  a.Verse(true);
  a.Chorus(0, false, "R..O..r.R..5..a.");
  a.Chorus(0, true, "R..O..r.R..R....");
  a.Breakdown();
  a.SecondTheme(false);
  a.SecondTheme(true);
  // Key 2: the last two choruses are a whole tone up, in both chords and melodies.
  a.Chorus(2, false, "R..O..r.R..5..a.");
  a.Chorus(2, true, "R..O..r.R..5..a.");
  a.Turnaround();
  a.Finish();
  // Arranging errors are checked only here, after Finish has completed the score.
  if (!a.Ok()) {
    *reason = a.Reason();
    return false;
  }

  module->name = "Voltamire intro";
  module->tracker = "Voltamire musicgen";
  module->channels = kTrackCount;
  module->speed = kSongSpeed;
  module->tempo = kSongTempo;
  module->linearFrequencies = true;
  module->restart = a.RestartOrder();
  module->instruments = BuildInstruments();
  // Sample volumes are set before TrimMix scales them.
  SetSampleMix(&module->instruments);
  std::string cut;
  // The intro's three-bar entry is the only one shorter than 64 rows; such entries end with a
  // pattern break on the clap track.
  CutPatterns(a.Take(), a.Lengths(), kTrackClap, module, &cut);
  if (!cut.empty()) {
    *reason = cut;
    return false;
  }
  TrimMix(module);
  return true;
}

std::vector<uint8_t> GenerateMusic(std::string* reason) {
  Module module;
  // Returns empty output, with reason set, when the song cannot be built.
  if (!BuildSong(&module, reason)) return {};
  return WriteCheckedXm(module, reason);
}

}  // namespace musicgen
