#pragma once

#include "base/image/Colour.h"

#include <cstdint>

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

class HwRenderer;

// The screen effect itself: the frame's luminance is worked out into the depth buffer's memory (destroying the depth
// values, so it runs after the frame's 3D drawing) and graded through the palette over the frame being drawn. The GS
// packets are built once per display geometry; each call rewrites the palette, uploads the effect's VU1 program with
// its three packets, runs it and restores the frame's drawing state. Skipped silently when the display list has too
// little room left. Main thread only.
void DrawScreenEffect(HwRenderer& renderer, const ScreenEffectSettings& settings);
// Frees the packets, the program copy and the palettes; the next DrawScreenEffect builds them again.
void ReleaseScreenEffect();

// Bytes of display list below which DrawScreenEffect draws nothing.
constexpr uint32_t kScreenEffectListReserve = 51200;
// Quadwords of each packet: luminance, blend and base.
constexpr uint32_t kScreenEffectLuminanceQwords = 512;
constexpr uint32_t kScreenEffectBlendQwords = 256;
constexpr uint32_t kScreenEffectBaseQwords = 256;

// What the effect built, for inspection: null before the first draw and after ReleaseScreenEffect.
struct ScreenEffectResources
{
    const uint64_t* mLuminance[2];
    const uint64_t* mBlend[2];
    const uint64_t* mBase;
    HwPalette* mPalette[2];
    HwPalette* mIdentity;
    int32_t mDisplayWidth;
    int32_t mDisplayHeight;
    uint32_t mDisplayFormat;
};
const ScreenEffectResources& GetScreenEffectResources();
