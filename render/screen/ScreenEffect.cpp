#include "render/screen/ScreenEffect.h"

#include "base/containers/Array.h"
#include "render/texture/HwPalette.h"

#include <algorithm>

namespace
{
constexpr int kHalfEntries = kScreenEffectPaletteEntries / 2;
constexpr float kGsOne = 128.0f;
constexpr float kBrightnessScale = 256.0f;
constexpr int kRampShift = 8; // the ramp steps by 2 / 256 of the colour difference per entry
constexpr int kMidpoint = 128;

int ClampByte(float value)
{
    return int(std::clamp(value, 0.0f, 255.0f));
}

Colour ToColour(const ScreenEffectColour& c)
{
    return Colour::FromFloats(c.mRed, c.mGreen, c.mBlue, c.mAlpha);
}

// One channel of entry i of a half: the lerp in integers, then contrast and brightness.
uint8_t Grade(int from, int to, int i, float contrast, int base)
{
    const int lerped = from + (2 * i * (to - from)) / (1 << kRampShift);
    return uint8_t(ClampByte(float(lerped - kMidpoint) * contrast + float(base)));
}
} // namespace

void FillScreenEffectPalette(const ScreenEffectSettings& s, HwPalette& palette)
{
    Array<Colour> entries;
    if (s.mPalette)
    {
        s.mPalette->GetColours(entries);
        palette.SetColours(entries);
        return;
    }
    const uint8_t alpha = uint8_t(ClampByte(s.mIntensity * kGsOne));
    const int base = int((s.mBrightness - 1.0f) * kBrightnessScale + float(kMidpoint));
    const Colour stops[3] = {ToColour(s.mDark), ToColour(s.mMiddle), ToColour(s.mBright)};
    entries.Resize(kScreenEffectPaletteEntries);
    for (int h = 0; h < 2; ++h)
    {
        const Colour& c0 = stops[h];
        const Colour& c1 = stops[h + 1];
        for (int i = 0; i < kHalfEntries; ++i)
        {
            entries[h * kHalfEntries + i] = Colour(Grade(c0.GetRed(), c1.GetRed(), i, s.mContrast, base),
                                                   Grade(c0.GetGreen(), c1.GetGreen(), i, s.mContrast, base),
                                                   Grade(c0.GetBlue(), c1.GetBlue(), i, s.mContrast, base), alpha);
        }
    }
    palette.SetColours(entries);
}
