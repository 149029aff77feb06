#pragma once
// The module player's interface for the program: initialise the output,
// load an XM from memory, play it in the background, follow instrument hits.

#include <windows.h>

typedef DWORD HSYNC;
// `data`: the instrument (from 1) in the low word, the note (0 = C-0) in the high word.
typedef void(CALLBACK SYNCPROC)(HSYNC handle, DWORD data, DWORD user);

#define BASSMOD_MUSIC_LOOP 4   // MusicLoad flag: loop forever from the restart position
#define BASSMOD_SYNC_INSTRUMENT 1  // MusicSetSync type: LOWORD instrument (from 1), HIWORD note or 0xFFFF

// Opens output `device` (-1: the default one; n >= 0: waveOut device n) at
// `rate` Hz, 16-bit stereo. FALSE when there is no device or already initialised.
BOOL BASSMOD_Init(int device, DWORD rate, DWORD flags);
// Loads an XM from `length` bytes at `file` + `offset` (`memory` must be TRUE),
// replacing any song. FALSE before a successful Init and for data that is not
// a playable XM.
BOOL BASSMOD_MusicLoad(BOOL memory, void* file, DWORD offset, DWORD length, DWORD flags);
// Starts playback on a background thread.
BOOL BASSMOD_MusicPlay();
// Instrument sync: `callback` runs on the player's thread once for each note of
// the instrument (and note: 0 = C-0 .. 95, or 0xFFFF for any), when it is heard.
// 0 when no song is loaded or the parameter is out of range.
HSYNC BASSMOD_MusicSetSync(DWORD type, DWORD parameter, SYNCPROC* callback, DWORD user);
// Stops the sound, ends the thread and frees the song and its syncs; no
// callback runs once it returns.
void BASSMOD_Free();
