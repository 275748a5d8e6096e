/*
 * Drives one emitter through single emission passes and checks its timer codes, the number of
 * particles made and their first positions and velocities. A test writes the settings, makes the
 * states, runs Emit and then reads the instance and the state. MakeStates has to come before Emit,
 * State or Instance, since the chain is empty until then. The camera tests add a view and a
 * distance gate to the same fixture, and the last test checks the random draws behind the
 * settings.
 */
#include "effects/particles/ParticleEmitter.h"

#include "base/math/Random.h"
#include "base/math/ViewFrustum.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleEmitterInstance.h"
#include "tests/effects/particles/ParticleTestSupport.h"
#include "tests/support/RecordingCameraViews.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

// One system with one emitter made by code; the test sets what it needs before the states are made.
class ParticleEmitterTest : public ParticleTest
{
protected:
    // A life of 10 s outlasts the passes of each test and 1024 is far above their counts, so
    // neither disturbs a result unless a test lowers it.
    ParticleEmitterTest()
    {
        mResource->AddEmitter(mEmitter.Get());
        mResource->GetSettings().mLife = ParticleSysVar(10.0f, 0.0f);
        mResource->GetSettings().mMaxParticles = 1024;
    }

    ParticleEmitterSettings& Settings() { return mEmitter->GetSettings(); }
    // Replaces the chain, so each case of a loop starts with an untouched timer and no particles.
    // References got from State or Instance earlier are dead afterwards.
    void MakeStates() { mChain = std::make_unique<StateChain>(mResource.Get()); }
    ParticleSystemState& State() { return *mChain->Get(); }
    ParticleEmitterInstance& Instance() { return *mChain->Get()->mEmitters; }
    // One emission pass of the state, as the instance's update runs it.
    void Emit(float dt, const Matrix4x4& transform = Matrix4x4::Identity)
    {
        bool alive = false;
        ParticleSystemResource::UpdateEmitters(mResource.Get(), transform, mChain->Get(), nullptr, alive, dt);
    }

    Counted<ParticleSystemResource> mResource = MakeResource();
    Counted<ParticleEmitter> mEmitter = MakeEmitter();
    // Declared last, so it is destroyed first, while the resource its states were made from is
    // still held.
    std::unique_ptr<StateChain> mChain;
};

TEST_F(ParticleEmitterTest, TheTimerWaitsThenAlternatesBurstsAndPauses)
{
    Settings().mDelay = ParticleSysVar(1.0f, 0.0f);
    Settings().mBurst = ParticleSysVar(1.0f, 0.0f);
    Settings().mPause = ParticleSysVar(1.0f, 0.0f);
    MakeStates();
    ParticleEmitterInstance& instance = Instance();
    EXPECT_EQ(instance.mTimerState, 0x55u);
    // Delay, burst and pause last 1 s each, so every step of 1 s moves the timer on by one phase.
    // The high digit of each code returns as the low digit of the next: 0x24 leads to 0x32, and
    // 0x32 to 0x23.
    const uint32_t expected[] = {0x24, 0x32, 0x23, 0x32, 0x23};
    for (uint32_t code : expected)
    {
        SCOPED_TRACE(code);
        instance.UpdateTimer(1.0f);
        EXPECT_EQ(instance.mTimerState, code);
    }
}

TEST_F(ParticleEmitterTest, AZeroDelayStartsTheBurstInTheSameCall)
{
    MakeStates();
    EXPECT_EQ(Instance().UpdateTimer(0.1f), ParticleEmitterInstance::kEmitting);
    EXPECT_EQ(Instance().mTimerState, 0x32u);
    // Burst value 0 is endless.
    EXPECT_EQ(Instance().mTimer, FLT_MAX);
}

TEST_F(ParticleEmitterTest, TheEmitterFinishesWhenItsTimeRunsOut)
{
    Settings().mDuration = ParticleSysVar(0.25f, 0.0f);
    MakeStates();
    Emit(0.1f);
    EXPECT_EQ(Instance().mTimerState, 0x32u);
    Emit(0.1f);
    EXPECT_EQ(Instance().mTimerState, 0x32u);
    // The passes add up to 0.1, 0.2 and 0.3 s; the third is the first to exceed the duration of
    // 0.25 s.
    Emit(0.1f);
    EXPECT_EQ(Instance().mTimerState, 0x66u);
    EXPECT_FALSE(ParticleEmitterInstance::IsAnyAlive(&Instance()));
}

