/*
 * Checks how a dynamic point light fills its frame record and an ambient cube, and how a
 * flickering light turns its attributes into an intensity over time. The tests write the public
 * members directly, step the light through Update with fixed time steps and read back mIntensity
 * and mTarget, so the results don't depend on real time. Tests with random jitter seed the random
 * generator first, which makes their draws repeatable. Lights come from MakeHeld with a reference
 * that the test gives back through Release.
 */
#include "lighting/DynamicOmniLight.h"

#include "anim/keyed/ObjectAnimationResource.h"
#include "base/math/Random.h"
#include "core/object/MsgBase.h"
#include "lighting/FlickerLight.h"
#include "tests/lighting/LightingTestSupport.h"

#include <gtest/gtest.h>
#include <utility>

using DynamicLightTest = LightingTest;

TEST_F(DynamicLightTest, TheFrameRecordCarriesColourTimesIntensityPositionAndRange)
{
    DynamicOmniLight* light = MakeHeld<DynamicOmniLight>();
    light->mDiffuse = Colour(255, 51, 0, 255);
    light->mIntensity = 2.0f;
    light->SetTranslation(1, 2, 3);
    light->SetRange(6.0f);
    const HwLightRecord record = light->MakeFrameLightRecord(7);
    EXPECT_EQ(light->GetFrameLightIndex(), 7);
    // The record holds colour bytes scaled to 0..1 and multiplied by the intensity, alpha included
    // and without a clamp: 255 gives 1.0 * 2 = 2.0, and 51 gives 0.2 * 2 = 0.4.
    EXPECT_FLOAT_EQ(record.mColour[0], 2.0f);
    EXPECT_FLOAT_EQ(record.mColour[1], 0.4f);
    EXPECT_FLOAT_EQ(record.mColour[2], 0.0f);
    EXPECT_FLOAT_EQ(record.mColour[3], 2.0f);
    EXPECT_EQ(record.mPosition, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(record.mRange, 6.0f);
    const Box box = light->GetWorldBox();
    // The box is the position less the range on each axis: 1 - 6, 2 - 6 and 3 - 6.
    EXPECT_EQ(box.mMin, Vector3(-5, -4, -3));
    light->Release();
}

TEST_F(DynamicLightTest, AmbientCubeAdditionsFallToNothingAtTheRange)
{
    DynamicOmniLight* light = MakeHeld<DynamicOmniLight>();
    light->SetRange(2.0f);
    LightingRecord record;
    // The light stands at the origin, so a point on +x has its -x side, slot 0, turned to the
    // light. That is the slot which would show a leak past the range.
    light->AddToAmbientCube(Vector3(2, 0, 0), record); // exactly at the range
    EXPECT_EQ(record.mAmbient[0], 0u);
    // A negative intensity takes away, but never below zero.
    record.mAmbient[0] = Colour(10, 10, 10, 10).GetValue();
    light->mIntensity = -1.0f;
    light->AddToAmbientCube(Vector3(0.5f, 0, 0), record);
    // The sum has to stop at 0 channel by channel: a byte that wrapped below zero would turn a
    // darkening light into a bright one.
    EXPECT_EQ(record.mAmbient[0], 0u);
    light->Release();
}

using FlickerLightTest = LightingTest;

TEST_F(FlickerLightTest, TargetsFollowTheAttributes)
{
    struct Case
    {
        const char* mName;
        float mJitter;
        bool mSine;
        bool mSmooth;
        float mStep;
        // Intensity after a single Update of mStep on a fresh light.
        float mExpected;
    };
    // The sine case reaches its crest, 1 + 0.5 = 1.5. The smoothed case starts from the fresh
    // light's intensity of 1 and covers a quarter of the way to that target: 0.75 + 0.375 = 1.125.
    const Case cases[] = {
        {"defaults: the first target is 0", 0.0f, false, false, 1.0f / 60.0f, 0.0f},
        {"sine base 1, amplitude 0.5 at 0.25 s", 0.0f, true, false, 0.25f, 1.5f},
        {"smoothing moves a quarter of the gap", 0.0f, true, true, 0.25f, 1.0f * 0.75f + 1.5f * 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FlickerLight* light = MakeHeld<FlickerLight>();
        light->mJitterFactor = c.mJitter;
        light->mSineWave = c.mSine;
        light->mSineBase = 1.0f;
        light->mSineAmplitude = 0.5f;
        light->mSmoothInterpolate = c.mSmooth;
        light->Update(c.mStep);
        EXPECT_NEAR(light->mIntensity, c.mExpected, 1e-6f);
        light->Release();
    }
}

TEST_F(FlickerLightTest, JitterIsClampedToTheIntensityRange)
{
    SetRandomSeed(1234);
    FlickerLight* light = MakeHeld<FlickerLight>();
    light->mJitterFactor = 2.0f;
    light->mMinIntensity = 0.5f;
    light->mMaxIntensity = 1.5f;
    int low = 0;
    int high = 0;
    constexpr int kDraws = 4000;
    for (int draw = 0; draw < kDraws; ++draw)
    {
        light->Update(1.0f);
        ASSERT_GE(light->mIntensity, 0.5f);
        ASSERT_LE(light->mIntensity, 1.5f);
        // Exact comparison works here because a clamped value is the bound itself, not something
        // computed near it.
        low += light->mIntensity == 0.5f ? 1 : 0;
        high += light->mIntensity == 1.5f ? 1 : 0;
    }
    // Draws spread evenly over 0 to 2 fall below 0.5 a quarter of the time and above 1.5 another
    // quarter, so about 1000 of the 4000 land on either bound; 200 are allowed as random spread.
    EXPECT_NEAR(low, kDraws / 4, kDraws / 20);
    EXPECT_NEAR(high, kDraws / 4, kDraws / 20);
    light->Release();
}

TEST_F(FlickerLightTest, NewTargetsComeAtTheUpdateFrequency)
{
    SetRandomSeed(99);
    FlickerLight* light = MakeHeld<FlickerLight>();
    light->mJitterFactor = 1.0f;
    light->mUpdateFrequency = 10.0f;
    light->mSmoothInterpolate = true;
    light->mIntensity = 0.0f;
    light->Update(1.0f / 60.0f);
    // Starts at 1 because the update before the loop has already picked the first target; the loop
    // counts only changes after it.
    int targets = 1;
    float previous = light->mTarget;
    for (int frame = 1; frame < 60; ++frame)
    {
        light->Update(1.0f / 60.0f);
        targets += light->mTarget != previous ? 1 : 0;
        previous = light->mTarget;
    }
    // Sixty steps of 1/60 s make one second, hence ten targets at a frequency of 10. One fewer is
    // accepted because the summed float steps may fall just short of a boundary.
    EXPECT_GE(targets, 9);
    EXPECT_LE(targets, 10);

    // Without Animate Intensity the target stays, and the intensity follows it.
    light->mAnimateIntensity = false;
    const float kept = light->mTarget;
    for (int frame = 0; frame < 30; ++frame)
    {
        light->Update(1.0f / 60.0f);
    }
    EXPECT_EQ(light->mTarget, kept);
    EXPECT_NEAR(light->mIntensity, kept, 1e-3f);
    light->Release();
}

TEST_F(FlickerLightTest, ATrackDrivesTheIntensityAndOverridesTheFlicker)
{
    auto* track = new FloatAttributeAnimationResource;
    track->AddRef();
    track->SetAttributeName("Color.Intensity");
    // The two keys make a straight ramp from 1 at 0 s to 3 at 1 s, so the value at time t is 1 +
    // 2t.
    for (auto [time, value] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 3.0f}})
    {
        FloatAnimationResource::TimedFloatKey key;
        key.mTime = time;
        key.mValue = value;
        track->GetKeys().Add(key);
    }
    SetRandomSeed(7);
    FlickerLight* light = MakeHeld<FlickerLight>();
    light->mJitterFactor = 2.0f;
    light->mSineWave = true;
    light->SetTrack(track);
    // The track plays only once the light is initialised: until then the flicker runs.
    light->Update(0.25f);
    EXPECT_EQ(light->GetTrackInstance(), nullptr);
    EXPECT_NE(light->mTime, 0.0f);

    MsgInit init;
    light->OnInit(init);
    ASSERT_NE(light->GetTrackInstance(), nullptr);
    // Read after OnInit, so that the comparison below covers only the updates made under the
    // track.
    const float time = light->mTime;
    // Steps of 0.25 s up the ramp: 1 + 2 * 0.25 = 1.5, then 2.0 and 2.5.
    for (float expected : {1.5f, 2.0f, 2.5f})
    {
        light->Update(0.25f);
        EXPECT_FLOAT_EQ(light->mIntensity, expected);
    }
    // Neither the flicker's clock nor its target moves under a track.
    EXPECT_EQ(light->mTime, time);
    EXPECT_EQ(light->mTarget, 0.0f);

    // Initialised again, the track restarts with one instance.
    light->OnInit(init);
    light->Update(0.5f);
    // Half a second from the start gives 2.0. Had the track run on from 0.75 s, it would now be
    // past its last key.
    EXPECT_FLOAT_EQ(light->mIntensity, 2.0f);
    light->Release();
    // Only the test's own reference may remain: the light and its track instances, including the
    // one from the first OnInit, must have let go of the track.
    EXPECT_EQ(track->GetReferenceCount(), 1);
    track->Release();
}
