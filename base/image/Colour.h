#pragma once

#include <cstdint>

// A 32-bit colour. The bytes lie in memory as blue, green, red, alpha, so that the word reads 0xAARRGGBB on the
// little-endian processors this runs on; pixel data, vertex colour streams and palettes share this layout.
class Colour
{
public:
    Colour() = default;
    // From the word 0xAARRGGBB.
    explicit Colour(uint32_t value)
        : mBlue(uint8_t(value)), mGreen(uint8_t(value >> 8)), mRed(uint8_t(value >> 16)), mAlpha(uint8_t(value >> 24))
    {
    }
    Colour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : mBlue(blue), mGreen(green), mRed(red), mAlpha(alpha)
    {
    }

    // A value in byte units truncated toward zero and clamped to 0..255; NaN gives 0. Every float that becomes a colour
    // byte goes through it: converting NaN or an out-of-range float to an integer is undefined.
    static uint8_t SaturateByte(float value);
    // Each component times 255, truncated toward zero and clamped to 0..255; NaN gives 0.
    static Colour FromFloats(float red, float green, float blue, float alpha);
    static Colour FromFloatsOpaque(float red, float green, float blue);

    uint8_t GetRed() const { return mRed; }
    uint8_t GetGreen() const { return mGreen; }
    uint8_t GetBlue() const { return mBlue; }
    uint8_t GetAlpha() const { return mAlpha; }
    void SetRed(uint8_t red) { mRed = red; }
    void SetGreen(uint8_t green) { mGreen = green; }
    void SetBlue(uint8_t blue) { mBlue = blue; }
    void SetAlpha(uint8_t alpha) { mAlpha = alpha; }

    // The word 0xAARRGGBB.
    uint32_t GetValue() const
    {
        return uint32_t(mBlue) | uint32_t(mGreen) << 8 | uint32_t(mRed) << 16 | uint32_t(mAlpha) << 24;
    }
    void SetValue(uint32_t value) { *this = Colour(value); }

    bool operator==(const Colour& other) const { return GetValue() == other.GetValue(); }
    bool operator!=(const Colour& other) const { return !(*this == other); }

private:
    uint8_t mBlue = 0;
    uint8_t mGreen = 0;
    uint8_t mRed = 0;
    uint8_t mAlpha = 0;
};

static_assert(sizeof(Colour) == 4, "a colour is one 32-bit word");
