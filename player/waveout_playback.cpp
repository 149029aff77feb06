/*
 * Drives a waveOut device from a background thread. Open creates the events and buffers and queues
 * a silent warm-up, SetPlayer installs a song, Play starts Run and Stop ends it. Run refills the
 * buffers as they come back, estimates the frames heard with PlayedFrames and fires the syncs that
 * are due. The player reports note starts through OnInstrument. The scheduler and the sync list
 * are shared with the caller's thread under lock_, and the callbacks run on the playback thread
 * outside the lock.
 */
#include "player/waveout_playback.h"

#include <algorithm>
#include <cstring>

namespace {

const DWORD kIdlePollMs = 10;  // longest wait between two looks at the position

uint64_t NowMicroseconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
  const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
  // Splitting whole seconds from the rest avoids the overflow of multiplying the tick count by
  // 1000000.
  return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

}  // namespace

// Stop comes first so that the thread no longer writes buffers. The reset returns every buffer, so
// each prepared one can be unprepared.
WaveOutPlayback::~WaveOutPlayback() {
  Stop();
  if (device_) {
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) {
      if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device_, &header, sizeof header);
    }
    waveOutClose(device_);
  }
  if (bufferDone_) CloseHandle(bufferDone_);
  if (stopRequest_) CloseHandle(stopRequest_);
  DeleteCriticalSection(&lock_);
}

bool WaveOutPlayback::Open(int device, int rate) {
  if (opened_ || rate < 8000 || rate > 192000) return false;
  if (waveOutGetNumDevs() == 0) return false;

  bufferDone_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // stopRequest_ is manual-reset, so it stays signalled for every wait once set; bufferDone_
  // resets itself after each wake.
  stopRequest_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!bufferDone_ || !stopRequest_) return false;
  deviceId_ = device < 0 ? WAVE_MAPPER : static_cast<UINT>(device);
  rate_ = rate;
  heard_ = xm::HeardPosition(rate);
  // Room for kBuffers buffers of kBufferFrames stereo 16-bit frames.
  audio_.assign(static_cast<size_t>(kBuffers) * kBufferFrames * 2, 0);

  // If the device fails to open, device_ stays null and Open still returns true; Run then returns
  // at once.
  OpenDevice();
  opened_ = true;
  return true;
}

void WaveOutPlayback::OpenDevice() {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(rate_);
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  // With CALLBACK_EVENT, the device signals bufferDone_ whenever a buffer finishes.
  if (waveOutOpen(&device_, deviceId_, &format, reinterpret_cast<DWORD_PTR>(bufferDone_), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    device_ = nullptr;
    return;
  }
  for (int i = 0; i < kBuffers; ++i) {
    WAVEHDR& header = headers_[i];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(&audio_[static_cast<size_t>(i) * kBufferFrames * 2]);
    header.dwBufferLength = kBufferFrames * 4;
    // If a prepare fails, no warm-up is queued and warmingUp_ stays false.
    if (waveOutPrepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR) return;
  }
  // Silence to get the stream going; Run restarts it for the song.
  warmUpStart_ = NowMicroseconds();
  for (WAVEHDR& header : headers_) {
    if (waveOutWrite(device_, &header, sizeof header) == MMSYSERR_NOERROR) warmingUp_ = true;
  }
}

bool WaveOutPlayback::FinishWarmUp() {
  if (!warmingUp_) return true;
  const uint64_t since = NowMicroseconds() - warmUpStart_;
  if (since < kWarmUpMicroseconds) {
    // Rounds the remaining wait up: 1500 µs left gives 2 ms.
    const DWORD ms = static_cast<DWORD>((kWarmUpMicroseconds - since + 999) / 1000);
    if (WaitForSingleObject(stopRequest_, ms) == WAIT_OBJECT_0) return false;
  }
  // After the reset every buffer carries WHDR_DONE; FillAndWrite clears that bit before writing
  // the buffer again.
  waveOutReset(device_);  // every buffer comes back done
  warmingUp_ = false;
  return true;
}

void WaveOutPlayback::SetPlayer(std::unique_ptr<xm::Player> player) {
  // Stops the thread so that it never renders from a player that is being replaced. The syncs and
  // queued hits of the old song are cleared with it.
  Stop();
  EnterCriticalSection(&lock_);
  scheduler_.Clear();
  syncs_.clear();
  LeaveCriticalSection(&lock_);
  player_ = std::move(player);
  songEnded_ = false;
  playerFrames_ = 0;
  if (player_) player_->SetEvents(this);
}

HSYNC WaveOutPlayback::AddSync(int instrument, int note, SYNCPROC* callback, DWORD user) {
  if (!player_ || !callback) return 0;
  EnterCriticalSection(&lock_);
  const uint32_t handle = scheduler_.Add(instrument, note);
  if (handle) syncs_.push_back({handle, callback, user});
  LeaveCriticalSection(&lock_);
  return handle;
}

bool WaveOutPlayback::Play() {
  if (!opened_ || !player_) return false;
  // Already running: succeeds unless a stop is in progress.
  if (thread_) return stopping_ == 0;
  ResetEvent(stopRequest_);
  stopping_ = 0;
  songEnded_ = false;
  renderedFrames_ = 0;
  framesFromDoneBuffers_ = 0;
  position_ = xm::PlayPosition();
  positionKnown_ = false;
  lastPlayed_ = 0;
  // Frames the player rendered before this Play. OnInstrument subtracts them so that hit samples
  // count from the start of this stream.
  playerBase_ = playerFrames_;
  runDry_ = 0;
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, &threadId_);
  return thread_ != nullptr;
}

