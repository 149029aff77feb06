// The five player calls as the program makes them, on the real output device
// (under Wine: the test session's PulseAudio null sink), with modules built here.
#include "player/bassmod.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "player/xm_writer.h"

namespace {

// True when the variable is set at all, since a zero-size query returns nonzero only for a set
// variable; its value is never read.
bool ExpectNoDevice() { return GetEnvironmentVariableA("VOLTAMIRE_EXPECT_NO_DEVICE", nullptr, 0) > 0; }

// Speed 3, tempo 250: a row is 3 ticks of 441 samples, 30 ms.
xmfile::Module FastSong(int channels, int rows) {
  xmfile::Module m;
  m.channels = channels;
  m.speed = 3;
  m.tempo = 250;
  // Four instruments, each with one sample, so cells may name instruments 1 to 4.
  for (int i = 0; i < 4; ++i) {
    xmfile::Instrument instrument;
    instrument.samples.push_back(xmfile::Burst(200));
    m.instruments.push_back(instrument);
  }
  xmfile::Pattern pattern;
  pattern.rows = rows;
  pattern.Set(0, 0, channels, {});
  m.patterns.push_back(pattern);
  // A single order plays the one pattern once, so without BASSMOD_MUSIC_LOOP the song ends after
  // `rows` rows, each 30 ms.
  m.orders.push_back(0);
  return m;
}

// The player's load call takes a non-const pointer, hence the cast; the module is always read from
// memory at offset 0.
BOOL Load(const std::vector<uint8_t>& bytes, DWORD flags = 0) {
  return BASSMOD_MusicLoad(TRUE, const_cast<uint8_t*>(bytes.data()), 0,
                           static_cast<DWORD>(bytes.size()), flags);
}

// Shared between the test thread and the player's callback thread; `data` is only compared after
// Free or after `count` shows the pushes are done.
struct Calls {
  std::vector<DWORD> data;  // written by the player's thread
  std::atomic<int> count{0};
  std::atomic<int> inside{0};
  // Zero never matches, because `count` is already 1 or more when it is compared.
  int freeAt = 0;  // the callback itself calls BASSMOD_Free at this count
};

// `inside` brackets the whole body, and Sleep(1) widens that window, so a test can tell whether
// Free returned while a callback was still running.
void CALLBACK Record(HSYNC, DWORD data, DWORD user) {
  Calls* calls = reinterpret_cast<Calls*>(static_cast<uintptr_t>(user));
  calls->inside = 1;
  calls->data.push_back(data);
  Sleep(1);
  // Incremented only after the push, so a waiter that sees count n finds n entries in `data`.
  const int count = ++calls->count;
  if (count == calls->freeAt) BASSMOD_Free();
  calls->inside = 0;
}

// Packs the Calls pointer into the callback's user value; Record turns it back the same way.
DWORD UserOf(Calls* calls) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(calls)); }

bool WaitForCount(const Calls& calls, int count, DWORD timeoutMs) {
  // Polls every 10 ms; the return rechecks the count, so reaching it during the last sleep still
  // passes.
  for (DWORD waited = 0; calls.count < count && waited < timeoutMs; waited += 10) Sleep(10);
  return calls.count >= count;
}

class BassmodTest : public ::testing::Test {
 protected:
  // Each test starts with the default device (-1) at 44100 Hz, and TearDown frees it even when the
  // test already called Free itself.
  void SetUp() override {
    if (ExpectNoDevice()) GTEST_SKIP() << "no output device in this run";
    ASSERT_TRUE(BASSMOD_Init(-1, 44100, 0));
  }
  void TearDown() override { BASSMOD_Free(); }
};