TEST_F(ParticleEmitterTest, AnEndlessEmitterStartedAgainAfterAStopEmitsUntilStoppedAgain)
{
    struct Case
    {
        const char* name;
        // The stop's delay, and the updates run between the stop and the new start.
        float stopDelay;
        int stoppedUpdates;
    };
    // Stopped until finished, as an effect that is made stopped and started later; and started again while a stop
    // is still pending.
    const Case cases[] = {{"finished", 0.0f, 2}, {"pending", 0.15f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Duration 0: no limit.
        Settings().mDuration = ParticleSysVar(0.0f, 0.0f);
        Settings().mParticleRate = ParticleSysVar(100.0f, 0.0f);
        MakeStates();
        Emit(0.1f);
        ParticleSystemResource::StopEmitting(mResource.Get(), &State(), c.stopDelay);
        for (int i = 0; i < c.stoppedUpdates; ++i)
        {
            Emit(0.1f);
        }
        // In the pending case the stop still has 0.15 - 0.1 = 0.05 s to run. Starting again must
        // cancel that rest, or the first update of the loop below would finish the emitter.
        ParticleSystemResource::StartEmitting(mResource.Get(), &State());
        const int before = State().mCount;
        for (int i = 0; i < 5; ++i)
        {
            Emit(0.1f);
            EXPECT_EQ(Instance().mTimerState, 0x32u) << i;
        }
        // Five passes at 100 per second owe 50 particles. The bound is lower because a pass that
        // owes exactly 10 makes 9 and drops the last, which still gives 45.
        EXPECT_GE(State().mCount, before + 40);
        ParticleSystemResource::StopEmitting(mResource.Get(), &State(), 0.0f);
        Emit(0.1f);
        EXPECT_FALSE(ParticleEmitterInstance::IsAnyAlive(&Instance()));
    }
}

TEST_F(ParticleEmitterTest, OnlyWholeOwedParticlesAreMadeAndTheFractionCarriesOver)
{
    struct Case
    {
        int32_t startParticles;
        float rate;
        int made;
        float left;
    };
    // 3.0 owed: two particles, and the 1.0 left is cleared; 2.5 owed: two particles and 0.5 kept.
    const Case cases[] = {{3, 0.0f, 2, 0.0f}, {0, 25.0f, 2, 0.5f}, {1, 0.0f, 0, 0.0f}};
    // The third case is the edge: a particle is made only while more than 1.0 is owed, so exactly
    // 1.0 makes nothing and is cleared. Outside a single shot, a start count of N without a rate
    // therefore gives N - 1 particles.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.startParticles << " + " << c.rate);
        Settings().mNumberOfStartParticles = c.startParticles;
        Settings().mParticleRate = ParticleSysVar(c.rate, 0.0f);
        MakeStates();
        Emit(0.1f);
        EXPECT_EQ(State().mCount, c.made);
        EXPECT_FLOAT_EQ(Instance().mAccumulator, c.left);
    }
}

TEST_F(ParticleEmitterTest, WithoutRespawnAnEmitterThatOwesNothingFinishesAtItsFirstBurst)
{
    mResource->GetSettings().mReSpawn = false;
    // One start particle is exactly 1.0 owed, which makes nothing, so the burst begins with no
    // debt and no respawn to wait for.
    Settings().mNumberOfStartParticles = 1;
    MakeStates();
    bool alive = true;
    alive = mChain->Step(0.1f);
    EXPECT_EQ(State().mCount, 0);
    EXPECT_EQ(Instance().mTimerState & 0xF, ParticleEmitterInstance::kFinished);
    EXPECT_FALSE(alive);
}

TEST_F(ParticleEmitterTest, ASingleShotEmitsItsStartParticlesOnceAtItsOriginAlongZ)
{
    Settings().mFlags = ParticleEmitterSettings::kSingleShot;
    // A single shot makes its full start count, three and not two, and ignores the rate, which
    // would otherwise owe 10 more in each pass of 0.1 s.
    Settings().mNumberOfStartParticles = 3;
    Settings().mParticleRate = ParticleSysVar(100.0f, 0.0f);
    mResource->GetSettings().mVelocity = ParticleSysVar(2.0f, 0.0f);
    MakeStates();
    Matrix4x4 place = Matrix4x4::Identity;
    place.SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
    Emit(0.1f, place);
    ASSERT_EQ(State().mCount, 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(State().GetPositions()[i].x, 1.0f);
        EXPECT_EQ(State().GetPositions()[i].y, 2.0f);
        EXPECT_EQ(State().GetPositions()[i].z, 3.0f);
        // Inherited movement has the factor 1 by construction, yet z is the plain speed: had the
        // jump from the origin to z = 3 counted, it would add -3 / 0.1 = -30.
        EXPECT_FLOAT_EQ(State().GetVelocities()[i].z, 2.0f);
        EXPECT_EQ(State().GetLife()[i].mAge, 0.0f);
    }
    Emit(0.1f, place);
    Emit(0.1f, place);
    EXPECT_EQ(State().mCount, 3);
}

