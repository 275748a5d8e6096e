/*
 * Produces repeatable random values and builds the shared gradient-noise table from them. One step
 * function advances three kinds of state: the global one, the sound's, and seeds passed in by
 * callers. The table generator is separate and always starts from the same seed when the noise
 * table is built, so that table does not depend on SetRandomSeed. Noise references are counted
 * inside the table itself, and sampling reads it without checking that it exists.
 */
#include "base/math/Random.h"

#include "base/system/ByteOrder.h"
#include "base/system/Heap.h"

#include <cmath>
#include <new>

NoiseTable* gNoiseTable = nullptr;

namespace
{
uint32_t gRandomState = 0;
uint32_t gSoundRandomState = 0;

uint32_t Step(uint32_t& state)
{
    // Unsigned wrap-around is part of the sequence. The increment is odd and the multiplier less 1
    // is divisible by 4, so the state visits all 2^32 values before repeating. The lowest bit
    // merely alternates, which is why Random keeps the upper half.
    uint32_t before = state;
    state = state * 1664525u + 1013904223u;
    return before;
}

// The seed material of TableRandom. The first sixteen bytes are fixed; the rest were drawn once from the linear
// congruential generator.
const uint8_t kTableSeed[256] = {
    0xC6, 0x7E, 0x81, 0x6B, 0x4B, 0xFB, 0xE2, 0xFB, 0x54, 0xF6, 0xBD, 0xDF, 0x7C, 0x1C, 0xE1, 0x87, 0x40, 0x73, 0x50,
    0x5E, 0x0A, 0x04, 0x2B, 0xC8, 0xE8, 0x39, 0xAB, 0x3D, 0x8C, 0xAB, 0x82, 0xF4, 0xC0, 0x02, 0x1E, 0x6F, 0x50, 0x6E,
    0x3B, 0x8B, 0x69, 0x96, 0x8D, 0xE5, 0xB4, 0x87, 0x5F, 0x28, 0xAE, 0x45, 0x45, 0x12, 0x03, 0xFC, 0x4E, 0x4D, 0xEB,
    0x02, 0x56, 0x6A, 0xDC, 0x1F, 0x5B, 0x8F, 0xFF, 0xCE, 0xFC, 0xB6, 0x38, 0x67, 0x81, 0x87, 0xD1, 0x73, 0x17, 0x29,
    0xEC, 0x8C, 0x20, 0x99, 0x66, 0x8D, 0xB6, 0x59, 0xCD, 0xFD, 0xD1, 0x91, 0x86, 0xE7, 0xAA, 0xF6, 0x5A, 0xA1, 0x42,
    0x01, 0xEE, 0x22, 0x33, 0x5A, 0xF5, 0xEB, 0x2B, 0x7C, 0x14, 0xB1, 0xB8, 0xEC, 0xB9, 0x3A, 0x4B, 0x9C, 0x7F, 0x25,
    0x8E, 0x47, 0xCA, 0x8F, 0x7B, 0xD8, 0xAA, 0xC7, 0xD2, 0x3E, 0x4C, 0x8C, 0xCF, 0x2B, 0x76, 0x80, 0x4F, 0xAA, 0xDA,
    0xC9, 0xC1, 0x8B, 0x34, 0x16, 0x7B, 0x07, 0x94, 0x76, 0x78, 0x2C, 0x33, 0xB7, 0x7B, 0xE1, 0xBB, 0x4B, 0x18, 0x9B,
    0xE9, 0xD1, 0x3D, 0x17, 0xDF, 0xCF, 0x1C, 0xA4, 0xA5, 0x3E, 0xA1, 0xE5, 0x9A, 0xE7, 0xCF, 0x05, 0xD8, 0xBF, 0xB3,
    0xC7, 0xDC, 0xBA, 0xC7, 0xF8, 0xE1, 0xC5, 0xEF, 0x22, 0xC8, 0xE1, 0x75, 0x87, 0x7B, 0x8C, 0x9E, 0xC7, 0x24, 0xEF,
    0xCB, 0xB5, 0xAC, 0x88, 0x3D, 0x40, 0x4F, 0x3E, 0xE7, 0x73, 0x48, 0x1B, 0xF4, 0xEE, 0xD3, 0x14, 0xD7, 0x65, 0x0D,
    0xA2, 0x20, 0xF9, 0x7D, 0x14, 0x65, 0x7D, 0x3E, 0xD1, 0xED, 0x0B, 0x0F, 0x03, 0xFE, 0x5D, 0xDE, 0x5A, 0xFA, 0xE3,
    0x77, 0xDA, 0x9D, 0x8E, 0x74, 0xEC, 0x17, 0xB2, 0xA0, 0x25, 0xCE, 0x8B, 0x5C, 0x76, 0x08, 0x47, 0xC9, 0xB9, 0xBF,
    0x92, 0xAF, 0xCC, 0x63, 0x11, 0x78, 0xB7, 0x5D, 0x4C,
};
} // namespace

uint32_t Random()
{
    return Step(gRandomState) >> 16;
}

uint32_t RandomStep()
{
    return Step(gRandomState);
}

float RandomFloat()
{
    return UnitFloat(Step(gRandomState));
}

void SetRandomSeed(uint32_t seed)
{
    gRandomState = seed;
    gSoundRandomState = seed;
}

uint32_t SoundRandom()
{
    return Step(gSoundRandomState) >> 16;
}

float SoundRandomFloat()
{
    return UnitFloat(Step(gSoundRandomState));
}

