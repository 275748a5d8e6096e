/*
 * Maps vertical menu coordinates to the screen for the current video mode and aspect.
 * UpdateMenuScreenScale stores the two shared scales, and the transform functions read
 * MenuScreenScale, so it must run again after the video mode or aspect changes.
 */
#include "ui/screen/MenuScreen.h"

#include "game/system/GameSystem.h"

namespace
{
constexpr float kPalScale = 1.1428572f;
constexpr float kWideScale = 1.3333334f;

int ApplicationAspect()
{
    const GameSystem* application = GetApplication();
    return application != nullptr ? application->GetAspect() : 0;
}
} // namespace

float MenuScreenScale = 1.0f;
float MenuTextScale = 1.0f;

void UpdateMenuScreenScale()
{
    // Without an application both scales keep their values.
    if (const GameSystem* application = GetApplication())
    {
        UpdateMenuScreenScale(application->GetVideoMode(), application->GetAspect());
    }
}

void UpdateMenuScreenScale(int videoMode, int aspect)
{
    MenuScreenScale = videoMode != 0 ? kPalScale : 1.0f;
    MenuTextScale = aspect == 1 ? MenuScreenScale * kWideScale : MenuScreenScale;
}

MenuScreenTransform GetMenuScreenTransform(int adjust)
{
    return GetMenuScreenTransform(adjust, ApplicationAspect());
}

MenuScreenTransform GetMenuScreenTransform(int adjust, int aspect)
{
    const float base = adjust == kAdjustCentre ? 244.0f : adjust == kAdjustBottom ? 448.0f : 0.0f;
    MenuScreenTransform transform;
    transform.mScale = MenuScreenScale * (aspect != 0 ? kWideScale : 1.0f);
    // Chosen so that the anchor line lands on base * MenuScreenScale whatever the aspect. At scale
    // 1, a wide aspect and the bottom anchor, the offset is 448 - 597.33 = -149.33, so y = 448
    // stays at 448.
    transform.mOffset = base * MenuScreenScale - base * transform.mScale;
    return transform;
}

float ToScreenY(float y, int adjust)
{
    const MenuScreenTransform transform = GetMenuScreenTransform(adjust);
    return y * transform.mScale + transform.mOffset;
}

MenuRectF ToScreenRectF(const MenuRectF& rect, int adjust)
{
    return MenuRectF{rect.mLeft, ToScreenY(rect.mTop, adjust), rect.mRight, ToScreenY(rect.mBottom, adjust)};
}

IntRect ToScreenRect(const IntRect& rect, int adjust)
{
    return IntRect{rect.mX0, RoundToScreen(ToScreenY(float(rect.mY0), adjust)), rect.mX1,
                   RoundToScreen(ToScreenY(float(rect.mY1), adjust))};
}

int32_t RoundToScreen(float value)
{
    // The cast truncates, so adding a half first rounds 298.67 to 299.
    return int32_t(value + 0.5f);
}
