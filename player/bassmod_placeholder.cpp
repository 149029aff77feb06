// Placeholder until the XM player lands: no output device, nothing loads.
#include "player/bassmod.h"

BOOL BASSMOD_Init(int, DWORD, DWORD) { return FALSE; }
BOOL BASSMOD_MusicLoad(BOOL, void*, DWORD, DWORD, DWORD) { return FALSE; }
BOOL BASSMOD_MusicPlay() { return FALSE; }
HSYNC BASSMOD_MusicSetSync(DWORD, DWORD, SYNCPROC*, DWORD) { return 0; }
void BASSMOD_Free() {}