void RandomVector2(Vector2& destination, uint32_t& seed)
{
    // Separate statements fix the order of the draws; as constructor arguments they could be
    // evaluated in either order, changing the result for a given seed.
    float x = 2.0f * HalfFloat(Step(seed));
    float y = 2.0f * HalfFloat(Step(seed));
    destination = Vector2(x, y);
}

void RandomVector3(Vector3& destination, uint32_t& seed)
{
    float x = 2.0f * HalfFloat(Step(seed));
    float y = 2.0f * HalfFloat(Step(seed));
    float z = 2.0f * HalfFloat(Step(seed));
    destination = Vector3(x, y, z);
}

void RandomUnitVector3(Vector3& destination, uint32_t& seed)
{
    float x = HalfFloat(Step(seed));
    float y = HalfFloat(Step(seed));
    float z = HalfFloat(Step(seed));
    Vector3 v(x, y, z);
    destination = v * (1.0f / std::sqrt(Vector3::Dot(v, v)));
}

void TableRandom::Seed(uint8_t seed)
{
    for (int k = 0; k < 260; ++k)
    {
        // Each seed starts at a different place in the same ring of 256 bytes. The last four bytes
        // repeat the first four.
        mState[k] = kTableSeed[(seed + k) & 255];
    }
    mIndex = seed & 255u;
}

uint32_t TableRandom::ReadWord(uint32_t offset) const
{
    return LoadLittleU32(&mState[offset]);
}

void TableRandom::WriteWord(uint32_t offset, uint32_t value)
{
    // Stored byte by byte in the order ReadWord expects, so the sequence does not depend on the
    // machine's byte order.
    uint8_t* p = &mState[offset];
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

uint32_t TableRandom::Next()
{
    // Offsets stay below 256, so a word never reaches past the 260 bytes.
    uint32_t next = (mIndex + 4) & 255u;
    // The subtraction may wrap below zero; the mask brings it back into the ring. From index 0 the
    // word at 212 is read, returned, and XORed into the word at 4, which becomes the current
    // index.
    uint32_t r = ReadWord((mIndex - 44) & 255u);
    WriteWord(next, ReadWord(next) ^ r);
    mIndex = next;
    return r;
}

void TableRandom::UnitVector2(Vector2& destination)
{
    float x = HalfFloat(Next());
    float y = HalfFloat(Next());
    Vector2 v(x, y);
    destination = v * (1.0f / std::sqrt(Vector2::Dot(v, v)));
}

void TableRandom::UnitVector3(Vector3& destination)
{
    float x = HalfFloat(Next());
    float y = HalfFloat(Next());
    float z = HalfFloat(Next());
    Vector3 v(x, y, z);
    destination = v * (1.0f / std::sqrt(Vector3::Dot(v, v)));
}

void Noise::Acquire()
{
    if (gNoiseTable == nullptr)
    {
        NoiseTable* table = new (Heap::Allocate(sizeof(NoiseTable))) NoiseTable;
        // Starts at 0 because the increment at the end of Acquire counts the first holder too.
        table->mRefCount = 0;
        TableRandom random;
        random.Seed(0);
        // Each entry takes six words: one, two and three for the gradients. Reordering these draws
        // would change all later entries and the shuffle.
        for (int i = 0; i < 256; ++i)
        {
            table->mPerm[i] = i;
            table->mGrad1[i] = 2.0f * HalfFloat(random.Next());
            random.UnitVector2(table->mGrad2[i]);
            random.UnitVector3(table->mGrad3[i]);
        }
        for (int i = 255; i >= 1; --i)
        {
            // j may be any of 0-255, also above i; swapping keeps mPerm a permutation either way.
            uint32_t j = random.Next() >> 24;
            int32_t swap = table->mPerm[i];
            table->mPerm[i] = table->mPerm[j];
            table->mPerm[j] = swap;
        }
        // The copy must run upwards: k = 256 and 257 read entries already written at k = 0 and 1,
        // so entry 512 equals entry 0.
        for (int k = 0; k < 258; ++k)
        {
            table->mPerm[256 + k] = table->mPerm[k];
            table->mGrad1[256 + k] = table->mGrad1[k];
            table->mGrad2[256 + k] = table->mGrad2[k];
            table->mGrad3[256 + k] = table->mGrad3[k];
        }
        gNoiseTable = table;
    }
    ++gNoiseTable->mRefCount;
}

void Noise::Release()
{
    if (gNoiseTable != nullptr && --gNoiseTable->mRefCount == 0)
    {
        // The table was built by placement new in heap memory, so it is destroyed explicitly
        // before being freed. The pointer is cleared so that the next Acquire builds it again.
        gNoiseTable->~NoiseTable();
        Heap::Free(gNoiseTable);
        gNoiseTable = nullptr;
    }
}

float Noise::Sample1D(float x)
{
    // The offset makes t positive, so truncation acts as floor, and being a multiple of 256 it
    // leaves the masked index alone. For x = -0.25, t is 4095.75, i becomes 255 and f is 0.75.
    float t = x + 4096.0f;
    int i = int(t);
    float f = t - float(i);
    i &= 255;
    float g0 = gNoiseTable->mGrad1[gNoiseTable->mPerm[i]];
    float g1 = gNoiseTable->mGrad1[gNoiseTable->mPerm[(i + 1) & 255]];
    // Each gradient is a ramp that is 0 at its own integer. The weight s has zero slope at both
    // ends, so neighbouring cells join smoothly; at f = 0.5 the result is (g0 - g1) / 4.
    float a = f * g0;
    float b = (f - 1.0f) * g1;
    float s = f * f * (3.0f - 2.0f * f);
    return a + s * (b - a);
}
