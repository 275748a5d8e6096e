#include "ai/squads/perception/AIPerception.h"

#include "ai/squads/perception/AIAtmosphereBox.h"
#include "ai/squads/perception/AIViewThreats.h"
#include "tests/ai/squads/perception/PerceptionTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace perception_test;

namespace
{

constexpr float kDegrees = 3.14159265f / 180.0f;

class Perceiving : public PerceptionWorld
{
protected:
    AISightRates See(const AIStimulus& stimulus, AIThreat* record = nullptr)
    {
        return mPerception->SeeStimulus(mBody, stimulus, record, 1.0f, mManager->GetStimuli(), mManager->GetRandom());
    }
    // A thing at the distance from the eye and the angle off the view (+y), in the eye's horizontal plane.
    Thing& AtAngle(float distance, float degrees)
    {
        const float a = degrees * kDegrees;
        return Add(mBody.mEye + Vector3(-std::sin(a) * distance, std::cos(a) * distance, 0.0f));
    }
};

} // namespace

TEST(AIPerception, TheBuiltInPerceptionIsTheDefaultsWithItsThreeCurves)
{
    Counted<AIPerception> perception = MakeDefaultPerception();
    ASSERT_NE(perception, nullptr);
    EXPECT_EQ(perception->mDirectDistance, 100.0f);
    EXPECT_EQ(perception->GetDirectAngle(), 50.0f);
    EXPECT_EQ(perception->mPeripheralRadius, 5.0f);
    EXPECT_EQ(perception->mRange, 0.5f);
    EXPECT_EQ(perception->mLightInfluence, 1.0f);
    EXPECT_EQ(perception->mDirectSensitivity.Evaluate(70.0f), 0.5f);
    EXPECT_NEAR(perception->mPeripheralSensitivity.Evaluate(90.0f), 0.3f, 1e-6f);
    EXPECT_EQ(perception->mPerpendicularMovementFactor.Evaluate(5.0f), 1.5f);
}

