/*
 * Runs the screen-centring mode as a small state machine shared by pad handling and drawing.
 * Activate saves the current offset and takes the input focus; HandlePad first waits for cross to
 * be let go, then moves the picture until cross or triangle ends the adjustment. Draw fades the
 * frame in while adjusting and out afterwards. HandlePad gives the focus back only once Draw has
 * brought the overlay to 0, so both have to keep running until then.
 */
#include "ui/widgets/MenuCenterScreen.h"

#include "base/system/PadReading.h"
#include "entity/control/PadKeys.h"
#include "game/system/GameSystem.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/screen/Draw2D.h"
#include "ui/widgets/MenuWidgetContext.h"

#include <algorithm>
#include <cmath>

// The empty body means that no script methods are added here.
DROVMARK_DEFINE_CLASS(MenuCenterScreen, MenuText) {}

namespace
{

// Change of the overlay's alpha per Draw: 0 to 255 takes seven draws, and so does the way back.
constexpr int kOverlayStep = 40;
// Cross has to fall below 16 to arm the widget and reach 17 to count as a press, so a reading of
// 16 does neither.
constexpr uint8_t kHeldPressure = 16;
constexpr uint8_t kPressed = 17;
constexpr float kStepAcross = 5.0f;
constexpr float kStepDown = 1.0f;
constexpr float kStickThreshold = 0.2f;
constexpr float kRangeAcross = 100.0f;
constexpr float kRangeDown = 32.0f;
// The frame's inset from the screen edges, its black and white bars.
constexpr float kFrameInsetX = 15.0f;
constexpr float kFrameInsetY = 20.0f;
constexpr float kBlackBar = 6.0f;
constexpr float kWhiteBar = 2.0f;

uint8_t Pressure(const PadReading& reading, int32_t key)
{
    // A key outside 0 to 11 reads as not pressed, which also keeps the index inside the table.
    return key >= 0 && key < 12 ? reading.mPressure[key] : 0;
}

bool AllReleased(const PadReading& reading)
{
    return std::all_of(std::begin(reading.mPressure), std::end(reading.mPressure),
                       [](uint8_t p) { return p < kPressed; }) &&
           std::all_of(std::begin(reading.mDigital), std::end(reading.mDigital),
                       [](uint8_t p) { return p < kPressed; });
}

void Bar(Colour colour, float x, float y, float w, float h)
{
    Draw2D::DrawQuadTexels(colour, x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f);
}

} // namespace

void MenuCenterScreen::Activate()
{
    mAdjusting = true;
    mArmed = false;
    mFinished = false;
    mOverlayAlpha = 0;
    if (const GameSystem* application = GetApplication())
    {
        // Offsets are kept per video mode; the one saved here is what triangle restores.
        const GameSystem::ScreenOffset& offset = application->GetScreenOffset(application->GetVideoMode());
        mSavedOffset[0] = offset.mX;
        mSavedOffset[1] = offset.mY;
    }
    if (CoreObject** focus = GetMenuWidgetContext().mInputFocus)
    {
        *focus = this;
    }
}

