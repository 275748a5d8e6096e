#pragma once

#include "base/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// A fuzzer's input read on demand, as the AI fuzzers read theirs; past the end every read gives 0.
class FuzzBytes
{
public:
    FuzzBytes(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool AtEnd() const { return mPosition >= mSize; }
    uint8_t Byte() { return mPosition < mSize ? mData[mPosition++] : 0; }
    bool Bit() { return (Byte() & 1) != 0; }
    // The values that break arithmetic first (signed zeros, the extremes, a denormal, NaN and the infinities, the
    // half and full turn), then a grid of ordinary values, else any bit pattern.
    float Float()
    {
        static const float kAwkward[] = {0.0f,
                                         -0.0f,
                                         1.0f,
                                         -1.0f,
                                         0.2f,
                                         0.5f,
                                         3.0f,
                                         1e30f,
                                         -1e30f,
                                         std::numeric_limits<float>::max(),
                                         std::numeric_limits<float>::denorm_min(),
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         3.14159265f,
                                         6.28318531f};
        const uint8_t choice = Byte();
        if (choice < sizeof(kAwkward) / sizeof(kAwkward[0]))
        {
            return kAwkward[choice];
        }
        if (choice < 160)
        {
            return static_cast<float>(choice) * 0.25f - 20.0f;
        }
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
        {
            bits = bits << 8 | Byte();
        }
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    Vector3 Vector() { return Vector3(Float(), Float(), Float()); }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};
