#pragma once
// Runs picture bytes through the whole texture pipeline the way the loader
// does (every flag, with and without S3TC). Aborts if a refusal comes back
// without a reason; anything worse is for the sanitizers to catch.
#include <cstddef>
#include <cstdint>

void ExercisePictureLoader(const uint8_t* bytes, size_t size);