TEST_F(ParticleEmitterTest, AMovingEmitterGivesItsParticlesTheOppositeOfItsOwnVelocity)
{
    Settings().mVelocityFactor = 1.0f;
    Settings().mNumberOfStartParticles = 0;
    MakeStates();
    Emit(0.5f);
    Matrix4x4 moved = Matrix4x4::Identity;
    moved.SetTranslation(Vector3(1.0f, 0.0f, 0.0f));
    // Raised after the states were made, so the rate is read in the pass itself. 4 per second over
    // 0.5 s owes 2.0, which makes one particle. The pass before made none and only left the origin
    // as the previous position, so the velocity is (0 - 1) / 0.5 = -2.
    Settings().mParticleRate = ParticleSysVar(4.0f, 0.0f);
    Emit(0.5f, moved);
    ASSERT_EQ(State().mCount, 1);
    // Speed 0: the velocity is the inherited part alone, (previous - current) / dt.
    EXPECT_FLOAT_EQ(State().GetVelocities()[0].x, -2.0f);
    EXPECT_FLOAT_EQ(State().GetVelocities()[0].y, 0.0f);
}

TEST_F(ParticleEmitterTest, AStepOfZeroOrLessChangesNothing)
{
    Settings().mNumberOfStartParticles = 5;
    MakeStates();
    Matrix4x4 moved = Matrix4x4::Identity;
    moved.SetTranslation(Vector3(4.0f, 0.0f, 0.0f));
    // Both steps run on the same states, so a trace left by the first would also show in the
    // second. The previous position must stay at the origin although the transform is at x = 4.
    for (float dt : {0.0f, -0.5f})
    {
        Emit(dt, moved);
        EXPECT_EQ(Instance().mTimerState, 0x55u);
        EXPECT_EQ(Instance().mPreviousPosition.x, 0.0f);
        EXPECT_EQ(State().mCount, 0);
    }
}

// The capacity is a hard limit: a huge rate (or one that is not finite) neither grows the arrays beyond it nor keeps
// the emitter looping.
TEST_F(ParticleEmitterTest, TheCapacityBoundsEveryRate)
{
    for (float rate : {1.0e9f, INFINITY, NAN})
    {
        SCOPED_TRACE(rate);
        mResource->GetSettings().mMaxParticles = 8;
        Settings().mParticleRate = ParticleSysVar(rate, 0.0f);
        MakeStates();
        for (int frame = 0; frame < 3; ++frame)
        {
            Emit(0.1f);
            EXPECT_LE(State().mCount, 8);
        }
        // The bound of 64 entries leaves the storage room above the 8 in use, yet catches growth
        // with the rate: 1.0e9 over 0.1 s owes 1.0e8 particles in one pass.
        EXPECT_LE(State().GetChannel(ParticleChannel::kLife)->MemoryUsage(), int(64 * sizeof(ParticleLife)));
    }
}

TEST_F(ParticleEmitterTest, AHugeStartCountAtPointsIsBoundedToo)
{
    mResource->GetSettings().mMaxParticles = 8;
    // A lifespan of 0 keeps the count at 0, so reaching the capacity of 8 cannot be what ends the
    // loop; the attempts need a limit of their own, tried here with the largest start count and a
    // full queue.
    mResource->GetSettings().mLife = ParticleSysVar(0.0f, 0.0f);
    Settings().mNumberOfStartParticles = 0x7FFFFFFF;
    MakeStates();
    ParticleBurstQueue queue;
    for (int i = 0; i < ParticleBurstQueue::kCapacity; ++i)
    {
        EXPECT_TRUE(queue.Add(Vector3(0, 0, 0), Vector3(0, 0, 1)));
    }
    EXPECT_FALSE(queue.Add(Vector3(0, 0, 0), Vector3(0, 0, 1)));
    bool alive = false;
    ParticleSystemResource::UpdateEmitters(mResource.Get(), Matrix4x4::Identity, mChain->Get(), &queue, alive, 0.1f);
    // Lifespans of 0 make nothing, and the attempts end all the same.
    EXPECT_EQ(State().mCount, 0);
}