void WaveOutPlayback::Stop() {
  if (!thread_) return;
  InterlockedExchange(&stopping_, 1);
  SetEvent(stopRequest_);
  // Called from a sync callback, the thread cannot wait for itself. The reset silences the device,
  // and Run leaves its loop because stopping_ is set.
  if (GetCurrentThreadId() == threadId_) {
    waveOutReset(device_);  // silence now; the thread ends after this callback
    return;
  }
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  threadId_ = 0;
  // Pending hits are dropped because their samples belong to the stream that ended.
  if (device_) waveOutReset(device_);
  EnterCriticalSection(&lock_);
  scheduler_.DropPending();
  LeaveCriticalSection(&lock_);
}

DWORD WINAPI WaveOutPlayback::ThreadMain(void* self) {
  static_cast<WaveOutPlayback*>(self)->Run();
  return 0;
}

void WaveOutPlayback::Run() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  timeBeginPeriod(1);  // waits of about a millisecond, for callbacks on time

  if (!device_ || !FinishWarmUp()) {
    timeEndPeriod(1);
    return;
  }
  // Buffers come back in the order they were written, so only `next` needs checking.
  bool queued[kBuffers] = {};
  int next = 0;  // buffers come back in the order they were written
  heard_.Start(NowMicroseconds());
  for (int i = 0; i < kBuffers && !songEnded_; ++i) queued[i] = FillAndWrite(&headers_[i]);

  while (!stopping_) {
    // Counts passes where every queued buffer had already finished before being refilled, that is,
    // the device ran out of sound.
    if (!songEnded_ && queued[next] && AllQueuedPlayed(queued)) ++runDry_;
    while (queued[next] && (headers_[next].dwFlags & WHDR_DONE)) {
      framesFromDoneBuffers_ += headers_[next].dwBufferLength / 4;
      // Once the song has ended, no more buffers are queued.
      queued[next] = !songEnded_ && FillAndWrite(&headers_[next]);
      next = (next + 1) % kBuffers;
    }
    const uint64_t played = PlayedFrames();
    lastPlayed_ = played;
    FireDueSyncs(played);
    if (stopping_) break;
    HANDLE events[2] = {stopRequest_, bufferDone_};
    // Wakes on a stop, on a finished buffer, or in time for the next hit, with at most kIdlePollMs
    // between looks.
    WaitForMultipleObjects(2, events, FALSE, MillisecondsToNextHit(played));
  }
  timeEndPeriod(1);
}

bool WaveOutPlayback::AllQueuedPlayed(const bool* queued) const {
  for (int i = 0; i < kBuffers; ++i) {
    if (queued[i] && !(headers_[i].dwFlags & WHDR_DONE)) return false;
  }
  return true;
}

