#include "effects/particles/ParticleSystemManager.h"

#include "base/math/ViewFrustum.h"
#include "core/object/MsgBase.h"
#include "effects/particles/ParticleSystemState.h"
#include "tests/effects/particles/ParticleTestWorld.h"
#include "tests/support/RecordingCameraViews.h"

#include <gtest/gtest.h>

namespace
{

// The first seed from which the generator's first `quiet` floats all stay at or above the threshold and, when
// `fireAfter` is set, the next one falls below it.
uint32_t FindSeed(int quiet, float threshold, bool fireAfter)
{
    // The first float is the seed's own top bits: small seeds would all start below the threshold.
    for (uint32_t k = 1;; ++k)
    {
        const uint32_t seed = k * 0x9E3779B9u;
        SetRandomSeed(seed);
        bool fits = true;
        for (int i = 0; i < quiet && fits; ++i)
        {
            fits = RandomFloat() >= threshold;
        }
        if (fits && (!fireAfter || RandomFloat() < threshold))
        {
            return seed;
        }
    }
}

} // namespace

class ParticleSystemManagerTest : public ParticleTestWorld
{
protected:
    // An active, hidden instance of a system without emitters: an update draws nothing from the generator, and it
    // never switches itself off.
    Counted<ParticleSystemInstance> MakeQuietInstance()
    {
        Counted<ParticleSystemInstance> instance(new ParticleSystemInstance());
        mResource = Counted<ParticleSystemResource>(new ParticleSystemResource());
        mResource->mSingleShot = false;
        instance->SetResource(mResource.Get());
        mDatabase->AddObject(instance.Get());
        instance->SetActive(true);
        instance->SetVisible(false);
        instance->mUpdateNow = false;
        return instance;
    }

    static float TimeOf(const ParticleSystemInstance& instance) { return instance.GetState()->mTimes.mCurrent; }

    static constexpr float kThreshold = ParticleSystemManager::kMaxStep * ParticleSystemManager::kRandomRuleFactor;
    Counted<ParticleSystemResource> mResource;
};

TEST_F(ParticleSystemManagerTest, AnUpdateMessageWithoutTimeDoesNothing)
{
    Counted<ParticleSystemInstance> instance = MakeQuietInstance();
    instance->SetVisible(true);
    instance->mUpdateNow = true;
    for (float delta : {0.0f, -0.5f})
    {
        MsgUpdate update;
        update.mDelta = delta;
        GetManager()->SendMessage(update);
        EXPECT_EQ(TimeOf(*instance), 0.0f);
        EXPECT_TRUE(instance->mUpdateNow);
    }
    MsgUpdate update;
    update.mDelta = 0.5f;
    GetManager()->SendMessage(update);
    // A long frame advances a system by the step's cap.
    EXPECT_FLOAT_EQ(TimeOf(*instance), 0.1f);
}

TEST_F(ParticleSystemManagerTest, WithoutACameraAHiddenInstanceCatchesUpAfterOneSecond)
{
    Counted<ParticleSystemInstance> instance = MakeQuietInstance();
    SetRandomSeed(FindSeed(9, kThreshold, false));
    for (int frame = 0; frame < 9; ++frame)
    {
        GetManager()->Update(0.1f);
        EXPECT_EQ(TimeOf(*instance), 0.0f) << frame;
    }
    EXPECT_FLOAT_EQ(instance->mDeferredTime, 0.9f);
    GetManager()->Update(0.1f);
    // The one update covers the deferred time and its own step.
    EXPECT_FLOAT_EQ(TimeOf(*instance), 1.0f);
    EXPECT_EQ(instance->mDeferredTime, 0.0f);
}

TEST_F(ParticleSystemManagerTest, TheRandomRuleUpdatesAHiddenInstanceEarly)
{
    Counted<ParticleSystemInstance> instance = MakeQuietInstance();
    SetRandomSeed(FindSeed(2, kThreshold, true));
    GetManager()->Update(0.1f);
    GetManager()->Update(0.1f);
    EXPECT_EQ(TimeOf(*instance), 0.0f);
    GetManager()->Update(0.1f);
    EXPECT_FLOAT_EQ(TimeOf(*instance), 0.3f);
}

TEST_F(ParticleSystemManagerTest, ACameraThatCouldSeeTheBoundsUpdatesAtOnce)
{
    RecordingCameraViews cameras;
    ViewFrustum frustum;
    frustum.Set(Vector3(0, -10, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewPerspective, 0.1f, 100.0f, 60.0f, 1.0f);
    ConvexVolume volume;
    ASSERT_TRUE(ConvexVolume::Build(volume, frustum));
    cameras.mVolumes.Add(volume);
    Counted<ParticleSystemInstance> instance = MakeQuietInstance();
    SetRandomSeed(FindSeed(4, kThreshold, false));
    // Empty bounds count as in view.
    GetManager()->Update(0.1f);
    EXPECT_FLOAT_EQ(TimeOf(*instance), 0.1f);
    EXPECT_EQ(cameras.mQuestions, 1);
    // Bounds behind the camera do not.
    instance->UpdateBounds();
    Box behind(Vector3(-1, -30, -1), Vector3(1, -28, 1));
    const_cast<Box&>(*instance->GetWorldBounds()) = behind;
    GetManager()->Update(0.1f);
    EXPECT_FLOAT_EQ(TimeOf(*instance), 0.1f);
    EXPECT_FLOAT_EQ(instance->mDeferredTime, 0.1f);
}

TEST_F(ParticleSystemManagerTest, TheActiveListKeepsOneEntryAndDropsTheSwitchedOff)
{
    Counted<ParticleSystemInstance> a = MakeQuietInstance();
    Counted<ParticleSystemInstance> b = MakeQuietInstance();
    Counted<ParticleSystemInstance> c = MakeQuietInstance();
    ParticleSystemManager* manager = GetManager();
    manager->Activate(b.Get());
    ASSERT_EQ(manager->GetActive().GetCount(), 3);
    // Removing from the middle moves the last into its place.
    EXPECT_TRUE(manager->RemoveObject(a.Get()));
    ASSERT_EQ(manager->GetActive().GetCount(), 2);
    EXPECT_EQ(manager->GetActive()[0], c.Get());
    EXPECT_EQ(manager->GetActive()[1], b.Get());
    // A switched-off instance leaves at the next update.
    c->mActive = false;
    manager->Update(0.1f);
    ASSERT_EQ(manager->GetActive().GetCount(), 1);
    EXPECT_EQ(manager->GetActive()[0], b.Get());
    EXPECT_FALSE(manager->IsUpdating());
}
