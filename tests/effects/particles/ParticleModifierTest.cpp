/*
 * Calls the particle modifiers one at a time on a state filled by hand and compares the
 * velocities, positions, angles, sizes and colours they leave with worked values. Add puts a
 * particle into the state as a new one; EndFrame makes those so far old, which matters because
 * some modifiers treat new particles differently. The curve and the colour ramp are also evaluated
 * on their own. The collision tests at the end put a floor under the same fixture.
 */
#include "base/math/Random.h"
#include "core/world/WorldNode.h"
#include "effects/particles/LinearLUT_8.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleModifierCollision.h"
#include "effects/particles/ParticleModifierColor.h"
#include "effects/particles/ParticleModifierLighting.h"
#include "effects/particles/ParticleModifierPhysics.h"
#include "effects/particles/ParticleModifierRotation2D.h"
#include "effects/particles/ParticleModifierSize.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "render/core/LightingRecord.h"
#include "tests/effects/particles/ParticleTestSupport.h"

#include <cmath>

namespace
{

// A state that holds every channel, filled by hand: the modifiers are called directly.
class ParticleModifierTest : public ParticleTest
{
protected:
    ParticleModifierTest()
    {
        mResource->GetSettings().mMaxParticles = 64;
        mState.mChannelMask = 0xFF;
        mState.Reset();
    }

    // A particle of the given life (lifespan 1 unless given) at the position, with the velocity.
    int Add(float age, const Vector3& position = Vector3(0, 0, 0), const Vector3& velocity = Vector3(0, 0, 0),
            float lifespan = 1.0f, float random = 1.0f)
    {
        const int i = mState.AddParticle();
        // The order here is lifespan, age, random value, while Add takes the age first.
        mState.GetLife()[i] = ParticleLife{lifespan, age, random};
        mState.GetPositions()[i] = position;
        mState.GetVelocities()[i] = velocity;
        mState.GetAngles()[i] = 0.0f;
        mState.GetSizes()[i] = 0.0f;
        mState.GetColours()[i] = Colour(200, 100, 50, 255);
        return i;
    }
    // The particles so far are old ones.
    void EndFrame() { mState.mNewCount = 0; }