TEST_F(ParticleEmitterTest, ABoxSurfaceChoosesTheXFacesTwiceAsOftenAsTheOthers)
{
    const float extents[3] = {2.0f, 2.0f, 2.0f};
    int faces[3] = {};
    constexpr int kDraws = 40000;
    for (int i = 0; i < kDraws; ++i)
    {
        const Vector3 offset = EmitterShapeOffset(false, true, Vector3(0, 0, 1), extents);
        // The chosen face is the last axis set to its half extent; the box draws themselves stay inside.
        for (int axis = 2; axis >= 0; --axis)
        {
            if (std::fabs(offset[axis]) == 1.0f)
            {
                ++faces[axis];
                break;
            }
        }
    }
    // With 40000 draws the standard deviation of a share is at most 0.0025, so the tolerance is at
    // least four deviations wide.
    EXPECT_NEAR(faces[0] / double(kDraws), 0.5, 0.01);
    EXPECT_NEAR(faces[1] / double(kDraws), 0.25, 0.01);
    EXPECT_NEAR(faces[2] / double(kDraws), 0.25, 0.01);
}

TEST_F(ParticleEmitterTest, EmitDirectionsFollowTheEmitAxis)
{
    struct Case
    {
        int32_t axis;
        Vector3 direction;
    };
    // Axis 1 gives x and 2 gives y; 0, 3 and 7 all give z.
    const Case cases[] = {{0, {0, 0, 1}}, {1, {1, 0, 0}}, {2, {0, 1, 0}}, {3, {0, 0, 1}}, {7, {0, 0, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        Settings().mEmitAxis = c.axis;
        Settings().mNumberOfStartParticles = 2;
        mResource->GetSettings().mVelocity = ParticleSysVar(1.0f, 0.0f);
        MakeStates();
        Emit(0.1f);
        ASSERT_EQ(State().mCount, 1);
        EXPECT_FLOAT_EQ(State().GetVelocities()[0].x, c.direction.x);
        EXPECT_FLOAT_EQ(State().GetVelocities()[0].y, c.direction.y);
        EXPECT_FLOAT_EQ(State().GetVelocities()[0].z, c.direction.z);
    }
}

TEST_F(ParticleEmitterTest, CodeKeepsItsConstructionValuesAndTheRegistryAppliesTheDeclaredDefaults)
{
    Counted<ParticleEmitter> byClass = Create<ParticleEmitter>();
    ASSERT_NE(byClass.Get(), nullptr);
    const ParticleEmitterSettings& declared = byClass->GetSettings();
    const ParticleEmitterSettings& constructed = mEmitter->GetSettings();
    EXPECT_EQ(constructed.mNumberOfStartParticles, 1);
    EXPECT_EQ(declared.mNumberOfStartParticles, 0);
    EXPECT_EQ(constructed.mVelocityFactor, 1.0f);
    EXPECT_EQ(declared.mVelocityFactor, 0.0f);
    EXPECT_EQ(constructed.mBurst.mValue, 0.0f);
    EXPECT_EQ(declared.mBurst.mValue, FLT_MAX);
    EXPECT_EQ(constructed.mFlags, 0u);
    EXPECT_EQ(declared.mFlags, ParticleEmitterSettings::kSpherical);
    EXPECT_EQ(declared.mEmitAxis, 3);
    EXPECT_EQ(declared.mOffAxis.mVariance, 15.0f);
    EXPECT_EQ(declared.mParticleRate.mValue, 10.0f);
}

} // namespace

namespace
{

// A camera at the origin looking along +y; the particles' material fades out at 10 units.
class ParticleCameraGateTest : public ParticleEmitterTest
{
protected:
    ParticleCameraGateTest()
    {
        ViewFrustum frustum;
        frustum.Set(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewPerspective, 0.5f, 100.0f, 60.0f, 1.0f);
        ConvexVolume volume;
        EXPECT_TRUE(ConvexVolume::Build(volume, frustum));
        mCameras.mVolumes.Add(volume);
        ParticleVisibilityInfo& info = mResource->GetVisibilityInfo();
        info.mEnabled = true;
        info.mFadeIn = 2.0f;
        info.mFadeOut = 10.0f;
        Settings().mFlags = ParticleEmitterSettings::kSpherical;
        Settings().mLength = 1.0f;
        // Three owed make two. With one start particle the emitter would make none even with the
        // gate open, and the counts below would prove nothing.
        Settings().mNumberOfStartParticles = 3;
    }

    RecordingCameraViews mCameras;
};

TEST_F(ParticleCameraGateTest, EmittersEmitOnlyBetweenTheFadeDistancesOfACamera)
{
    struct Case
    {
        float distance;
        bool near;
    };
    // Beyond the fade-in distance and within the fade-out distance, whose square grows by the sphere radius squared.
    const Case cases[] = {{1.0f, false}, {5.0f, true}, {10.02f, true}, {10.1f, false}};
    // With radius 1 the far limit is 100 + 1 = 101: 10.02 squared is 100.4 and passes, 10.1
    // squared is 102.01 and does not. Adding the radius to the distance itself would let 10.1
    // through.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        MakeStates();
        Matrix4x4 place = Matrix4x4::Identity;
        place.SetTranslation(Vector3(0.0f, c.distance, 0.0f));
        EXPECT_EQ(Instance().IsNearCamera(place, mResource->GetVisibilityInfo()), c.near);
        Emit(0.1f, place);
        EXPECT_EQ(State().mCount > 0, c.near);
    }
}

TEST_F(ParticleCameraGateTest, WithoutACameraAGatedEmitterEmitsNothing)
{
    mCameras.mVolumes.Clear(false);
    MakeStates();
    Emit(0.1f);
    EXPECT_EQ(State().mCount, 0);
    // Without the gate the same emitter emits.
    mResource->GetVisibilityInfo().mEnabled = false;
    MakeStates();
    Emit(0.1f);
    EXPECT_GT(State().mCount, 0);
}

TEST_F(ParticleCameraGateTest, TheGateFollowsTheMaterialsDistanceTests)
{
    struct Case
    {
        const char* name;
        int32_t modes[2];
        bool enabled;
        float fadeIn;
        float fadeOut;
    };
    // The layers fade in at 2 and 4 and out at 8 and 12. A limit is set only where both layers
    // have that fade, with mode 1 for in, 2 for out and 3 for both. The smaller fade-out distance
    // and the larger fade-in distance win, so one faded layer is enough to close the gate.
    const Case cases[] = {
        {"both fade out", {2, 3}, true, 0.0f, 8.0f},
        {"both fade in", {1, 3}, true, 4.0f, FLT_MAX},
        {"mixed", {1, 2}, false, 0.0f, FLT_MAX},
        {"none", {0, 0}, false, 0.0f, FLT_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Counted<Material> material(new Material());
        for (int i = 0; i < 2; ++i)
        {
            Material::Layer layer;
            layer.mState.mDistanceFade = c.modes[i];
            layer.mState.mFadeDistances[0] = 2.0f + 2.0f * float(i);
            layer.mState.mFadeDistances[3] = 8.0f + 4.0f * float(i);
            ASSERT_TRUE(material->InsertLayer(i, layer));
        }
        ParticleVisibilityInfo info;
        ParticleVisibilityInfo::Build(info, material.Get());
        EXPECT_EQ(info.mEnabled, c.enabled);
        EXPECT_EQ(info.mFadeIn, c.fadeIn);
        EXPECT_EQ(info.mFadeOut, c.fadeOut);
    }
    ParticleVisibilityInfo info;
    ParticleVisibilityInfo::Build(info, nullptr);
    EXPECT_FALSE(info.mEnabled);
    // A material without layers turns the gate on, unlike no material and unlike layers without a
    // fade. The info is used again, so the change from false to true shows that Build writes the
    // flag.
    Counted<Material> bare(new Material());
    ParticleVisibilityInfo::Build(info, bare.Get());
    EXPECT_TRUE(info.mEnabled);
}

TEST(ParticleSysVarTest, DrawsStayWithinTheValueAndItsVariance)
{
    SetRandomSeed(7);
    const ParticleSysVar fixed(5.0f, 0.0f);
    const ParticleSysVar varied(5.0f, 2.0f);
    float lowest = 100.0f;
    float highest = -100.0f;
    for (int i = 0; i < 10000; ++i)
    {
        EXPECT_EQ(fixed.Draw(), 5.0f);
        const float draw = varied.Draw();
        lowest = std::min(lowest, draw);
        highest = std::max(highest, draw);
    }
    EXPECT_GE(lowest, 3.0f);
    // The range is half open, from 3 up to but not including 7. The next two checks make sure it
    // is filled: 10000 draws over a width of 4 put about 25 in each outer 0.01.
    EXPECT_LT(highest, 7.0f);
    EXPECT_LT(lowest, 3.01f);
    EXPECT_GT(highest, 6.99f);
    // One generator step per draw, whatever the variance.
    SetRandomSeed(7);
    (void)fixed.Draw();
    const uint32_t next = Random();
    SetRandomSeed(7);
    (void)RandomFloat();
    EXPECT_EQ(Random(), next);
}

} // namespace
