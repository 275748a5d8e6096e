#include "effects/corona/Corona.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/CollisionInterface.h"
#include "core/world/RendererFrameCounter.h"
#include "mesh/drawable/RenderView.h"
#include "tests/effects/SmallFrameTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A collision world that blocks every segment ending at x above 0.1 and, for single rays, everything when asked to.
class SideBlocker : public CollisionInterface
{
public:
    Box GetBounds() const override { return Box::Infinite; }
    int QueryLine(const Segment&, HitResultLine*, int, const CollisionFilter&) override { return mBlockAll ? 1 : 0; }
    bool TestLine(CollisionBlockerCache&, const Segment& segment, const CollisionFilter&) override
    {
        return segment.mEnd.x > 0.1f;
    }

    bool mBlockAll = false;
};

// Coronas made through the class registry and initialised in a database of their own, drawn from an eye at the
// origin looking along +y at 0.05 s a frame, one renderer frame per draw.
class CoronaTest : public SmallFrameTest
{
protected:
    CoronaTest() : mSaved(gGlobalContext), mSavedCounter(gRendererFrameCounter)
    {
        mDatabase.reset(ClassRegistry::CreateObjectDatabase());
        gGlobalContext.mDatabase = mDatabase.get();
        gGlobalContext.mCollisionInterface = nullptr;
        gGlobalContext.mTime = 10.0f;
    }
    ~CoronaTest() override
    {
        mCoronas.clear();
        mDatabase.reset();
        gGlobalContext = mSaved;
        gRendererFrameCounter = mSavedCounter;
    }

    Corona& Make(float fadeIn, bool collision, int rays, float y = 5.0f)
    {
        SendCreateCallback create(mDatabase.get());
        Counted<Corona> corona(RttiCast<Corona>(ClassRegistry::CreateObjectByName(String("Corona"), create)));
        EXPECT_TRUE(corona);
        corona->mFadeInTime = fadeIn;
        corona->mCollision = collision;
        corona->mCollisionRays = rays;
        corona->SetTranslation(0.0f, y, 0.0f);
        MsgInit init(nullptr, mDatabase.get());
        corona->OnInit(init);
        // A new corona counts as drawn in frame 0, which is also the frame of its first draw.
        gRendererFrameCounter = 0;
        mCoronas.push_back(corona);
        return *corona;
    }

    void DrawFrame(Corona& corona, uint32_t frames = 1)
    {
        RenderView view;
        view.mEyePosition = Vector3(0.0f, 0.0f, 0.0f);
        view.mDepthAxis = Vector3(0.0f, 1.0f, 0.0f);
        view.mTimeStep = 0.05f;
        // The renderer counts one frame itself; more skip frames without a draw.
        gRendererFrameCounter += frames - 1;
        gGlobalContext.mTime += 0.05f * float(frames);
        HwRenderer::Get()->BeginFrame();
        corona.Draw(&view);
        HwRenderer::Get()->EndFrame();
        Settle();
    }

    GlobalContext mSaved;
    uint32_t mSavedCounter;
    std::unique_ptr<ObjectDatabase> mDatabase;
    std::vector<Counted<Corona>> mCoronas;
    SideBlocker mBlocker;
};

} // namespace

TEST_F(CoronaTest, InitialisationTakesTheDefaultMaterialAndClampsTheRays)
{
    Corona& corona = Make(0.25f, true, 9);
    EXPECT_NE(corona.GetMaterial(), nullptr);
    EXPECT_EQ(corona.mCollisionRays, 4);
    EXPECT_EQ(corona.GetVisibility(), 0.0f);
    EXPECT_LT(corona.mNextTestTime, Corona::kTestInterval);
    EXPECT_EQ(Make(0.25f, false, 0).mCollisionRays, 1);
    EXPECT_EQ(mCoronas.back()->GetVisibility(), 1.0f);
}

// The first draws of coronas in several situations: the target they reach and the visibility after that draw.
TEST_F(CoronaTest, TargetsAndFadesOfTheFirstDraw)
{
    StartRenderer();
    const struct
    {
        const char* mName;
        float mFadeIn;
        int mRays;
        bool mWorld;
        bool mBlockAll;
        float mY;
        float mTarget;
        float mVisibility;
    } cases[] = {
        {"no collision world: visible", 0.25f, 1, false, false, 5.0f, 1.0f, 0.2f},
        {"fade in time 0: no rate", 0.0f, 1, false, false, 5.0f, 1.0f, 0.0f},
        {"one ray blocked", 0.25f, 1, true, true, 5.0f, 0.0f, 0.0f},
        {"three rays, one blocked", 0.25f, 3, true, false, 5.0f, 2.0f / 3.0f, 2.0f / 3.0f * 0.2f},
        {"beyond the fade distance", 0.25f, 1, false, false, 25.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mBlocker.mBlockAll = c.mBlockAll;
        gGlobalContext.mCollisionInterface = c.mWorld ? &mBlocker : nullptr;
        Corona& corona = Make(c.mFadeIn, true, c.mRays, c.mY);
        DrawFrame(corona);
        EXPECT_NEAR(corona.GetTargetVisibility(), c.mTarget, 1e-6f);
        EXPECT_NEAR(corona.GetVisibility(), c.mVisibility, 1e-6f);
    }
    ExpectNoGsErrors();
}

// Three rays with one blocked settle at 2/3, drawn with alpha 170; a frame without a draw drops the target to 0 at
// the next draw.
TEST_F(CoronaTest, TwoOfThreeRaysSettleAtAlpha170AndAMissedFrameDropsTheTarget)
{
    StartRenderer();
    gGlobalContext.mCollisionInterface = &mBlocker;
    Corona& corona = Make(0.25f, true, 3);
    for (int i = 0; i < 10; ++i)
    {
        DrawFrame(corona);
    }
    EXPECT_FLOAT_EQ(corona.GetVisibility(), 2.0f / 3.0f);
    EXPECT_EQ(corona.GetDrawnAlpha(), 170);
    EXPECT_EQ(corona.GetFadeRate(), 0.0f);
    DrawFrame(corona, 2);
    EXPECT_EQ(corona.GetTargetVisibility(), 0.0f);
    ExpectNoGsErrors();
}
