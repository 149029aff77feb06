#pragma once
// The bounce phase is written by the frame loop and by the music player's beat
// callback, which may run on another thread. Every access goes through these
// atomic operations; the values computed are those of the plain arithmetic.

float LoadBouncePhase(const float* phase);
void StoreBouncePhase(float* phase, float value);
// phase += seconds, redone if a beat changed the phase in the meantime.
// Both updates return the value they replaced.
float AdvanceBouncePhase(float* phase, float seconds);
// phase = RetriggeredPhase(phase), redone if a frame advanced it in the meantime.
float RetriggerBouncePhase(float* phase);
