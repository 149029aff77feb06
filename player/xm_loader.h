#pragma once
// Parses an Extended Module (versions 0x0102 to 0x0104) from memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "player/xm_module.h"

namespace xm {

// Returns the module, or null with a short reason when the data is not a
// well-formed XM (bad signature, impossible counts, truncated structures).
// Never reads outside [data, data + size).
std::unique_ptr<Module> LoadModule(const uint8_t* data, size_t size, std::string* reason);

// Fills the guard frames around a sample's frames from its loop settings.
void FillSampleGuards(Sample* sample);

}  // namespace xm
