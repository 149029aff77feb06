#pragma once
// Plays an xm::Player through waveOut on a thread of its own: 16-bit stereo,
// a ring of small buffers kept full, and instrument syncs called when the
// device's play position reaches the hit (see SyncScheduler).

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <vector>

#include "player/bassmod.h"
#include "player/sync_scheduler.h"
#include "player/xm_player.h"

class WaveOutPlayback : private xm::PlayerEvents {
 public:
  // 743 ms queued in all, 46 ms a buffer at 44.1 kHz: enough for the device
  // to play on while this thread waits its turn on a busy machine (or a sync
  // callback takes its time). Syncs follow the play position, so what is
  // queued ahead costs them nothing.
  static const int kBuffers = 16;
  static const int kBufferFrames = 2048;
  // The first start of a stream under Wine over PulseAudio is heard anywhere
  // from at once to some 120 ms late, and nothing we can read tells which;
  // a stream that has already run starts within a few milliseconds. So Open
  // plays silence, and the song starts no sooner than this after it, on a
  // restarted stream.
  static const uint64_t kWarmUpMicroseconds = 300000;

  WaveOutPlayback() { InitializeCriticalSection(&lock_); }
  ~WaveOutPlayback();
  WaveOutPlayback(const WaveOutPlayback&) = delete;
  WaveOutPlayback& operator=(const WaveOutPlayback&) = delete;

  // Opens output device `device` (-1: the default one) at `rate` and starts
  // it on silence (see kWarmUpMicroseconds). False when there is no output
  // device at all or the rate is out of range. The device opens on the
  // calling thread: once the count of devices has brought the driver up, the
  // open itself takes a few milliseconds, less than a thread of its own cost
  // the main thread's dialog creation under Wine. The playback thread plays
  // nothing if the device refused the format.
  bool Open(int device, int rate);
  int Rate() const { return rate_; }

  // Takes the song to play; stops any playback and drops every sync.
  void SetPlayer(std::unique_ptr<xm::Player> player);
  bool HasPlayer() const { return player_ != nullptr; }

  // Starts the output thread. True when playing (also when already so).
  bool Play();

  // Follows an instrument (from 1) and note (1..96 or SyncScheduler::kAnyNote).
  // Returns 0 for values out of range or when no song is set.
  HSYNC AddSync(int instrument, int note, SYNCPROC* callback, DWORD user);

  // Stops the sound and ends the thread; no callback runs once it returns.
  // Called from a sync callback it only asks the thread to end (it cannot
  // wait for itself); the next Stop from another thread finishes the job.
  void Stop();

  // Frames the device had played at the thread's last look (from Play).
  uint64_t LastPlayedFrames() const { return lastPlayed_.load(); }
  // Times the thread found every buffer it had queued played while the song
  // went on: the device had nothing more of ours, and played silence.
  int TimesRunDry() const { return runDry_.load(); }
  bool OnOwnThread() const { return thread_ && GetCurrentThreadId() == threadId_; }

 private:
  struct Sync {
    uint32_t handle;
    SYNCPROC* callback;
    DWORD user;
  };

  void OpenDevice();
  static DWORD WINAPI ThreadMain(void* self);
  void Run();
  bool FinishWarmUp();
  bool AllQueuedPlayed(const bool* queued) const;
  bool FillAndWrite(WAVEHDR* header);
  uint64_t PlayedFrames();
  DWORD MillisecondsToNextHit(uint64_t played);
  void FireDueSyncs(uint64_t played);
  void OnInstrument(int instrument, int note, uint64_t sample) override;

  bool opened_ = false;  // Open succeeded (the device may have refused the format)
  UINT deviceId_ = WAVE_MAPPER;
  HWAVEOUT device_ = nullptr;  // null until opened, and if the device refused
  HANDLE bufferDone_ = nullptr;  // signalled by waveOut when a buffer comes back
  HANDLE stopRequest_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  int rate_ = 44100;
  bool warmingUp_ = false;
  uint64_t warmUpStart_ = 0;

  std::unique_ptr<xm::Player> player_;
  bool songEnded_ = false;
  uint64_t playerFrames_ = 0;    // frames the player has rendered since SetPlayer
  uint64_t playerBase_ = 0;      // player frame heard at device frame 0
  uint64_t renderedFrames_ = 0;  // device frames written, from Play

  WAVEHDR headers_[kBuffers] = {};
  std::vector<int16_t> audio_;  // kBuffers x kBufferFrames stereo frames

  xm::PlayPosition position_;
  bool positionKnown_ = false;
  uint32_t positionUnits_ = 1;
  uint64_t framesFromDoneBuffers_ = 0;  // fallback when the position is unavailable
  std::atomic<uint64_t> lastPlayed_{0};
  std::atomic<int> runDry_{0};
  xm::HeardPosition heard_{44100};

  CRITICAL_SECTION lock_;  // guards scheduler_ and syncs_
  xm::SyncScheduler scheduler_;
  std::vector<Sync> syncs_;
  std::vector<xm::SyncScheduler::Fired> fired_;
  volatile LONG stopping_ = 0;
};