TEST(BassmodDevice, WithoutDeviceInitAndThenLoadFail) {
  const std::vector<uint8_t> song = xmfile::WriteXm(FastSong(1, 4), nullptr);
  // With a device present, only loading before Init is checked, then the test is skipped.
  if (!ExpectNoDevice()) {
    EXPECT_FALSE(Load(song)) << "loaded before Init";
    GTEST_SKIP() << "this run has an output device";
  }
  EXPECT_FALSE(BASSMOD_Init(-1, 44100, 0));
  EXPECT_FALSE(Load(song));
  EXPECT_FALSE(BASSMOD_MusicPlay());
  BASSMOD_Free();
}

TEST_F(BassmodTest, InitTwiceFailsUntilFree) {
  EXPECT_FALSE(BASSMOD_Init(-1, 44100, 0));
  BASSMOD_Free();
  EXPECT_TRUE(BASSMOD_Init(-1, 44100, 0));
}

TEST_F(BassmodTest, LoadAcceptsOnlyAPlayableModuleFromMemory) {
  const std::vector<uint8_t> song = xmfile::WriteXm(FastSong(2, 8), nullptr);
  std::vector<uint8_t> garbage(4000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  // Sixteen zero bytes and then the module: offset 16 finds the module, while offset 0 starts at
  // the zeros and must be refused.
  std::vector<uint8_t> shifted(16, 0);  // the module after 16 bytes of something else
  shifted.insert(shifted.end(), song.begin(), song.end());
  struct Case {
    const char* name;
    BOOL memory;
    const uint8_t* data;
    DWORD offset, length;
    bool loads;
  } cases[] = {
      {"the module", TRUE, song.data(), 0, static_cast<DWORD>(song.size()), true},
      {"at an offset", TRUE, shifted.data(), 16, static_cast<DWORD>(song.size()), true},
      {"null pointer", TRUE, nullptr, 0, 0, false},
      {"no bytes", TRUE, song.data(), 0, 0, false},
      {"not from memory", FALSE, song.data(), 0, static_cast<DWORD>(song.size()), false},
      {"header only", TRUE, song.data(), 0, 60, false},
      {"cut in the header", TRUE, song.data(), 0, 200, false},
      {"garbage", TRUE, garbage.data(), 0, static_cast<DWORD>(garbage.size()), false},
      {"offset past the module", TRUE, shifted.data(), 0, static_cast<DWORD>(song.size()), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BASSMOD_MusicLoad(c.memory, const_cast<uint8_t*>(c.data), c.offset, c.length, 0) != 0,
              c.loads)
        << c.name;
  }
}

TEST_F(BassmodTest, SyncsNeedASongAndAnInstrumentSyncInRange) {
  Calls calls;
  // With no song loaded yet, even a parameter accepted below must return 0.
  EXPECT_EQ(BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, 0xFFFF0001, Record, UserOf(&calls)), 0u);
  ASSERT_TRUE(Load(xmfile::WriteXm(FastSong(1, 4), nullptr)));
  struct Case {
    DWORD type, parameter;
    bool accepted;
  } cases[] = {
      {BASSMOD_SYNC_INSTRUMENT, 0xFFFF0001, true}, {BASSMOD_SYNC_INSTRUMENT, 0x005F0080, true},
      {BASSMOD_SYNC_INSTRUMENT, 0xFFFF0000, false}, {BASSMOD_SYNC_INSTRUMENT, 0xFFFF0081, false},
      {BASSMOD_SYNC_INSTRUMENT, 0x00600001, false}, {2, 0xFFFF0001, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BASSMOD_MusicSetSync(c.type, c.parameter, Record, UserOf(&calls)) != 0, c.accepted)
        << std::hex << "type " << c.type << " parameter " << c.parameter;
  }
}

