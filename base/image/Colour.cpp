#include "base/image/Colour.h"

namespace
{

uint8_t ComponentFromFloat(float value)
{
    float scaled = value * 255.0f;
    // Written so that NaN fails the first test: converting NaN or an out-of-range float to an integer is undefined.
    if (!(scaled >= 1.0f))
    {
        return 0;
    }
    if (scaled >= 255.0f)
    {
        return 255;
    }
    return uint8_t(scaled);
}

} // namespace

Colour Colour::FromFloats(float red, float green, float blue, float alpha)
{
    return Colour(ComponentFromFloat(red), ComponentFromFloat(green), ComponentFromFloat(blue),
                  ComponentFromFloat(alpha));
}

Colour Colour::FromFloatsOpaque(float red, float green, float blue)
{
    return Colour(ComponentFromFloat(red), ComponentFromFloat(green), ComponentFromFloat(blue), 255);
}
