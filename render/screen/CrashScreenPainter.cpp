/*
 * Paints the crash report through the ordinary renderer and makes sure it becomes visible.
 * BeginCrashScreen brings the renderer to a known state and clears the frame, DrawCrashText adds
 * text to it, and EndCrashScreen closes the frame, lets it settle, presents it and, when headless,
 * writes a picture. The text hook and the painter share one font, kept in the screen state.
 */
#include "render/screen/CrashScreenPainter.h"

#include "base/system/CrashScreen.h"
#include "base/system/DmaWait.h"
#include "base/system/ScratchpadStack.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/HostOptions.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"
#include "render/screen/ScreenState.h"
#include "render/text/Font.h"

#include <memory>

namespace
{
constexpr uint32_t kCrashClearColour = 0xFF000000;
constexpr float kFarDepth = 1.0f;
constexpr float kTextDepth = 0.01f;
// Polls that let the finished list reach the GS and a vertical blank show it (as the renderer's own waits count).
constexpr int kSettlePolls = 4000;

Font* GetCrashFont()
{
    ScreenState& screen = GetScreenState();
    if (!screen.mCrashFontTried)
    {
        // Set before the load, so a failed attempt is not repeated for each line of text.
        screen.mCrashFontTried = true;
        auto font = std::make_unique<Font>();
        if (!font->LoadBuiltIn())
        {
            return nullptr;
        }
        screen.mCrashFont = font.release();
    }
    return screen.mCrashFont;
}
} // namespace

bool BeginCrashScreen()
{
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised())
    {
        return false;
    }
    WaitVif1DmaIdle();
    ScratchpadStack::Reset();
    // A crash may come in the middle of a frame; the open frame is then reused instead of a second
    // one being begun.
    if (!renderer->IsInFrame())
    {
        renderer->BeginFrame();
    }
    renderer->ResetRenderState();
    renderer->SetRenderTarget(renderer->GetFrameBuffer(0));
    renderer->Clear(1, kCrashClearColour, 1, kFarDepth);
    // The font is requested last, so the screen has been cleared even when the result is false.
    return GetCrashFont() != nullptr;
}

void DrawCrashText(const String& text, float x, float y)
{
    Font* font = GetCrashFont();
    if (!font)
    {
        return;
    }
    HwRenderer::Get()->ApplyBlendMode(font->GetLayer());
    Font::DrawTextAtLineHeight(text.GetText(), font->GetGlyphs(), Colour(255, 255, 255), true, x, y, kTextDepth);
}

void EndCrashScreen()
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->EndFrame();
    for (int i = 0; i < kSettlePolls; ++i)
    {
        HostPoll();
    }
    renderer->ShowFrame();
    GsOutput& output = GraphicsPath::Get().GetOutput();
    (void)output.Present();
    if (HostIsHeadless())
    {
        GsPicture picture;
        if (output.Compose(picture))
        {
            (void)GsWritePng(kCrashScreenPicture, picture.mWidth, picture.mHeight, picture.mRgba.data());
        }
    }
}

void InstallCrashScreen()
{
    // The hook and painter are set before the handler is installed, so it finds them ready.
    gCrashTextHook = DrawCrashText;
    gCrashScreenPainter = CrashScreenPainter{BeginCrashScreen, EndCrashScreen};
    InstallCrashHandler();
}