TEST_F(BassmodTest, SyncsFireOncePerPlayOfTheirInstrumentInOrder) {
  xmfile::Module m = FastSong(3, 16);
  xmfile::Pattern& p = m.patterns[0];
  // Reported notes are one less than the cell's note: 49 comes back as 48 and 37 as 36.
  p.Set(1, 0, 3, {49, 1, 0, 0, 0});   // C-4 instrument 1
  p.Set(3, 1, 3, {50, 2, 0, 0, 0});   // C#4 instrument 2: note not followed
  p.Set(5, 2, 3, {49, 2, 0, 0, 0});   // C-4 instrument 2
  p.Set(7, 0, 3, {61, 3, 0, 0, 0});   // instrument 3: not followed
  p.Set(9, 0, 3, {37, 1, 0, 0, 0});   // C-3 instrument 1
  p.Set(9, 1, 3, {37, 1, 0, 0, 0});   // and again on another channel
  p.Set(12, 2, 3, {49, 2, 0, 0, 0});  // C-4 instrument 2
  ASSERT_TRUE(Load(xmfile::WriteXm(m, nullptr)));
  Calls calls;
  ASSERT_NE(BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, 0xFFFF0001, Record, UserOf(&calls)), 0u);
  // Instrument 2 only at note 48, so row 3's cell (reported 49) and instrument 3 on row 7 give no
  // callback; rows 1, 5, 9 (two channels) and 12 give the five expected, in row order.
  ASSERT_NE(BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, MAKELONG(2, 48), Record, UserOf(&calls)),
            0u);
  ASSERT_TRUE(BASSMOD_MusicPlay());
  ASSERT_TRUE(WaitForCount(calls, 5, 10000)) << calls.count << " callbacks";
  // Without the loop flag the 16 rows last about 480 ms, so the wait and this sleep cover the
  // whole song.
  Sleep(300);  // the song is over: nothing more may come
  BASSMOD_Free();

  const std::vector<DWORD> expected = {MAKELONG(1, 48), MAKELONG(2, 48), MAKELONG(1, 36),
                                       MAKELONG(1, 36), MAKELONG(2, 48)};
  EXPECT_EQ(calls.data, expected);
}

TEST_F(BassmodTest, NoCallbackRunsOnceFreeReturns) {
  xmfile::Module m = FastSong(1, 64);
  // Every row triggers instrument 1 and the song loops, so callbacks keep coming until Free stops
  // them.
  for (int row = 0; row < 64; ++row) m.patterns[0].Set(row, 0, 1, {49, 1, 0, 0, 0});
  ASSERT_TRUE(Load(xmfile::WriteXm(m, nullptr), BASSMOD_MUSIC_LOOP));
  Calls calls;
  ASSERT_NE(BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, 0xFFFF0001, Record, UserOf(&calls)), 0u);
  ASSERT_TRUE(BASSMOD_MusicPlay());
  ASSERT_TRUE(WaitForCount(calls, 10, 10000));
  BASSMOD_Free();
  EXPECT_EQ(calls.inside, 0);
  const int count = calls.count;
  Sleep(300);
  EXPECT_EQ(calls.count, count);
  EXPECT_FALSE(BASSMOD_MusicPlay());
}

TEST_F(BassmodTest, FreeFromACallbackEndsPlayback) {
  xmfile::Module m = FastSong(1, 64);
  for (int row = 0; row < 64; ++row) m.patterns[0].Set(row, 0, 1, {49, 1, 0, 0, 0});
  ASSERT_TRUE(Load(xmfile::WriteXm(m, nullptr), BASSMOD_MUSIC_LOOP));
  Calls calls;
  // The third callback frees the player from its own thread; afterwards the count must stay at 3,
  // and a fresh Init must succeed.
  calls.freeAt = 3;
  ASSERT_NE(BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, 0xFFFF0001, Record, UserOf(&calls)), 0u);
  ASSERT_TRUE(BASSMOD_MusicPlay());
  ASSERT_TRUE(WaitForCount(calls, 3, 10000));
  Sleep(300);
  EXPECT_EQ(calls.count, 3);
  EXPECT_TRUE(BASSMOD_Init(-1, 44100, 0)) << "the player was not freed";
}

}  // namespace
