// The five player calls the program makes, on top of WaveOutPlayback and the
// XM player. One output and one song at a time, as the calls imply.
#include "player/bassmod.h"

#include <memory>
#include <string>

#include "player/waveout_playback.h"
#include "player/xm_player.h"

namespace {

WaveOutPlayback* playback;  // from a successful Init to Free
WaveOutPlayback* retired;   // freed from its own sync callback: deleted later

void DeleteRetired() {
  if (retired && !retired->OnOwnThread()) {
    delete retired;
    retired = nullptr;
  }
}

}  // namespace

BOOL BASSMOD_Init(int device, DWORD rate, DWORD flags) {
  (void)flags;
  DeleteRetired();
  if (playback) return FALSE;  // already initialised
  std::unique_ptr<WaveOutPlayback> output(new WaveOutPlayback);
  if (!output->Open(device, static_cast<int>(rate))) return FALSE;
  playback = output.release();
  return TRUE;
}

BOOL BASSMOD_MusicLoad(BOOL memory, void* file, DWORD offset, DWORD length, DWORD flags) {
  if (!playback) return FALSE;
  playback->SetPlayer(nullptr);  // a load replaces the song, whether it succeeds or not
  if (!memory || !file || length == 0) return FALSE;
  std::string reason;
  std::unique_ptr<xm::Player> player = xm::Player::Load(
      static_cast<const uint8_t*>(file) + offset, length, &reason, playback->Rate());
  if (!player) return FALSE;
  player->SetLoop((flags & BASSMOD_MUSIC_LOOP) != 0);
  playback->SetPlayer(std::move(player));
  return TRUE;
}

BOOL BASSMOD_MusicPlay() { return playback && playback->Play(); }

HSYNC BASSMOD_MusicSetSync(DWORD type, DWORD parameter, SYNCPROC* callback, DWORD user) {
  if (!playback || type != BASSMOD_SYNC_INSTRUMENT) return 0;
  const int instrument = LOWORD(parameter);
  const int note = HIWORD(parameter) == 0xFFFF ? xm::SyncScheduler::kAnyNote : HIWORD(parameter) + 1;
  return playback->AddSync(instrument, note, callback, user);
}

void BASSMOD_Free() {
  if (playback && playback->OnOwnThread()) {
    playback->Stop();  // from a sync callback: silence and end the thread, delete later
    DeleteRetired();
    if (!retired) retired = playback;
    playback = nullptr;
    return;
  }
  delete playback;
  playback = nullptr;
  DeleteRetired();
}