    Counted<ParticleSystemResource> mResource = MakeResource();
    // Built from a pointer to the resource's settings, so mResource has to be declared first. A
    // test can still change the settings later, as the one for sizes does.
    ParticleSystemState mState{&mResource->GetSettings()};
};

TEST_F(ParticleModifierTest, ANewParticleCatchesUpTheGravityOfTheTimeItLived)
{
    ParticleModifierPhysics physics;
    physics.mGravity = Vector3(0.0f, -10.0f, 0.0f);
    // Born 0.1 s before the end of the step.
    Add(0.1f);
    // The step is 0.25 s long but the particle lived only 0.1 s of it. InitNewParticles gives it a
    // velocity of -10 * 0.1 = -1, and UpdateParticles moves it by -1 * 0.1 = -0.1, not for the
    // whole step.
    physics.InitNewParticles(mState);
    physics.UpdateParticles(mState, ParticleTimes{0.0f, 0.25f});
    EXPECT_FLOAT_EQ(mState.GetVelocities()[0].y, -1.0f);
    EXPECT_FLOAT_EQ(mState.GetPositions()[0].y, -0.1f);
}

TEST_F(ParticleModifierTest, OldParticlesAreMovedByTheVelocityAfterGravityAndFriction)
{
    struct Case
    {
        float friction;
        float velocity;
    };
    // v = (v + g dt)(1 - |friction| dt) with g -10, v 2, dt 0.1; a damping above 1 reverses the velocity.
    const Case cases[] = {{0.0f, 1.0f}, {2.0f, 0.8f}, {-2.0f, 0.8f}, {20.0f, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.friction);
        ParticleModifierPhysics physics;
        physics.mGravity = Vector3(0.0f, 0.0f, -10.0f);
        physics.mFriction = c.friction;
        physics.PrepareState(mState);
        ParticleSystemState& state = mState;
        state.Reset();
        Add(0.5f, Vector3(0, 0, 0), Vector3(0, 0, 2.0f));
        // Without this the particle would count as new and move for its age of 0.5 s instead of
        // the step of 0.1 s.
        EndFrame();
        // For friction 2: 2 - 10 * 0.1 = 1, times 1 - 0.2 gives 0.8, and the particle moves 0.08.
        // The step comes from 1.1 - 1.0, which is not exactly 0.1 in floats, hence the tolerance.
        physics.UpdateParticles(state, ParticleTimes{1.0f, 1.1f});
        EXPECT_NEAR(state.GetVelocities()[0].z, c.velocity, 1e-6f);
        EXPECT_NEAR(state.GetPositions()[0].z, c.velocity * 0.1f, 1e-6f);
    }
}

TEST_F(ParticleModifierTest, TheFrictionGraphIsPiecewiseLinearFromAgeZeroToOne)
{
    ParticleModifierPhysics physics;
    physics.mGraph[0] = Vector2(0.5f, 1.0f); // its time is not read
    physics.mGraph[1] = Vector2(0.25f, 2.0f);
    physics.mGraph[2] = Vector2(0.5f, 4.0f);
    physics.mGraph[3] = Vector2(0.75f, 8.0f);
    physics.mGraph[4] = Vector2(0.0f, 16.0f); // nor is this one
    // The points in force are (0, 1), (0.25, 2), (0.5, 4), (0.75, 8) and (1, 16). Age 0.875 lies
    // halfway between the last two: 8 + 0.5 * 8 = 12.
    const float cases[][2] = {{0.0f, 1.0f},   {0.125f, 1.5f}, {0.25f, 2.0f},  {0.375f, 3.0f},
                              {0.625f, 6.0f}, {0.75f, 8.0f},  {0.875f, 12.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        EXPECT_FLOAT_EQ(physics.GetGraphFriction(c[0]), c[1]);
    }
    // A segment of zero length is never chosen: the tests are strict.
    physics.mGraph[1] = Vector2(0.0f, 2.0f);
    // Age 0 is not less than the point's time of 0, so the first segment is passed over and the
    // second starts at 2.
    EXPECT_FLOAT_EQ(physics.GetGraphFriction(0.0f), 2.0f);
}

TEST_F(ParticleModifierTest, AnglesWrapByOneTurnPastEitherFullTurn)
{
    ParticleModifierRotation2D rotation;
    // One turn is taken off or added and the sign stays: 7 - 6.2831855 = 0.7168145, and -7 becomes
    // -0.7168145 rather than a positive angle.
    const float cases[][2] = {{7.0f, 0.7168145f}, {-7.0f, -0.7168145f}, {3.0f, 3.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        mState.Reset();
        Add(0.0f);
        mState.GetAngles()[0] = c[0];
        rotation.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
        EXPECT_FLOAT_EQ(mState.GetAngles()[0], c[1]);
        mState.RemoveDeadParticles(10.0f);
    }
}

TEST_F(ParticleModifierTest, SpinVariesByTheParticlesRandomValueAndDiesAwayWithAge)
{
    ParticleModifierRotation2D rotation;
    rotation.mRotationVelocity = ParticleSysVar(90.0f, 45.0f);
    rotation.mRotationFriction = 2.0f;
    // Lived 0 s, 0.25 s and 0.5 s of a 1 s life; the last has stopped spinning.
    Add(0.0f, {}, {}, 1.0f, -0.5f);
    Add(0.25f, {}, {}, 1.0f, 1.0f);
    Add(0.5f, {}, {}, 1.0f, 1.0f);
    // These particles are new, yet they turn for the full step of 1 s, not for the time they
    // lived. The first gets 90 - 0.5 * 45 = 67.5 degrees; the second has 135 slowed by 1 - 2 *
    // 0.25 = 0.5, again 67.5. Angles are stored in radians.
    rotation.UpdateParticles(mState, ParticleTimes{0.0f, 1.0f});
    constexpr float k = 0.017453294f;
    EXPECT_FLOAT_EQ(mState.GetAngles()[0], 90.0f * k - 0.5f * 45.0f * k);
    EXPECT_FLOAT_EQ(mState.GetAngles()[1], 0.5f * (90.0f * k + 45.0f * k));
    EXPECT_EQ(mState.GetAngles()[2], 0.0f);
}

TEST_F(ParticleModifierTest, TheRampBlendsBytesWithTheFloorOfNegativeSteps)
{
    struct Case
    {
        uint8_t from;
        uint8_t to;
        int32_t weight;
        uint8_t result;
    };
    // Each byte is from + floor((to - from) * weight / 256). 100 to 99 at weight 1 gives floor(-1
    // / 256) = -1, so 99, where rounding toward zero would keep 100. 0 to 255 at weight 255 stops
    // short at 254.
    const Case cases[] = {{200, 100, 128, 150}, {0, 255, 255, 254}, {100, 99, 1, 99}, {10, 10, 200, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to) << " at " << c.weight);
        const Colour out = ParticleModifierColor::Blend(Colour(c.from, c.from, c.from, c.from),
                                                        Colour(c.to, c.to, c.to, c.to), c.weight);
        EXPECT_EQ(out.GetRed(), c.result);
        EXPECT_EQ(out.GetAlpha(), c.result);
    }
}

TEST_F(ParticleModifierTest, TheRampStartsEachSegmentExactlyAtItsKey)
{
    Counted<ParticleModifierColor> color = Create<ParticleModifierColor>();
    EXPECT_EQ(color->Evaluate(0.0f), Colour(0, 0, 0, 0));
    EXPECT_EQ(color->Evaluate(0.25f), Colour(100, 100, 100, 255));
    EXPECT_EQ(color->Evaluate(0.75f), Colour(200, 200, 200, 255));
    // Color3 to Color4 takes alpha from 255 to 0: just before the end it is 1.
    EXPECT_EQ(color->Evaluate(0.9999f).GetAlpha(), 1);
    // New particles are coloured at birth, old ones every frame.
    Add(0.25f);
    color->InitNewParticles(mState);
    EXPECT_EQ(mState.GetColours()[0], Colour(100, 100, 100, 255));
    EndFrame();
    mState.GetLife()[0].mAge = 0.75f;
    color->UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    EXPECT_EQ(mState.GetColours()[0], Colour(200, 200, 200, 255));
}

TEST_F(ParticleModifierTest, KeyTimesOutsideTheirRangeSaturateTheWeight)
{
    ParticleModifierColor color;
    for (Colour& key : color.mColors)
    {
        key = Colour(0, 0, 0, 0);
    }
    color.mColors[4] = Colour(255, 255, 255, 255);
    color.mTimes[3] = 2.0f; // the last segment's fraction becomes negative
    EXPECT_EQ(color.Evaluate(1.5f), Colour(0, 0, 0, 0));
    color.mTimes[3] = 1.0f; // a zero-length last segment: the fraction is not a number
    // Turning a value that is not a number into an integer is undefined in C++, so the weight has
    // to be settled before that. Only the last key is white, so black shows a weight of 0.
    EXPECT_EQ(color.Evaluate(1.0f), Colour(0, 0, 0, 0));
}

TEST_F(ParticleModifierTest, TheCurveExtrapolatesBeyondItsEndPoints)
{
    LinearLUT_8 curve;
    for (int i = 0; i < LinearLUT_8::kPoints; ++i)
    {
        EXPECT_FLOAT_EQ(curve.Evaluate(float(i) / 7.0f), 1.0f);
    }
    // y = 2x from point 0 to 1, then flat at 2/7 ... set the ends to show extrapolation.
    ASSERT_TRUE(curve.SetPoint(0, 0, 0.0f, 0.0f));
    // This moves point 1 past points 2 and 3, still at 2/7 and 3/7, until the loop puts the rest
    // between 0.5 and 1. The slopes have to come out right all the same.
    ASSERT_TRUE(curve.SetPoint(0, 1, 0.5f, 1.0f));
    for (int i = 2; i < LinearLUT_8::kPoints; ++i)
    {
        ASSERT_TRUE(curve.SetPoint(0, i, 0.5f + 0.5f * float(i - 1) / 6.0f, 1.0f + 0.5f * float(i - 1) / 6.0f));
    }
    // Outside the ends the first and last segments go on: slope 2 gives 0 - 0.5 * 2 = -1, and
    // slope 1 from the last point (1, 1.5) gives 2.5 at x = 2.
    EXPECT_FLOAT_EQ(curve.Evaluate(-0.5f), -1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 2.5f);
    float x = 0.0f;
    float y = 0.0f;
    bool fixed = false;
    EXPECT_TRUE(curve.GetPointInfo(0, 7, x, y, fixed));
    EXPECT_TRUE(fixed);
    EXPECT_FALSE(curve.GetPointInfo(0, 8, x, y, fixed));
}

TEST_F(ParticleModifierTest, SettingAPointOutsideTheCurveChangesNothing)
{
    LinearLUT_8 curve;
    const LinearLUT_8 before = curve;
    const int cases[][2] = {{1, 0}, {0, 8}, {0, -1}, {-1, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1]);
        EXPECT_FALSE(curve.SetPoint(c[0], c[1], 5.0f, 5.0f));
        EXPECT_TRUE(curve == before);
    }
}

TEST_F(ParticleModifierTest, SegmentsOfVanishingLengthHaveNoSlope)
{
    LinearLUT_8 curve;
    // Point 2 lands on the x of point 1 with y 4 higher, which would divide by a length of 0. The
    // slope is 0 instead, while point 2's own slope runs to point 3 over a real length.
    ASSERT_TRUE(curve.SetPoint(0, 2, curve.GetPoint(1).x, 5.0f));
    EXPECT_EQ(curve.GetPoint(1).slope, 0.0f);
    EXPECT_TRUE(std::isfinite(curve.GetPoint(2).slope));
}

TEST_F(ParticleModifierTest, SizesAreEachParticlesBaseTimesTheCurve)
{
    mResource->GetSettings().mSize = ParticleSysVar(2.0f, 1.0f);
    Add(0.5f, {}, {}, 1.0f, -0.5f);
    ParticleModifierSize size;
    size.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    EXPECT_FLOAT_EQ(mState.GetSizes()[0], 1.5f);
    // The simple line from the first point's y to the last's.
    ASSERT_TRUE(size.mCurve.SetPoint(0, 0, 0.0f, 1.0f));
    ASSERT_TRUE(size.mCurve.SetPoint(0, 7, 1.0f, 3.0f));
    size.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    // At half its life the line from 1 to 3 gives 2. The eight points themselves would give 1, as
    // those between the ends still lie at 1.
    EXPECT_FLOAT_EQ(mState.GetSizes()[0], 1.5f * 2.0f);
}

TEST_F(ParticleModifierTest, TheCellColourAddsBothSidesOfEachAxis)
{
    // One side of each axis is lit. 1 and -1 along x both give red, so the sign of a direction
    // does not choose a side; a length of 2 stays at 255, and a direction that is not a number
    // gives black.
    LightingRecord record;
    record.mAmbient[0] = Colour(255, 0, 0, 0).GetValue(); // -X
    record.mAmbient[3] = Colour(0, 255, 0, 0).GetValue(); // +Y
    record.mAmbient[4] = Colour(0, 0, 255, 0).GetValue(); // -Z
    struct Case
    {
        Vector3 direction;
        Colour colour;
    };
    const Case cases[] = {
        {{1, 0, 0}, Colour(255, 0, 0, 255)}, {{-1, 0, 0}, Colour(255, 0, 0, 255)}, {{0, -1, 0}, Colour(0, 255, 0, 255)},
        {{0, 0, 1}, Colour(0, 0, 255, 255)}, {{0, 0, 0}, Colour(0, 0, 0, 255)},    {{2, 0, 0}, Colour(255, 0, 0, 255)},
        {{NAN, 0, 0}, Colour(0, 0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.y << " " << c.direction.z);
        EXPECT_EQ(ParticleModifierLighting::ComputeCellColour(record, c.direction), c.colour);
    }
}

TEST_F(ParticleModifierTest, LightCellsAreReusedWithinTheGridAndMadeAnewBeyondIt)
{
    ParticleModifierLighting lighting;
    lighting.mGridSize = 1.0f;
    Add(0.0f, Vector3(0, 0, 0));
    Add(0.0f, Vector3(1.0f, -1.0f, 0.5f)); // on the first cell's faces
    Add(0.0f, Vector3(1.5f, 0, 0));        // 1.5 grid sizes away
    lighting.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    // Two cells for three particles: a point exactly one grid size away on an axis still belongs
    // to the cell. The order matters, as the first particle makes the cell that the second reuses.
    EXPECT_EQ(lighting.mCellBoxes.GetCount(), 2);
    // No light reaches the level and the particles stand still: the cells are black, the colours halved.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mState.GetColours()[i], Colour(100, 50, 25, 255)) << i;
    }
}

TEST_F(ParticleModifierTest, WithoutALightingManagerColoursStay)
{
    ParticleModifierLighting lighting;
    Add(0.0f);
    gGlobalContext.mDatabase = nullptr;
    lighting.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    gGlobalContext.mDatabase = mDatabase;
    EXPECT_EQ(mState.GetColours()[0], Colour(200, 100, 50, 255));
    EXPECT_TRUE(lighting.mCellBoxes.IsEmpty());
}

} // namespace

