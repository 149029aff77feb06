// Scores the XM playback test modules: in most of them the left channel is
// the behaviour played by the player and the right channel a recording of
// the original tracker, so a faithful player makes them alike. Every module
// is scored the same way for our player and for the reference (libopenmpt).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "tests/unit/player/reference_compare.h"

namespace {

using namespace xm_compare;

enum class Method { kEnvelope, kPitch, kSilence, kNotComparable };

struct Rule {
  Method method;
  const char* reason;
};

// Modules not scored by the loudness envelopes of L and R, and why.
const std::map<std::string, Rule> kRules = {
    // Silence tests: centred output, so L equals R whatever is played.
    {"DelayCombination", {Method::kSilence, "title: should remain silent"}},
    {"DelayVolume", {Method::kSilence, "title: should stay silent"}},
    {"E90", {Method::kSilence, "title: should remain silent"}},
    {"FineVol-LinkMem", {Method::kSilence, "title: should remain silent"}},
    {"NoteOffFade", {Method::kSilence, "title: should remain silent"}},
    {"PanSlideMem", {Method::kSilence, "title: should remain silent"}},
    {"PortaResetDirection", {Method::kSilence, "title: should remain silent"}},
    {"SamplePortaInInstrument", {Method::kSilence, "title: should stay silent"}},
    {"PanMemory2", {Method::kSilence, "phase-inverted pair, silent when panned alike"}},
    {"SetEnvPos", {Method::kSilence, "phase-inverted pair, silent when Lxx is right"}},
    // Pitch tests: the loudness stays flat, the pitch is what is tested.
    {"ArpSlide", {Method::kPitch, "arpeggio with slides"}},
    {"ArpSlide_old", {Method::kPitch, "arpeggio with slides"}},
    {"Arpeggio", {Method::kPitch, "arpeggio order at many speeds"}},
    {"ArpeggioClamp", {Method::kPitch, "arpeggio past the highest note"}},
    {"ArpeggioClamp_old", {Method::kPitch, "arpeggio past the highest note"}},
    {"Finetune-Precision", {Method::kPitch, "finetune resolution"}},
    {"Glissando", {Method::kPitch, "glissando"}},
    {"TonePortamentoMemory", {Method::kPitch, "tone portamento memory"}},
    {"VibratoCombinations", {Method::kPitch, "vibrato in both columns"}},
    {"VibratoDouble", {Method::kPitch, "vibrato applied twice"}},
    {"VibratoWaveforms", {Method::kPitch, "vibrato waveforms"}},
    {"finetune", {Method::kPitch, "finetune"}},
    {"lowest", {Method::kPitch, "lowest periods"}},
    {"porta-delay", {Method::kPitch, "portamento with note delay"}},
    {"PatternDelaysRetrig", {Method::kPitch, "fine slides under pattern delays, at a steady loudness"}},
    {"Porta-Pickup", {Method::kPitch, "portamento pick-up"}},
    // Centred output judged by ear or by the order of events.
    {"BidiPrecision", {Method::kNotComparable, "a steady buzz is the pass"}},
    {"delay2", {Method::kNotComparable, "both channels centred"}},
    {"pathead", {Method::kNotComparable, "header parsing, one centred channel"}},
    {"PatLoop-Break", {Method::kNotComparable, "spoken order of events"}},
    {"PatLoop-Overflow", {Method::kNotComparable, "spoken success or fail"}},
    {"PatLoop-Various", {Method::kNotComparable, "spoken success or fail"}},
    {"PatLoop-Weird", {Method::kNotComparable, "spoken order of events"}},
    // L and R are meant to differ.
    {"FT2PanLaw", {Method::kNotComparable, "the tracker's output is stored in samples, not played"}},
    {"PanMemory", {Method::kNotComparable, "every note panned hard right"}},
    {"PanSlideZero", {Method::kNotComparable, "stereo recording split over two channels"}},
    {"PanSustainRelease", {Method::kNotComparable, "DC samples moved by panning envelopes"}},
    // The recording is not usable as the tracker's behaviour.
    {"PatLoop-Nested", {Method::kNotComparable, "the tracker plays it differently every time"}},
    {"PatternDelays", {Method::kNotComparable, "second pattern uses an effect the tracker lacks"}},
    {"GlobalVolume",
     {Method::kNotComparable, "the Gxx sit on the recording's own channel: G00 rows mute the recording "
                              "while channels read before the Gxx still play their first tick"}},
    // The measure does not hold for what these play.
    {"NoteOffInstrChange",
     {Method::kNotComparable, "a steady 132 Hz tone ripples the 10 ms loudness; the recording runs 0.18% slow, "
                              "so the ripple drifts out of phase"}},
};

constexpr double kEnvelopePass = 0.95;
constexpr double kPitchPass = 0.90;
constexpr double kSilencePeakDbfs = -45;

struct Score {
  double value = 0;
  bool pass = false;
};

Score ScoreModule(const Rendered& r, Method method) {
  Score s;
  switch (method) {
    case Method::kEnvelope:
      s.value = Correlation(Envelope(r, 0), Envelope(r, 1));
      s.pass = s.value >= kEnvelopePass;
      break;
    case Method::kPitch:
      s.value = PitchAgreement(r);
      s.pass = s.value >= kPitchPass;
      break;
    case Method::kSilence:
      s.value = PeakDbfs(r);
      s.pass = s.value <= kSilencePeakDbfs;
      break;
    case Method::kNotComparable:
      break;
  }
  return s;
}

// Modules the reference passes and we do not yet; the test holds the line
// there (it fails if one more appears, and asks to shorten this list when
// one of them starts passing).
const std::set<std::string> kKnownShortfalls = {};

TEST(XmTestSuite, AtLeastAsGoodAsTheReference) {
  const std::string folder = FindFolder({XM_TEST_MODULES, "../shared/xm-tests", "/work/shared/xm-tests"});
  if (folder.empty()) GTEST_SKIP() << "test modules not found";
  const std::vector<std::string> files = ListFiles(folder, ".xm");
  ASSERT_FALSE(files.empty());

  int oursPassed = 0, referencePassed = 0, scored = 0;
  std::set<std::string> shortfalls;
  std::printf("%-26s %-9s %8s %8s\n", "module", "method", "ours", "ref");
  for (const std::string& file : files) {
    const std::string name = file.substr(0, file.size() - 3);
    const std::vector<uint8_t> bytes = ReadFile(folder + "/" + file);
    const Rendered ours = RenderOurs(bytes), reference = RenderReference(bytes);
    ASSERT_TRUE(ours.ok) << name << ": " << ours.error;
    ASSERT_TRUE(reference.ok) << name;
    auto rule = kRules.find(name);
    const Method method = rule == kRules.end() ? Method::kEnvelope : rule->second.method;
    if (method == Method::kNotComparable) {
      std::printf("%-26s %-9s %8s %8s  (%s)\n", name.c_str(), "-", "-", "-", rule->second.reason);
      continue;
    }
    const Score a = ScoreModule(ours, method), b = ScoreModule(reference, method);
    static const char* kNames[] = {"envelope", "pitch", "silence"};
    std::printf("%-26s %-9s %7.3f%s %7.3f%s", name.c_str(), kNames[static_cast<int>(method)], a.value,
                a.pass ? "*" : " ", b.value, b.pass ? "*" : " ");
    std::printf("\n");
    ++scored;
    oursPassed += a.pass;
    referencePassed += b.pass;
    if (b.pass && !a.pass) shortfalls.insert(name);
  }
  std::printf("passed (*): ours %d, reference %d, of %d scored\n", oursPassed, referencePassed, scored);
  EXPECT_GE(oursPassed, referencePassed);
  for (const std::string& name : shortfalls)
    EXPECT_TRUE(kKnownShortfalls.count(name)) << name << " passes with the reference but not with ours";
  for (const std::string& name : kKnownShortfalls)
    EXPECT_TRUE(shortfalls.count(name)) << name << " now passes: remove it from the known shortfalls";
}

}  // namespace

namespace {

// Where the reference's row order is not the original tracker's.
const std::map<std::string, const char*> kTimelineExceptions = {
    {"PatternDelays.xm", "the reference plays X6x, an effect the tracker lacks, as a fine pattern delay"},
};

TEST(XmTestSuite, RowTimelinesMatchTheReference) {
  const std::string folder = FindFolder({XM_TEST_MODULES, "../shared/xm-tests", "/work/shared/xm-tests"});
  if (folder.empty()) GTEST_SKIP() << "test modules not found";
  for (const std::string& file : ListFiles(folder, ".xm")) {
    const std::vector<uint8_t> bytes = ReadFile(folder + "/" + file);
    const std::string difference = CompareRowTimeline(bytes, RenderOurs(bytes));
    auto exception = kTimelineExceptions.find(file);
    if (exception != kTimelineExceptions.end()) {
      EXPECT_NE(difference, "") << file << " now matches: drop its exception";
      continue;
    }
    EXPECT_EQ(difference, "") << file;
  }
}

}  // namespace