bool MenuCenterScreen::HandlePad(const PadReading& reading)
{
    if (!mArmed)
    {
        if (Pressure(reading, PadKeys::kCross) >= kHeldPressure)
        {
            return false;
        }
        // The reading that shows cross released is also used for the steps below.
        mArmed = true;
    }
    bool released = false;
    if (mFinished && mOverlayAlpha == 0)
    {
        // The caller goes on to use the reading with which the focus is returned, so a key still
        // down would act on the menu as well.
        if (!AllReleased(reading))
        {
            return false;
        }
        mFinished = false;
        // Cleared only while it still points here, so that a focus taken by another object
        // survives.
        if (CoreObject** focus = GetMenuWidgetContext().mInputFocus; focus != nullptr && *focus == this)
        {
            *focus = nullptr;
        }
        released = true;
    }
    GameSystem* application = GetApplication();
    if (!mFinished)
    {
        // Cross is tested first: with both keys down the new place is kept.
        if (Pressure(reading, PadKeys::kCross) >= kPressed)
        {
            mAdjusting = false;
            mFinished = true;
        }
        else if (Pressure(reading, PadKeys::kTriangle) >= kPressed)
        {
            if (application != nullptr)
            {
                application->SetScreenOffset(application->GetVideoMode(), {mSavedOffset[0], mSavedOffset[1]});
            }
            mFinished = true;
            mAdjusting = false;
        }
    }
    if (application == nullptr)
    {
        return released;
    }
    const int mode = application->GetVideoMode();
    GameSystem::ScreenOffset offset = application->GetScreenOffset(mode);
    // Any pressure gives the full step, once per reading and whatever the time between readings.
    // Left and right together cancel out.
    offset.mX += Pressure(reading, PadKeys::kLeft) > 0 ? -kStepAcross : 0.0f;
    offset.mX += Pressure(reading, PadKeys::kRight) > 0 ? kStepAcross : 0.0f;
    offset.mY += Pressure(reading, PadKeys::kUp) > 0 ? -kStepDown : 0.0f;
    offset.mY += Pressure(reading, PadKeys::kDown) > 0 ? kStepDown : 0.0f;
    if (std::fabs(reading.mStick[0]) > kStickThreshold)
    {
        // The stick moves in proportion and adds to the d-pad: 0.5 gives 2.5 units across, and 0.5
        // down below.
        offset.mX += kStepAcross * reading.mStick[0];
    }
    if (std::fabs(reading.mStick[1]) > kStickThreshold)
    {
        offset.mY += reading.mStick[1];
    }
    const GameSystem::ScreenOffset home = application->GetDefaultScreenOffsets();
    // Limited after all input is added, so d-pad and stick together cannot pass the range. With a
    // default of 0, x stays within -100 to 100.
    offset.mX = std::clamp(offset.mX, home.mX - kRangeAcross, home.mX + kRangeAcross);
    offset.mY = std::clamp(offset.mY, home.mY - kRangeDown, home.mY + kRangeDown);
    application->SetScreenOffset(mode, offset);
    return released;
}

void MenuCenterScreen::Draw()
{
    MenuText::Draw();
    // Computed as int because a byte would wrap: 240 + 40 has to become 255, not 24.
    const int alpha = std::clamp(int(mOverlayAlpha) + (mAdjusting ? kOverlayStep : -kOverlayStep), 0, 255);
    mOverlayAlpha = uint8_t(alpha);
    if (mOverlayAlpha == 0)
    {
        return;
    }
    HwRenderer* renderer = HwRenderer::Get();
    renderer->ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
    const IntRect screen = renderer->GetRenderTargetRect();
    const float w = float(screen.mX1 - screen.mX0);
    const float h = float(screen.mY1 - screen.mY0);
    // The picture behind the frame is dimmed to at most 255 * 2 / 3 = 170.
    Bar(Colour(0, 0, 0, uint8_t(mOverlayAlpha * 2 / 3)), 0.0f, 0.0f, w, h);
    const float left = kFrameInsetX;
    const float top = kFrameInsetY;
    const float right = w - kFrameInsetX;
    const float bottom = h - kFrameInsetY;
    const Colour black(0, 0, 0, mOverlayAlpha);
    Bar(black, left, top, right - left, kBlackBar);
    Bar(black, left, top, kBlackBar, bottom - top);
    Bar(black, right - kBlackBar, top, kBlackBar, bottom - top);
    Bar(black, left, bottom - kBlackBar, right - left, kBlackBar);
    const Colour white(255, 255, 255, mOverlayAlpha);
    // The white bars go on after the black ones and lie in their middle: 2 units of black, 2 of
    // white, 2 of black.
    Bar(white, left + 2.0f, top + 2.0f, right - left - 4.0f, kWhiteBar);
    Bar(white, left + 2.0f, top + 2.0f, kWhiteBar, bottom - top - 4.0f);
    Bar(white, right - 4.0f, top + 2.0f, kWhiteBar, bottom - top - 4.0f);
    Bar(white, left + 2.0f, bottom - 4.0f, right - left - 4.0f, kWhiteBar);
}
