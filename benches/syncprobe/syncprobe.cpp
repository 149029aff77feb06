// Plays a module of isolated, sharp hits of instrument 1 through the BASSMOD
// calls, with an instrument sync on it, and prints one line per event:
//   hits N SAMPLES_PER_ROW          the schedule: N hits follow
//   hit K SAMPLE                    hit K starts at output sample SAMPLE
//   play QPC_US                     just before playback starts
//   sync K QPC_US                   callback K ran at this performance counter
//   end
// `syncprobe SECONDS plain` plays the same hits without the program's player
// calls: the song rendered beforehand, then handed to waveOut in 16 buffers of
// 2048 frames as a plain player would (no warm-up, no syncs). The bench runs it
// beside the probe as the floor: the dropouts Wine and the sound server give any
// player in the same set-up.
// Under Wine the performance counter reads the host's CLOCK_MONOTONIC_RAW, the
// clock the recorder of the monitor stamps its chunks with.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/bassmod.h"
#include "player/xm_player.h"
#include "player/xm_writer.h"

namespace {

const int kSpeed = 3, kTempo = 125;  // 882 samples a tick, 2646 a row
const int kSamplesPerRow = kSpeed * (44100 * 5 / (2 * kTempo));
const int kGaps[] = {5, 7, 6, 9, 8};  // rows between hits, varied against any period

HANDLE out;
LARGE_INTEGER frequency;
volatile LONG syncs;

void Print(const std::string& line) {
  DWORD written;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

long long NowMicroseconds() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<long long>(now.QuadPart / frequency.QuadPart * 1000000 +
                                now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
}

void CALLBACK OnHit(HSYNC, DWORD, DWORD) {
  const long long now = NowMicroseconds();
  const LONG k = InterlockedIncrement(&syncs);
  Print("sync " + std::to_string(k) + " " + std::to_string(now) + "\n");
}

// Hits on rows 8, 13, 20, ... of consecutive 64-row patterns.
xmfile::Module HitModule(int seconds, std::vector<long long>* hitSamples) {
  xmfile::Module m;
  m.channels = 2;
  m.speed = kSpeed;
  m.tempo = kTempo;
  xmfile::Instrument burst;
  xmfile::Sample sample = xmfile::Burst(400);  // 48 ms at C-4
  burst.samples.push_back(sample);
  m.instruments.push_back(burst);
  const long long totalRows = static_cast<long long>(seconds) * 44100 / kSamplesPerRow;
  int gap = 0;
  for (long long row = 8; row < totalRows; row += kGaps[gap++ % 5]) {
    const size_t pattern = static_cast<size_t>(row / 64);
    while (m.patterns.size() <= pattern) {
      m.patterns.emplace_back();
      m.orders.push_back(static_cast<uint8_t>(m.patterns.size() - 1));
    }
    m.patterns[pattern].Set(static_cast<int>(row % 64), gap % 2, m.channels, {49, 1, 0, 0, 0});
    hitSamples->push_back(row * kSamplesPerRow);
  }
  return m;
}

void PrintSchedule(const std::vector<long long>& hits) {
  Print("hits " + std::to_string(hits.size()) + " " + std::to_string(kSamplesPerRow) + "\n");
  for (size_t k = 0; k < hits.size(); ++k) {
    Print("hit " + std::to_string(k + 1) + " " + std::to_string(hits[k]) + "\n");
  }
}

int PlayPlain(const std::vector<uint8_t>& module, const std::vector<long long>& hits) {
  std::string reason;
  auto player = xm::Player::Load(module.data(), module.size(), &reason);
  if (!player) {
    std::fprintf(stderr, "syncprobe: the module did not load: %s\n", reason.c_str());
    return 1;
  }
  std::vector<int16_t> song;
  int16_t block[2 * 4096];
  for (size_t n; (n = player->Render(block, 4096)) > 0;) song.insert(song.end(), block, block + 2 * n);

  const int kBuffers = 16, kFrames = 2048;
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT device;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "syncprobe: no output device\n");
    return 1;
  }
  std::vector<int16_t> memory(2 * kBuffers * kFrames);
  WAVEHDR headers[kBuffers] = {};
  for (int i = 0; i < kBuffers; ++i) {
    headers[i].lpData = reinterpret_cast<LPSTR>(&memory[2 * i * kFrames]);
    headers[i].dwBufferLength = kFrames * 4;
    waveOutPrepareHeader(device, &headers[i], sizeof headers[i]);
    headers[i].dwFlags |= WHDR_DONE;
  }
  PrintSchedule(hits);
  Print("play " + std::to_string(NowMicroseconds()) + "\n");
  const size_t frames = song.size() / 2;
  size_t next = 0;
  for (bool busy = true; busy;) {
    busy = false;
    for (WAVEHDR& header : headers) {
      if ((header.dwFlags & WHDR_DONE) && next < frames) {
        const size_t take = std::min<size_t>(kFrames, frames - next);
        std::copy_n(&song[2 * next], 2 * take, reinterpret_cast<int16_t*>(header.lpData));
        header.dwBufferLength = static_cast<DWORD>(take * 4);
        header.dwFlags &= ~WHDR_DONE;
        waveOutWrite(device, &header, sizeof header);
        next += take;
      }
      busy = busy || !(header.dwFlags & WHDR_DONE);
    }
    if (busy) WaitForSingleObject(done, 50);
  }
  waveOutReset(device);
  for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
  waveOutClose(device);
  CloseHandle(done);
  Print("end\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  out = GetStdHandle(STD_OUTPUT_HANDLE);
  QueryPerformanceFrequency(&frequency);
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;

  std::vector<long long> hits;
  const std::vector<uint8_t> module = xmfile::WriteXm(HitModule(seconds, &hits), nullptr);
  if (argc > 2 && std::string(argv[2]) == "plain") return PlayPlain(module, hits);
  if (!BASSMOD_Init(-1, 44100, 0)) {
    std::fprintf(stderr, "syncprobe: no output device\n");
    return 1;
  }
  if (!BASSMOD_MusicLoad(TRUE, const_cast<uint8_t*>(module.data()), 0,
                         static_cast<DWORD>(module.size()), 0)) {
    std::fprintf(stderr, "syncprobe: the module did not load\n");
    BASSMOD_Free();
    return 1;
  }
  BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, MAKELONG(1, 0xFFFF), OnHit, 0);

  PrintSchedule(hits);
  Print("play " + std::to_string(NowMicroseconds()) + "\n");
  BASSMOD_MusicPlay();
  Sleep(static_cast<DWORD>(seconds) * 1000 + 1000);
  BASSMOD_Free();
  Print("end\n");
  return 0;
}