bool WaveOutPlayback::FillAndWrite(WAVEHDR* header) {
  int16_t* out = reinterpret_cast<int16_t*>(header->lpData);
  const size_t frames = player_->Render(out, kBufferFrames);
  playerFrames_ += frames;
  // A short render marks the end of the song. With zero frames the buffer is not written, and Run
  // stops checking that slot.
  if (frames < static_cast<size_t>(kBufferFrames)) {
    std::memset(out + frames * 2, 0, (kBufferFrames - frames) * 4);
    songEnded_ = true;
    if (frames == 0) return false;
  }
  header->dwBufferLength = static_cast<DWORD>(frames * 4);
  // Clears the done bit so that Run does not take the buffer as returned before the device has
  // played it.
  header->dwFlags &= ~WHDR_DONE;
  if (waveOutWrite(device_, header, sizeof *header) != MMSYSERR_NOERROR) return false;
  // Only frames that reached the device are counted; PlayedFrames caps the reported position at
  // this count.
  renderedFrames_ += frames;
  return true;
}

uint64_t WaveOutPlayback::PlayedFrames() {
  MMTIME time = {};
  time.wType = TIME_SAMPLES;
  if (device_ && waveOutGetPosition(device_, &time, sizeof time) == MMSYSERR_NOERROR &&
      (time.wType == TIME_SAMPLES || time.wType == TIME_BYTES)) {
    const uint32_t unitsPerFrame = time.wType == TIME_BYTES ? 4 : 1;
    // Starts a fresh counter on the first reading, or when the device changes between samples and
    // bytes.
    if (!positionKnown_ || unitsPerFrame != positionUnits_) {
      position_ = xm::PlayPosition(unitsPerFrame);
      positionUnits_ = unitsPerFrame;
      positionKnown_ = true;
    }
    const uint32_t raw = time.wType == TIME_BYTES ? time.u.cb : time.u.sample;
    const uint64_t reported = std::min(position_.Update(raw), renderedFrames_);
    return heard_.Update(reported, NowMicroseconds());
  }
  // Without a usable position, the frames of the buffers already returned stand in.
  return heard_.Update(framesFromDoneBuffers_, NowMicroseconds());
}

DWORD WaveOutPlayback::MillisecondsToNextHit(uint64_t played) {
  EnterCriticalSection(&lock_);
  const uint64_t due = scheduler_.NextDue();
  LeaveCriticalSection(&lock_);
  if (due == UINT64_MAX) return kIdlePollMs;
  // Release frees only samples below `played`, so a hit at sample == played still waits for at
  // least 1 ms.
  if (due < played) return 0;
  // Milliseconds until due + 1 frames have played, rounded up. With due 44100, played 0 and a rate
  // of 44100 Hz this gives 1001, which is then capped at kIdlePollMs.
  const uint64_t ms = ((due + 1 - played) * 1000 + rate_ - 1) / rate_;
  return static_cast<DWORD>(std::min<uint64_t>(std::max<uint64_t>(ms, 1), kIdlePollMs));
}

void WaveOutPlayback::FireDueSyncs(uint64_t played) {
  struct Call {
    SYNCPROC* callback;
    HSYNC handle;
    DWORD data;
    DWORD user;
  };
  std::vector<Call> calls;
  EnterCriticalSection(&lock_);
  // fired_ is a member reused between calls, so its storage is kept from one pass to the next.
  fired_.clear();
  scheduler_.Release(played, &fired_);
  for (const xm::SyncScheduler::Fired& f : fired_) {
    for (const Sync& sync : syncs_) {
      if (sync.handle == f.handle) {
        // Data: instrument in the low word, note from 0 (C-0) in the high word.
        calls.push_back({sync.callback, sync.handle,
                         MAKELONG(f.instrument, f.note - 1), sync.user});
        break;
      }
    }
  }
  LeaveCriticalSection(&lock_);
  // Called without the lock, so that a callback may register another sync.
  for (const Call& call : calls) {
    // Once a callback stops playback, no further callbacks run.
    if (stopping_) break;
    call.callback(call.handle, call.data, call.user);
  }
}

void WaveOutPlayback::OnInstrument(int instrument, int note, uint64_t sample) {
  // Hits from before this Play's base clamp to device sample 0.
  const uint64_t deviceSample = sample > playerBase_ ? sample - playerBase_ : 0;
  EnterCriticalSection(&lock_);
  scheduler_.Push(instrument, note, deviceSample);
  LeaveCriticalSection(&lock_);
}
