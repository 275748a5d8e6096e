#pragma once

#include <cstddef>
#include <cstdint>

// Small platform services called directly: the functions run at exit, cache maintenance around transfers, the
// display's background colour and the processor's square root.

using ExitCallback = void (*)();

// At most this many functions can be registered; a further registration is a fatal error.
constexpr int kMaxExitCallbacks = 64;

// Registers a function to run when the program ends, after the static destructors; the last registered runs first.
void AddExitCallback(ExitCallback function);
int GetExitCallbackCount();
// Forgets the registered functions without running them: the starting state, for tests.
void ResetExitCallbacks();

// Writes back (and for FlushCache invalidates) the processor's caches so that transfers see current data. The host
// has no caches that need it.
void FlushCache(int mode);
// The range is inclusive.
void SyncDataCache(const void* start, const void* end);
void SyncDataCacheSize(const void* start, size_t size);

// Sets the display's background colour (red in bits 0-7, green 8-15, blue 16-23); the failure paths use it as a
// signal. The change is also written to the debug console.
void SetBorderColour(uint32_t rgb);

// The processor's single-precision square root. It takes the magnitude of a negative value rather than giving a
// NaN.
float SquareRoot(float value);

// Ready-made zero values.
extern const float gZeroFloats[4];
extern const uint8_t gZeroQuadword[16];
