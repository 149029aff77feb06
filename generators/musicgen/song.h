#pragma once
// The intro's music: composition, arrangement and the finished module.

#include <cstdint>
#include <string>
#include <vector>

#include "generators/musicgen/checked_xm.h"

namespace musicgen {

constexpr int kSongSpeed = 5;    // ticks per row
constexpr int kSongTempo = 157;  // BPM: one row lasts 5 x 2.5 / 157 s

// Builds the whole module. Returns false with a reason if a part of the
// score is malformed (a bar of the wrong length, an unknown symbol...).
bool BuildSong(Module* module, std::string* reason);

// The module as XM bytes; empty with a reason on failure.
std::vector<uint8_t> GenerateMusic(std::string* reason);

}  // namespace musicgen
