/*
 * Builds colours from float components, each scaled by 255 and passed through SaturateByte, so
 * that 0.5 becomes 127 and 1.0 becomes 255.
 */
#include "base/image/Colour.h"

uint8_t Colour::SaturateByte(float value)
{
    // Written so that NaN fails the first test.
    if (!(value >= 1.0f))
    {
        return 0;
    }
    // Positive infinity also ends here, before the cast.
    if (value >= 255.0f)
    {
        return 255;
    }
    return uint8_t(value);
}

Colour Colour::FromFloats(float red, float green, float blue, float alpha)
{
    return Colour(SaturateByte(red * 255.0f), SaturateByte(green * 255.0f), SaturateByte(blue * 255.0f),
                  SaturateByte(alpha * 255.0f));
}

Colour Colour::FromFloatsOpaque(float red, float green, float blue)
{
    return Colour(SaturateByte(red * 255.0f), SaturateByte(green * 255.0f), SaturateByte(blue * 255.0f), 255);
}
