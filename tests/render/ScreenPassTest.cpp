/*
 * Draws five screen passes twice, once through the renderer's own function and once through the
 * ScreenPass service, and requires the same pixels from both. DrawWith builds a new scratch target
 * and a banded frame for each run, hands both to the pass as a callback and returns what they hold
 * afterwards. The test pairs the two callbacks of a case and compares the pictures, so covering
 * another pass takes one more table entry.
 */
#include "render/ScreenPass.h"

#include "render/screen/Glow.h"
#include "render/screen/ScreenPasses.h"
#include "tests/render/screen/ScreenTestSupport.h"

#include <functional>

namespace
{
class ScreenPassTest : public ScreenTest
{
protected:
    // A frame of grey bands with alpha steps (something for every pass to change), then the pass; the frame and the
    // scratch target as drawn.
    std::pair<GsPicture, GsPicture>
    DrawWith(const std::function<void(RenderTarget* scratch, RenderTarget* frame)>& pass)
    {
        RenderTargetDescription description{64, 32, 5, {}};
        RenderTarget* scratch = HwRenderer::Get()->CreateRenderTarget(description);
        EXPECT_NE(scratch, nullptr);
        // A frame with another colour value is begun and ended first, so both runs of a pass have
        // the same frame before the one they draw on.
        BeginDrawing(0xFF204060);
        EndDrawing();
        RenderTarget* frame = BeginDrawing(0xFF102030);
        for (int band = 0; band < 4; ++band)
        {
            // The greys come out as 40, 100, 160 and 220 and the alphas as 0x20, 0x50, 0x80 and
            // 0xB0: no two bands share a value, and the largest still fits a byte.
            const uint8_t grey = uint8_t(40 + 60 * band);
            FillRect(32 * band, 0, 32 * band + 32, 64, grey, grey, grey, uint8_t(0x20 + 0x30 * band));
        }
        pass(scratch, frame);
        EndDrawing();
        // Read back once the drawing has ended, but before the scratch target is destroyed; the
        // frame comes first in the pair.
        std::pair<GsPicture, GsPicture> pictures{ReadFrame(*frame), ReadFrame(*scratch)};
        HwRenderer::DestroyRenderTarget(scratch, 1);
        return pictures;
    }

    ScreenEffectSettings Tinted()
    {
        ScreenEffectSettings settings;
        settings.mIntensity = 0.75f;
        // The two tints differ in each of their first three components, so mixing them up changes
        // the colours.
        settings.mDark = {0.0f, 0.0f, 1.0f, 1.0f};
        settings.mBright = {1.0f, 1.0f, 0.0f, 1.0f};
        return settings;
    }
};
} // namespace

// Each service call draws exactly what the renderer's own pass draws for the renderer it runs.
TEST_F(ScreenPassTest, EachPassDrawsWhatTheRenderersOwnPassDraws)
{
    const IntRect rect{8, 8, 40, 24};
    struct Case
    {
        const char* mName;
        std::function<void(RenderTarget*, RenderTarget*)> mInside;
        std::function<void(RenderTarget*, RenderTarget*)> mService;
    };
    const Case cases[] = {
        {"frame blend", [](RenderTarget*, RenderTarget*) { BlendFrameBuffers(*HwRenderer::Get(), 0.5f); },
         [](RenderTarget*, RenderTarget*) { ScreenPass::BlendFrameBuffers(0.5f); }},
        {"overlay",
         [&](RenderTarget* scratch, RenderTarget* frame)
         {
             // The renderer's function takes its input wrapped in a source record, while the
             // service takes the target itself.
             OverlaySource source;
             source.mTarget = frame;
             DrawOverlay(*HwRenderer::Get(), scratch, 4, 4, source, rect, 1.5f);
         },
         [&](RenderTarget* scratch, RenderTarget* frame)
         { ScreenPass::DrawOverlay(scratch, 4, 4, frame, rect, 1.5f); }},
        {"two-tap overlay",
         [&](RenderTarget* scratch, RenderTarget* frame)
         {
             OverlaySource source;
             source.mTarget = frame;
             DrawOverlay2Tap(*HwRenderer::Get(), scratch, 4, 4, source, rect, 0.5f);
         },
         [&](RenderTarget* scratch, RenderTarget* frame)
         { ScreenPass::DrawOverlay2Tap(scratch, 4, 4, frame, rect, 0.5f); }},
        {"glow", [](RenderTarget* scratch, RenderTarget*) { DrawGlow(*HwRenderer::Get(), scratch); },
         [](RenderTarget* scratch, RenderTarget*) { ScreenPass::DrawGlow(scratch); }},
        {"screen effect", [this](RenderTarget*, RenderTarget*) { DrawScreenEffect(*HwRenderer::Get(), Tinted()); },
         [this](RenderTarget*, RenderTarget*) { ScreenPass::DrawScreenEffect(Tinted()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const std::pair<GsPicture, GsPicture> inside = DrawWith(c.mInside);
        const std::pair<GsPicture, GsPicture> service = DrawWith(c.mService);
        // Some passes are handed the scratch target and others ignore it, so a difference could
        // show in either picture.
        EXPECT_EQ(service.first.mRgba, inside.first.mRgba);
        EXPECT_EQ(service.second.mRgba, inside.second.mRgba);
    }
    ExpectCleanRun();
}
