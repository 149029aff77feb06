#pragma once
// The module player's interface for the program: initialise the output,
// load an XM from memory, play it in the background, follow instrument hits.

#include <windows.h>

typedef DWORD HSYNC;
typedef void(CALLBACK SYNCPROC)(HSYNC handle, DWORD data, DWORD user);

#define BASSMOD_MUSIC_LOOP 4   // MusicLoad flag: loop forever from the restart position
#define BASSMOD_SYNC_INSTRUMENT 1  // MusicSetSync type: LOWORD instrument (from 1), HIWORD note or 0xFFFF

BOOL BASSMOD_Init(int device, DWORD rate, DWORD flags);
BOOL BASSMOD_MusicLoad(BOOL memory, void* file, DWORD offset, DWORD length, DWORD flags);
BOOL BASSMOD_MusicPlay();
HSYNC BASSMOD_MusicSetSync(DWORD type, DWORD parameter, SYNCPROC* callback, DWORD user);
void BASSMOD_Free();
