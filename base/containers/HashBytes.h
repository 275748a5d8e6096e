#pragma once

#include <cstdint>

// The engine's general hash of a byte range (lookup2, 1996). Callers pass initial 0, except where two blocks are
// hashed as one: then the first block's hash is the second's initial value.
uint32_t HashBytes(const void* data, int length, uint32_t initial);
