#include "effects/flare/SolarFlare.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "mesh/drawable/RenderView.h"
#include "tests/effects/SmallFrameTest.h"

#include <gtest/gtest.h>

namespace
{

// A flare made through the class registry (its declared defaults), counts set through their attribute setters, then
// initialised; drawn from an eye at the origin looking along +y, in an open frame.
class SolarFlareTest : public SmallFrameTest
{
protected:
    SolarFlareTest() : mSaved(gGlobalContext) { gGlobalContext.mCollisionInterface = nullptr; }
    ~SolarFlareTest() override { gGlobalContext = mSaved; }

    Counted<SolarFlare> Make(uint32_t traces, uint32_t rays)
    {
        SendCreateCallback create(nullptr);
        Counted<SolarFlare> flare(
            RttiCast<SolarFlare>(ClassRegistry::CreateObjectByName(String("SolarFlare"), create)));
        EXPECT_TRUE(flare);
        if (flare)
        {
            flare->SetRayTraces(traces, 1);
            flare->SetRays(rays, 1);
            flare->SetTranslation(0.0f, 100.0f, 20.0f);
            MsgInit init(nullptr, nullptr);
            flare->OnInit(init);
        }
        return flare;
    }

    void DrawFrames(SolarFlare& flare, int frames)
    {
        RenderView view;
        view.mEyePosition = Vector3(0.0f, 0.0f, 0.0f);
        view.mDepthAxis = Vector3(0.0f, 1.0f, 0.0f);
        for (int i = 0; i < frames; ++i)
        {
            HwRenderer::Get()->BeginFrame();
            flare.Draw(&view);
            HwRenderer::Get()->EndFrame();
            Settle();
        }
    }

    GlobalContext mSaved;
};

} // namespace

TEST_F(SolarFlareTest, DefaultsFromTheRegistry)
{
    Counted<SolarFlare> flare = Make(24, 2);
    ASSERT_TRUE(flare);
    EXPECT_TRUE(flare->mInfinite);
    EXPECT_EQ(flare->mWidth, 10.0f);
    EXPECT_EQ(flare->mOuterColour, Colour(255, 255, 0, 255));
    EXPECT_EQ(flare->GetRenderState()->GetSortOrder(), 15u);
    Box bounds;
    flare->GetBounds(bounds);
    EXPECT_EQ(bounds.mMax.x, Box::Infinite.mMax.x);
}

// With nothing in the way every trace closes 20 % of its gap to 1 at each draw, and with no spikeyness the tips lie
// on the ring of Width around the camera.
TEST_F(SolarFlareTest, FreeTracesCloseAFifthOfTheGapEachFrame)
{
    StartRenderer();
    Counted<SolarFlare> flare = Make(8, 5);
    flare->mSpikeyness = 0.0f;
    // Level with the camera, so that the ring's side axis (not normalised) is a unit one.
    flare->SetTranslation(0.0f, 100.0f, 0.0f);
    float expected = 0.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        DrawFrames(*flare, 1);
        expected = expected * 0.8f + 0.2f;
        for (float trace : flare->GetTraces())
        {
            EXPECT_NEAR(trace, expected, 1e-5f) << frame;
        }
    }
    for (int i = 0; i < 40; ++i)
    {
        DrawFrames(*flare, 1);
    }
    const Vector3 light = flare->GetLastPositions()[0];
    EXPECT_EQ(light, Vector3(0.0f, 100.0f, 0.0f));
    for (int k = 1; k < flare->GetLastPositions().GetCount(); ++k)
    {
        // The tip is the ring point: its distance from the camera is Width, in the plane through the camera.
        const Vector3 tip = flare->GetLastPositions()[k];
        EXPECT_NEAR(tip.Length(), 10.0f, 1e-2f) << k;
    }
    ExpectNoGsErrors();
}

// Counts that would divide by 0, read outside the traces or overflow 16-bit indices draw safely: no traces give
// occlusion 1, one trace or one spike aims at angle 0, spikes are clamped to 255, and the traces follow a change of
// their count after initialisation.
TEST_F(SolarFlareTest, CountsOutsideTheSafeRangeDrawSafely)
{
    StartRenderer();
    const struct
    {
        uint32_t mTraces;
        uint32_t mRays;
        uint32_t mDrawnRays;
    } cases[] = {{0, 2, 2}, {1, 1, 1}, {24, 0, 0}, {2, 1, 1}, {24, 100000, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mTraces << " traces, " << c.mRays << " rays");
        Counted<SolarFlare> flare = Make(c.mTraces, c.mRays);
        flare->mSpikeyness = 0.0f;
        EXPECT_EQ(flare->GetRays(), c.mDrawnRays);
        DrawFrames(*flare, 2);
        EXPECT_EQ(flare->GetLastPositions().GetCount(), c.mDrawnRays == 0 ? 0 : int(c.mDrawnRays) + 1);
        if (c.mTraces == 0 && c.mDrawnRays > 0)
        {
            // Full occlusion without traces: the tips reach the ring.
            EXPECT_NEAR(flare->GetLastPositions()[1].Length(), 10.0f, 1e-2f);
        }
        if (c.mTraces == 1 && c.mDrawnRays == 1)
        {
            // Angle 0: towards the point straight above the camera, 0.36 of the way after two draws.
            const Vector3 tip = flare->GetLastPositions()[1];
            EXPECT_NEAR(tip.x, 0.0f, 1e-4f);
            EXPECT_NEAR(tip.z, 20.0f - 10.0f * 0.36f, 1e-3f);
        }
    }
    Counted<SolarFlare> flare = Make(4, 8);
    flare->SetRayTraces(12, 1);
    EXPECT_EQ(flare->GetTraces().GetCount(), 12);
    DrawFrames(*flare, 1);
    flare->SetRayTraces(2, 1);
    EXPECT_EQ(flare->GetTraces().GetCount(), 2);
    DrawFrames(*flare, 1);
    ExpectNoGsErrors();
}