namespace
{

// A floor through (0, 0, 1) facing up: particles below it collide.
class ParticleCollisionTest : public ParticleModifierTest
{
protected:
    ParticleCollisionTest()
    {
        mFloor.SetTranslation(0.0f, 0.0f, 1.0f);
        mCollision.mWorldNode = &mFloor;
    }

    WorldNode mFloor;
    ParticleModifierCollision mCollision;
};

TEST_F(ParticleCollisionTest, ABounceMirrorsThePointAndScalesTheNormalVelocityChange)
{
    struct Case
    {
        float bounce;
        float velocityZ;
    };
    // The normal part -4 is reversed, removed or kept; the part along the plane stays.
    const Case cases[] = {{1.0f, 4.0f}, {0.5f, 0.0f}, {0.0f, -4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bounce);
        mCollision.mBounce = ParticleSysVar(c.bounce, 0.0f);
        mState.Reset();
        Add(0.5f, Vector3(2.0f, 0.0f, 0.75f), Vector3(3.0f, 0.0f, -4.0f));
        // The normal velocity becomes -4 * (1 - 2 * bounce), so 0.5 stops it and 0 leaves it. The
        // position does not depend on the bounce: 0.25 below the floor at 1 becomes 0.25 above it.
        mCollision.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
        EXPECT_FLOAT_EQ(mState.GetPositions()[0].z, 1.25f);
        EXPECT_FLOAT_EQ(mState.GetVelocities()[0].x, 3.0f);
        EXPECT_FLOAT_EQ(mState.GetVelocities()[0].z, c.velocityZ);
        mState.RemoveDeadParticles(10.0f);
    }
}

TEST_F(ParticleCollisionTest, OnlyParticlesBehindThePlaneCollide)
{
    mCollision.mBounce = ParticleSysVar(1.0f, 0.0f);
    Add(0.5f, Vector3(0, 0, 1.0f), Vector3(0, 0, -1.0f)); // exactly on it
    Add(0.5f, Vector3(0, 0, 3.0f), Vector3(0, 0, -1.0f)); // in front
    // This is the first number after the fixture's own seeding with kSeed. Seeding again and
    // finding the same number after the update proves that no draw was made.
    const uint32_t before = Random();
    SetRandomSeed(kSeed);
    mCollision.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(mState.GetVelocities()[i].z, -1.0f) << i;
    }
    // No bounce was drawn.
    EXPECT_EQ(Random(), before);
    mCollision.mWorldNode = nullptr;
    Add(0.5f, Vector3(0, 0, -5.0f), Vector3(0, 0, -1.0f));
    mCollision.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    EXPECT_EQ(mState.GetPositions()[2].z, -5.0f);
}

