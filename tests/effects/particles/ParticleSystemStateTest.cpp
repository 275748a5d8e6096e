/*
 * Drives a particle state directly, with no emitter or manager, and checks that its parallel
 * channels stay in step. Tests fill the state with chosen lifespans, run one removal step and look
 * for the survivors by the index marked in their data. Others check which channels a reset makes
 * and how the settings' maximum becomes the capacity; they call Reset after each change to that
 * maximum.
 */
#include "effects/particles/ParticleSystemState.h"

#include "effects/particles/ParticleSettings.h"

#include <gtest/gtest.h>

namespace
{

// A state with every channel that has an element kind, holding one particle per lifespan given, each particle's
// channels marked with its index so that moves can be followed.
class ParticleStateTest : public ::testing::Test
{
protected:
    // Returns void because ASSERT_EQ needs it; a failed assert leaves only this helper, and the
    // calling test runs on.
    void Fill(std::initializer_list<float> lifespans)
    {
        // The maximum and the mask are set before Reset, which makes the channels and takes the
        // capacity from them.
        mSettings.mMaxParticles = 64;
        mState.mChannelMask = 0xFFFF;
        mState.Reset();
        int index = 0;
        for (float lifespan : lifespans)
        {
            const int i = mState.AddParticle();
            ASSERT_EQ(i, index);
            // The index goes into the third value, read back as mRandom, since removal depends on
            // the lifespan and the age.
            mState.GetLife()[i] = ParticleLife{lifespan, 0.0f, float(i)};
            mState.GetPositions()[i] = Vector3(float(i), 0.0f, 0.0f);
            mState.GetVelocities()[i] = Vector3(0.0f, float(i), 0.0f);
            mState.GetAngles()[i] = float(i);
            mState.GetSizes()[i] = float(i);
            mState.GetColours()[i] = Colour(uint8_t(i), 0, 0, 255);
            ++index;
        }
    }

    ParticleSettings mSettings;
    // Declared after mSettings, whose address it holds, so the settings are built first and
    // destroyed last.
    ParticleSystemState mState{&mSettings};
};

TEST_F(ParticleStateTest, ResetMakesOnlyTheChannelsWithAnElementKind)
{
    Fill({});
    for (int index = 0; index < ParticleChannel::kSlots; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(mState.HasChannel(index), ParticleChannel::HasElementKind(index));
    }
}

TEST_F(ParticleStateTest, DeadParticlesLeaveTheOthersInOrderInEveryChannel)
{
    // Lifespans of 0.5 die in a step of 1; those of 10 live on.
    Fill({0.5f, 0.5f, 10.0f, 10.0f, 10.0f});
    // Age is a fraction of the lifespan: 1 / 0.5 = 2 is past the end, 1 / 10 = 0.1 is not.
    mState.RemoveDeadParticles(1.0f);
    ASSERT_EQ(mState.mCount, 3);
    for (int index = 0; index < ParticleChannel::kSlots; ++index)
    {
        if (mState.HasChannel(index))
        {
            EXPECT_EQ(mState.GetChannel(index)->Count(), 3) << "channel " << index;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // Particles 0 and 1 died, so slot 0 now holds what was particle 2.
        const float from = float(i + 2);
        EXPECT_EQ(mState.GetLife()[i].mRandom, from);
        EXPECT_EQ(mState.GetPositions()[i].x, from);
        EXPECT_EQ(mState.GetVelocities()[i].y, from);
        EXPECT_EQ(mState.GetAngles()[i], from);
        EXPECT_EQ(mState.GetSizes()[i], from);
        EXPECT_EQ(mState.GetColours()[i].GetRed(), i + 2);
    }
}

TEST_F(ParticleStateTest, AnAgeThatReachesExactlyOneDiesInThatStep)
{
    Fill({2.0f, 4.0f});
    // 2 / 2 gives 1 and 2 / 4 gives 0.5, both exact in binary, so the floats can be compared for
    // equality.
    mState.RemoveDeadParticles(2.0f);
    ASSERT_EQ(mState.mCount, 1);
    EXPECT_EQ(mState.GetLife()[0].mLifespan, 4.0f);
    EXPECT_EQ(mState.GetLife()[0].mAge, 0.5f);
}

TEST_F(ParticleStateTest, RunsBetweenDeadParticlesMoveAsRuns)
{
    // Survivors form the runs 0, 2 to 3 and 6, and the last particle is dead, so the final run
    // ends before the array does.
    Fill({10, 0.5f, 10, 10, 0.5f, 0.5f, 10, 0.5f});
    mState.RemoveDeadParticles(1.0f);
    ASSERT_EQ(mState.mCount, 4);
    const float expected[] = {0, 2, 3, 6};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mState.GetPositions()[i].x, expected[i]);
        EXPECT_EQ(mState.GetColours()[i].GetRed(), uint8_t(expected[i]));
    }
}

TEST_F(ParticleStateTest, AllDeadEmptiesEveryChannelAndFreesItsBuffer)
{
    Fill({0.5f, 0.5f, 0.5f});
    mState.RemoveDeadParticles(1.0f);
    EXPECT_EQ(mState.mCount, 0);
    for (int index = 0; index < ParticleChannel::kSlots; ++index)
    {
        if (ParticleChannel* channel = mState.GetChannel(index))
        {
            // Starting values that differ from the expected ones, so the checks pass only if
            // GetData writes both outputs.
            void* data = reinterpret_cast<void*>(1);
            int stride = 0;
            channel->GetData(data, stride);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(stride, -1);
            EXPECT_EQ(channel->MemoryUsage(), 12) << "channel " << index;
        }
    }
}

TEST_F(ParticleStateTest, TheCapacityStopsNewParticles)
{
    mSettings.mMaxParticles = 2;
    mState.Reset();
    EXPECT_EQ(mState.AddParticle(), 0);
    EXPECT_EQ(mState.AddParticle(), 1);
    EXPECT_EQ(mState.AddParticle(), -1);
    EXPECT_EQ(mState.mCount, 2);
    EXPECT_EQ(mState.GetChannel(ParticleChannel::kLife)->Count(), 2);
}

// Settings not yet checked (an instance activated before its resource's MsgInit) still give a capacity in range.
TEST_F(ParticleStateTest, TheCapacityStaysWithinItsLimitWhateverTheSettingsAsk)
{
    // Each pair is the maximum asked for and the capacity expected.
    const int32_t cases[][2] = {{-5, 0}, {0, 0}, {100, 100}, {0x7FFFFFFF, ParticleSystemState::kMaxCapacity}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        mSettings.mMaxParticles = c[0];
        mState.Reset();
        EXPECT_EQ(mState.mCapacity, c[1]);
    }
    // The loop ended on the huge maximum; a capacity of 0 must refuse even the first particle.
    mSettings.mMaxParticles = -5;
    mState.Reset();
    EXPECT_EQ(mState.AddParticle(), -1);
}

} // namespace
