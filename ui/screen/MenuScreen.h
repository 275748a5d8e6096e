#pragma once

#include "base/math/IntRect.h"

#include <cstdint>

// The menus' screen mapping: menu coordinates are 512 x 448 units; y values reach the screen through a scale and an
// anchor that follow the video mode (NTSC or PAL) and the application's "Aspect", and texts are drawn with a matching
// text scale. Main thread only.

// Vertical adjust modes: the line that keeps its place whatever the aspect.
constexpr int kAdjustTop = 0;
constexpr int kAdjustCentre = 1;
constexpr int kAdjustBottom = 2;

// 8/7 in PAL, 1 otherwise.
extern float MenuScreenScale;
// MenuScreenScale, times 4/3 with the wide aspect.
extern float MenuTextScale;

// Sets both scales from the application's video mode and "Aspect"; nothing without an application. The menu manager
// and the HUD call it before they draw, so a changed mode is always followed.
void UpdateMenuScreenScale();
// The same from the values themselves (videoMode 0 NTSC, else PAL; aspect 1 wide).
void UpdateMenuScreenScale(int videoMode, int aspect);

struct MenuScreenTransform
{
    float mScale = 1.0f;
    float mOffset = 0.0f;
};

// y maps to y * scale + offset, so the adjust mode's line (0, 244 or 448; 0 for any other mode) lands on line *
// MenuScreenScale whatever the aspect. The aspect is the application's (0 without one).
MenuScreenTransform GetMenuScreenTransform(int adjust);
MenuScreenTransform GetMenuScreenTransform(int adjust, int aspect);

struct MenuRectF
{
    float mLeft = 0.0f;
    float mTop = 0.0f;
    float mRight = 0.0f;
    float mBottom = 0.0f;
};

float ToScreenY(float y, int adjust);
// x values unchanged, both y values mapped.
MenuRectF ToScreenRectF(const MenuRectF& rect, int adjust);
// The mapped y values rounded to the nearest integer (RoundToScreen).
IntRect ToScreenRect(const IntRect& rect, int adjust);
// value + 0.5, truncated: a half rounds up on the screen's side of 0.
int32_t RoundToScreen(float value);