TEST_F(ParticleCollisionTest, DyingOnImpactQueuesABurstOnTheImpactParticles)
{
    Counted<ParticleSystemResource> sparks = MakeResource();
    Counted<ParticleEmitter> emitter = MakeEmitter();
    emitter->GetSettings().mFlags = ParticleEmitterSettings::kSingleShot;
    sparks->AddEmitter(emitter.Get());
    Counted<ParticleSystemInstance> impact(
        ParticleSystemInstance::Spawn(sparks.Get(), Matrix4x4::Identity, false, true, false, false));
    ASSERT_NE(impact.Get(), nullptr);
    mCollision.mDieOnImpact = true;
    mCollision.mImpactParticles = impact.Get();
    Add(0.5f, Vector3(1.0f, 2.0f, 0.5f));
    Add(0.5f, Vector3(0.0f, 0.0f, 2.0f));
    // Only the first particle is below the floor, so one burst is queued, at its place and along
    // the floor's normal.
    mCollision.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    EXPECT_TRUE(impact->IsActive());
    ASSERT_NE(impact->GetBurstQueue(), nullptr);
    ASSERT_EQ(impact->GetBurstQueue()->mCount, 1);
    EXPECT_EQ(impact->GetBurstQueue()->mPositions[0].y, 2.0f);
    EXPECT_EQ(impact->GetBurstQueue()->mDirections[0].z, 1.0f);
    // No time passes, so what is removed is the particle the collision killed; the other one is
    // then found at index 0.
    mState.RemoveDeadParticles(0.0f);
    ASSERT_EQ(mState.mCount, 1);
    EXPECT_EQ(mState.GetPositions()[0].z, 2.0f);
    // Without impact particles the particle dies silently.
    mCollision.mImpactParticles = nullptr;
    mState.GetPositions()[0].z = 0.0f;
    mCollision.UpdateParticles(mState, ParticleTimes{0.0f, 0.1f});
    mState.RemoveDeadParticles(0.0f);
    EXPECT_EQ(mState.mCount, 0);
}

TEST_F(ParticleCollisionTest, CodeBouncesNotAtAllAndTheRegistryFully)
{
    Counted<ParticleModifierCollision> byClass = Create<ParticleModifierCollision>();
    // With 0 a hit mirrors the position and leaves the velocity as it was; with 1 it also turns
    // the normal part round.
    EXPECT_EQ(mCollision.mBounce, ParticleSysVar(0.0f, 0.0f));
    EXPECT_EQ(byClass->mBounce, ParticleSysVar(1.0f, 0.0f));
}

} // namespace
