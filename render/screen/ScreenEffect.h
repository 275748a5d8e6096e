#pragma once

#include "base/image/Colour.h"

class HwPalette;

// The screen effect's colour grading: a 256-entry palette indexed by a pixel's luminance, blended over the frame with
// the palette's alpha. The palette is a ramp through three colours (dark, middle, bright) under a contrast and a
// brightness, or one the caller gives.

struct ScreenEffectColour
{
    float mRed;
    float mGreen;
    float mBlue;
    float mAlpha;
};

struct ScreenEffectSettings
{
    float mContrast = 1.0f;
    // 1.0 leaves the brightness as it is.
    float mBrightness = 1.0f;
    // 0..1: the blend over the frame.
    float mIntensity = 0.0f;
    ScreenEffectColour mDark = {0.0f, 0.0f, 0.0f, 1.0f};
    ScreenEffectColour mMiddle = {0.5f, 0.5f, 0.5f, 1.0f};
    ScreenEffectColour mBright = {1.0f, 1.0f, 1.0f, 1.0f};
    // When set, its 256 entries are used as they are.
    HwPalette* mPalette = nullptr;
};

constexpr int kScreenEffectPaletteEntries = 256;

// Writes the effect's palette into `palette` (256 entries): entries 0-127 run from the dark colour to the middle one,
// 128-255 from the middle to the bright one, each channel moved by the contrast around 128 and by the brightness; the
// alpha of every entry is the intensity (128 the GS's 1.0).
void FillScreenEffectPalette(const ScreenEffectSettings& settings, HwPalette& palette);
