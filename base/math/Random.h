#pragma once

#include "base/math/Vector.h"

#include <bit>
#include <cstdint>

// Pseudo-random values, reproducible from the seed. One global linear congruential generator serves gameplay; the
// same step drives seeds that callers keep themselves; a lagged XOR generator over a byte table builds the shared
// gradient-noise table. Every operation returns values made from the state before its step.

// A float in [0, 1) whose mantissa is the top 23 bits of r.
inline float UnitFloat(uint32_t r)
{
    return std::bit_cast<float>((r >> 9) | 0x3F800000u) - 1.0f;
}
// A float in [-0.5, 0.5).
inline float HalfFloat(uint32_t r)
{
    return UnitFloat(r) - 0.5f;
}

// One step of the global generator: the state before it, shifted right by 16 (0-65535).
uint32_t Random();
// One step of the global generator: the whole state before it, for the callers that draw on its raw bits.
uint32_t RandomStep();
// One step of the global generator: UnitFloat of the state before it.
float RandomFloat();
// Sets the global state, and the sound's state with it.
void SetRandomSeed(uint32_t seed);

// One step of the sound's generator, as Random and RandomFloat: the same step on a state of its own, which
// SetRandomSeed sets with the global one. What is heard (a voice's pitch, a random sound's choice, where a loop is
// joined) draws here, so that a sound that plays or not never moves the sequence gameplay draws from.
uint32_t SoundRandom();
float SoundRandomFloat();

// The step s' = s * 1664525 + 1013904223 applied to a seed the caller keeps; components are 2 HalfFloat of the seed
// before each step, in [-1, 1).
void RandomVector2(Vector2& destination, uint32_t& seed);
void RandomVector3(Vector3& destination, uint32_t& seed);
// Three steps of HalfFloat, scaled to unit length.
void RandomUnitVector3(Vector3& destination, uint32_t& seed);

// Lagged XOR generator over 260 bytes of state read as little-endian words at a byte index (a multiple of 4).
class TableRandom
{
public:
    void Seed(uint8_t seed);
    uint32_t Next();
    // Steps of HalfFloat, scaled to unit length.
    void UnitVector2(Vector2& destination);
    void UnitVector3(Vector3& destination);

private:
    uint32_t ReadWord(uint32_t offset) const;
    void WriteWord(uint32_t offset, uint32_t value);

    uint8_t mState[260] = {};
    uint32_t mIndex = 0;
};

// The shared table of 1D gradient noise. Entries 256-513 repeat entries 0-257, so that lookups need no wrap.
struct NoiseTable
{
    int32_t mRefCount;
    int32_t mPerm[514];
    float mGrad1[514];
    Vector2 mGrad2[514];
    Vector3 mGrad3[514];
};
static_assert(sizeof(NoiseTable) == 14396);

// Null while no Noise holds the table.
extern NoiseTable* gNoiseTable;

// Holds one reference to the shared noise table for its lifetime. The table is built on the first reference and freed
// with the last; built again, it is identical.
class Noise
{
public:
    Noise() { Acquire(); }
    Noise(const Noise&) { Acquire(); }
    Noise& operator=(const Noise&) { return *this; }
    ~Noise() { Release(); }

    static void Acquire();
    static void Release();

    // Gradient noise for x > -4096: 0 at every integer, within (-1, 1) between. Needs a held reference.
    static float Sample1D(float x);
};