// The vision model by where the source stands: the direct cone confirms, the peripheral zone only raises suspicion,
// and nothing behind the eye or past the cone's depth is seen at all.
TEST_F(Perceiving, WhereTheSourceStandsDecidesWhatIsSeen)
{
    struct Case
    {
        const char* mName;
        float mDistance;
        float mDegrees;
        float mPeripheralRadius;
        float mSuspicion;
        bool mConfirms;
    };
    const Case cases[] = {
        {"straight ahead at 10 m", 10.0f, 0.0f, 5.0f, 1.0f, true},
        {"ahead at 70 m", 70.0f, 0.0f, 5.0f, 0.5f, true},
        {"inside the cone's edge", 10.0f, 49.0f, 5.0f, 1.0f, true},
        {"past the cone's depth", 101.0f, 0.0f, 5.0f, 0.0f, false},
        {"straight behind, close", 0.5f, 180.0f, 5.0f, 0.0f, false},
        {"just behind the side, close", 1.0f, 100.0f, 5.0f, 0.0f, false},
        // atan2 of the lateral over the depth is 80 degrees: 1 - 0.7 x 80 / 90.
        {"peripheral at 3 m, 80 degrees", 3.0f, 80.0f, 5.0f, 1.0f - 0.7f * 80.0f / 90.0f, false},
        {"peripheral out of a 3 m zone", 3.0f, 80.0f, 3.0f, 0.0f, false},
        {"peripheral past its radius", 6.0f, 80.0f, 5.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mPerception->mPeripheralRadius = c.mPeripheralRadius;
        Thing& thing = AtAngle(c.mDistance, c.mDegrees);
        const AIStimulus* stimulus = PostSight(thing);
        const AISightRates rates = See(*stimulus);
        EXPECT_NEAR(rates.mSuspicion, c.mSuspicion, 1e-5f);
        EXPECT_EQ(rates.mConfirmation, c.mConfirms ? rates.mSuspicion : 0.0f);
        mManager->GetStimuli().Free(const_cast<AIStimulus*>(stimulus));
    }
}

// Light, atmosphere and a blocked line reduce what is seen; an influence of 0 ignores its factor.
TEST_F(Perceiving, LightAtmosphereAndLineOfSightReduceSight)
{
    Thing& thing = AtAngle(10.0f, 0.0f);
    AIStimulus* stimulus = PostSight(thing);
    struct Case
    {
        const char* mName;
        float mLight;
        float mLightInfluence;
        float mAtmosphereInfluence;
        float mVisibilityDistance;
        bool mBlocked;
        float mExpected;
    };
    const Case cases[] = {
        {"full light", 1.0f, 1.0f, 1.0f, 0.0f, false, 1.0f},
        {"dark, light counts", 0.0f, 1.0f, 1.0f, 0.0f, false, 0.0f},
        {"dark, light ignored", 0.0f, 0.0f, 1.0f, 0.0f, false, 1.0f},
        {"half light, half influence", 0.5f, 0.5f, 1.0f, 0.0f, false, 0.75f},
        // 2 m of a box 1 m across with 0.25 m visibility: 4 per metre, far past 1.
        {"thick fog", 1.0f, 1.0f, 1.0f, 0.25f, false, 0.0f},
        {"thick fog, atmosphere ignored", 1.0f, 1.0f, 0.0f, 0.25f, false, 1.0f},
        // 1 m inside a box of 4 m visibility: a quarter lost.
        {"thin fog", 1.0f, 1.0f, 1.0f, 4.0f, false, 0.75f},
        {"blocked line", 1.0f, 1.0f, 1.0f, 0.0f, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        stimulus->mLight = c.mLight;
        mPerception->mLightInfluence = c.mLightInfluence;
        mPerception->mAtmosphereInfluence = c.mAtmosphereInfluence;
        AIStimulusManager& stimuli = mManager->GetStimuli();
        stimuli.Setup();
        stimulus = PostSight(thing);
        stimulus->mLight = c.mLight;
        if (c.mVisibilityDistance > 0.0f)
        {
            Counted<AIAtmosphereBox> box(new AIAtmosphereBox());
            box->SetTranslation(mBody.mEye.x, mBody.mEye.y + 5.0f, mBody.mEye.z);
            box->SetVisibilityDistance(c.mVisibilityDistance);
            stimuli.AddAtmosphereBox(box.Get());
        }
        mBody.mBlockedEnds.clear();
        if (c.mBlocked)
        {
            mBody.mBlockedEnds.push_back(thing.mPosition);
        }
        EXPECT_NEAR(See(*stimulus).mSuspicion, c.mExpected, 1e-5f);
    }
}

// Boxes whose attenuations along a segment add up to 1 or more leave nothing visible; a box the segment misses and
// one of no attenuation cost nothing. A turned and scaled box measures in world metres.
TEST(AIAtmosphereBox, AttenuationIsTheLengthInsideTimesThePerMetreRate)
{
    Counted<AIAtmosphereBox> box(new AIAtmosphereBox());
    box->SetVisibilityDistance(2.0f);
    EXPECT_EQ(box->GetVisibilityDistance(), 2.0f);
    EXPECT_NEAR(box->GetAttenuation(Vector3(0.0f, -5.0f, 0.0f), Vector3(0.0f, 5.0f, 0.0f)), 0.5f, 1e-6f);
    EXPECT_NEAR(box->GetAttenuation(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 5.0f, 0.0f)), 0.25f, 1e-6f);
    EXPECT_EQ(box->GetAttenuation(Vector3(2.0f, -5.0f, 0.0f), Vector3(2.0f, 5.0f, 0.0f)), 0.0f);
    Matrix4x4 scaled = Matrix4x4::Identity;
    scaled.mElements[0] = 4.0f;
    box->SetLocalTransform(scaled);
    EXPECT_NEAR(box->GetAttenuation(Vector3(-10.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f)), 2.0f, 1e-5f);

    box->SetVisibilityDistance(0.0f);
    EXPECT_EQ(box->GetVisibilityDistance(), 0.0f);
    EXPECT_EQ(box->GetAttenuation(Vector3(-10.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f)), 0.0f);

    AIStimulusManager stimuli;
    Counted<AIAtmosphereBox> a(new AIAtmosphereBox());
    Counted<AIAtmosphereBox> b(new AIAtmosphereBox());
    a->SetVisibilityDistance(2.0f);
    b->SetVisibilityDistance(2.0f);
    stimuli.AddAtmosphereBox(a.Get());
    const Vector3 from(0.0f, -5.0f, 0.0f);
    const Vector3 to(0.0f, 5.0f, 0.0f);
    EXPECT_NEAR(stimuli.GetAtmosphereVisibility(from, to), 0.5f, 1e-6f);
    stimuli.AddAtmosphereBox(b.Get());
    EXPECT_EQ(stimuli.GetAtmosphereVisibility(from, to), 0.0f);
    EXPECT_EQ(stimuli.GetSoundTransmission(from, to), 1.0f);
}

// A source with target points is tested at the record's point, which moves on (and wraps) while blocked; without a
// record the AI generator picks one.
TEST_F(Perceiving, TargetPointsCycleWhileBlocked)
{
    Thing& thing = AtAngle(10.0f, 0.0f);
    thing.mTargetPoints = {thing.mPosition + Vector3(0.0f, 0.0f, 0.5f), thing.mPosition + Vector3(0.0f, 0.0f, 1.5f)};
    AIStimulus* stimulus = PostSight(thing, AIStimulus::kFlagSecond | AIStimulus::kFlagThird);
    AIThreat record;
    record.mTargetPointIndex = 1;
    mBody.mBlockedEnds = thing.mTargetPoints;
    EXPECT_EQ(See(*stimulus, &record).mSuspicion, 0.0f);
    EXPECT_EQ(record.mTargetPointIndex, 0);
    EXPECT_EQ(See(*stimulus, &record).mSuspicion, 0.0f);
    EXPECT_EQ(record.mTargetPointIndex, 1);
    mBody.mBlockedEnds = {thing.mTargetPoints[0]};
    EXPECT_GT(See(*stimulus, &record).mSuspicion, 0.0f);
    EXPECT_EQ(record.mTargetPointIndex, 1);
    EXPECT_EQ(mBody.mRays.back().z, thing.mTargetPoints[1].z);

    // The generator picks (state >> 16) mod 2, point 1 here, and takes one step.
    mManager->GetRandom().SetState(0x00010000u);
    (void)See(*stimulus);
    EXPECT_EQ(mBody.mRays.back().z, thing.mTargetPoints[1].z);
    EXPECT_EQ(mManager->GetRandom().GetState(), 0x00010000u * AIRandom::kMultiplier + AIRandom::kIncrement);
}

TEST_F(Perceiving, HearingFallsOffBetweenTheRadii)
{
    struct Case
    {
        float mDistance;
        float mExpected;
    };
    const Case cases[] = {{0.0f, 2.0f}, {3.0f, 2.0f}, {4.0f, 1.0f}, {4.9f, 0.1f}, {5.0f, 0.0f}, {50.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDistance);
        AIStimulus* sound = PostSound(nullptr, mBody.mEye + Vector3(c.mDistance, 0.0f, 0.0f), 2.0f, 3.0f, 5.0f);
        EXPECT_NEAR(mPerception->HearStimulus(mBody, *sound, 1.0f, mManager->GetStimuli()), c.mExpected, 1e-5f);
        EXPECT_NEAR(mPerception->HearStimulus(mBody, *sound, 0.5f, mManager->GetStimuli()), c.mExpected / 2, 1e-5f);
    }
}

// The heard list keeps the eight loudest; a louder arrival masks what lies more than the range below it, so masking
// depends on the order of arrival.
TEST_F(Perceiving, HearingMaskingDependsOnArrivalOrder)
{
    AIStimulus quiet;
    quiet.mStrength = 0.4f;
    AIStimulus loud;
    loud.mStrength = 1.0f;
    AIHeardList list;
    mPerception->AddHeard(quiet, 0.4f, list);
    mPerception->AddHeard(loud, 1.0f, list);
    ASSERT_EQ(list.mCount, 1);
    EXPECT_EQ(list.mEntries[0].mStimulus, &loud);

    list.Clear();
    mPerception->AddHeard(loud, 1.0f, list);
    mPerception->AddHeard(quiet, 0.4f, list);
    ASSERT_EQ(list.mCount, 2);
    EXPECT_EQ(list.mEntries[1].mStimulus, &quiet);

    // An equally loud arrival goes before the one already listed and, being the loudest now, masks again; nothing
    // heard is nothing listed.
    AIStimulus same;
    mPerception->AddHeard(same, 1.0f, list);
    ASSERT_EQ(list.mCount, 2);
    EXPECT_EQ(list.mEntries[0].mStimulus, &same);
    EXPECT_EQ(list.mEntries[1].mStimulus, &loud);
    mPerception->AddHeard(same, 0.0f, list);
    mPerception->AddHeard(same, std::nanf(""), list);
    EXPECT_EQ(list.mCount, 2);
}

TEST_F(Perceiving, ANinthLouderSoundPushesTheQuietestOut)
{
    mPerception->mRange = 10.0f;
    AIStimulus sounds[9];
    AIHeardList list;
    for (int i = 0; i < 8; ++i)
    {
        mPerception->AddHeard(sounds[i], 1.0f + 0.1f * float(i), list);
    }
    ASSERT_EQ(list.mCount, 8);
    EXPECT_EQ(list.mEntries[7].mStimulus, &sounds[0]);
    mPerception->AddHeard(sounds[8], 5.0f, list);
    EXPECT_EQ(list.mCount, 8);
    EXPECT_EQ(list.mEntries[0].mStimulus, &sounds[8]);
    EXPECT_EQ(list.mEntries[7].mStimulus, &sounds[1]);
    // A ninth quieter than all eight is not listed.
    AIStimulus faint;
    mPerception->AddHeard(faint, 0.5f, list);
    EXPECT_EQ(list.mEntries[7].mStimulus, &sounds[1]);
}
