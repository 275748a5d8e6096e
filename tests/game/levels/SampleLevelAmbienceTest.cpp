// The sample level's ambience: the stream its zones play is heard from the level's start, and whether it plays or not
// changes nothing of the game: the pad script's route, the shots and the grenade go the same way either way.

#include "tests/game/levels/SampleLevelFixture.h"

#include "base/math/Random.h"
#include "effects/game/AmbientSoundZone.h"
#include "host/pad/HostPadScript.h"
#include "sound/InterleavedSoundStream.h"
#include "weapons/objects/DestructibleObject.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// What gameplay made of the route up to a frame: where the player stood at every frame, how the level's shootable
// things ended, and where the gameplay generator's sequence had got to.
struct RouteOutcome
{
    std::vector<Vector3> mPositions;
    float mCrateHealth = 0.0f;
    std::vector<float> mGuardHealth;
    uint32_t mNextRandom = 0;
    std::string mTrace;
};

class SampleLevelAmbienceRun : public SampleLevelFixture
{
public:
    void TestBody() override {}

    // The route of the level's pad script to its last frame, the ambience silenced before the first frame when asked:
    // the zones then hold no stream, so nothing starts it.
    RouteOutcome Play(bool ambience, int last)
    {
        RouteOutcome outcome;
        StartLevel();
        if (HasFatalFailure() || mPlayer == nullptr)
        {
            ADD_FAILURE() << "the level did not start";
            return outcome;
        }
        AmbientSoundZoneManager* zones = Zones();
        if (zones == nullptr || zones->GetStream() == nullptr)
        {
            ADD_FAILURE() << "the level's ambience";
            return outcome;
        }
        InterleavedSoundStream* stream = zones->GetStream();
        if (!ambience)
        {
            zones->Initialize(nullptr);
        }
        HostPadScript script;
        std::vector<std::string> faults;
        if (!script.Load(std::string(DROVMARK_TEST_DATA) + "/../../data/level/Sample.pad", faults))
        {
            ADD_FAILURE() << (faults.empty() ? std::string("the pad script") : faults[0]);
            return outcome;
        }
        for (int frame = 0; frame <= last; ++frame)
        {
            if (!Run(Reading(script.GetInput(frame)), 1))
            {
                ADD_FAILURE() << "the level ended at frame " << frame;
                break;
            }
            outcome.mPositions.push_back(mPlayer->GetPosition());
        }
        // The stream was started (or never) as asked: the run with it heard the hum.
        EXPECT_EQ(stream->mVoice.mState != HwSoundInstance::Running, ambience) << "the ambience's voice";
        if (auto* crate = Find<DestructibleObjectInstance>("SupplyCrate"))
        {
            outcome.mCrateHealth = crate->GetHealth();
        }
        for (const char* name : {"Guard1", "Guard2", "Guard3"})
        {
            auto* guard = Find<ThirdPersonHumanoidActor>(name);
            outcome.mGuardHealth.push_back(guard != nullptr ? guard->GetHealth() : -1.0f);
        }
        outcome.mNextRandom = RandomStep();
        outcome.mTrace = ResultText();
        return outcome;
    }

    AmbientSoundZoneManager* Zones()
    {
        return static_cast<AmbientSoundZoneManager*>(
            mApplication->GetWorldDatabase()->FindManagerOfClass(&AmbientSoundZoneManager::StaticClassDescriptor));
    }
};

RouteOutcome PlayRoute(bool ambience, int last)
{
    SampleLevelAmbienceRun run;
    return run.Play(ambience, last);
}

class SampleLevelAmbience : public SampleLevelFixture
{
};

// The ambience starts with the level: its first frames bring the stream's voice up, the first room's channel at its
// zone's volume (0.8: the spawn lies more than the zone's fade distance inside its walls), the yard's silent.
TEST_F(SampleLevelAmbience, TheFirstRoomsHumIsPlayingFromTheLevelsFirstFrames)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    auto* zones = static_cast<AmbientSoundZoneManager*>(
        mApplication->GetWorldDatabase()->FindManagerOfClass(&AmbientSoundZoneManager::StaticClassDescriptor));
    ASSERT_NE(zones, nullptr);
    InterleavedSoundStream* stream = zones->GetStream();
    ASSERT_NE(stream, nullptr);
    // The stream's header came with the lump: it has a length and the rate of its file.
    EXPECT_GT(stream->mHwSound.mLengthSamples, 0u);
    EXPECT_EQ(stream->mHwSound.mSampleRate, 22050u);
    ASSERT_TRUE(Run(Idle(), 5));
    EXPECT_NE(stream->mVoice.mState, HwSoundInstance::Running) << "the voice asked to start";
    ASSERT_EQ(zones->GetLevels().GetCount(), 2);
    EXPECT_FLOAT_EQ(zones->GetLevels()[0], 0.8f) << "Room";
    EXPECT_EQ(zones->GetLevels()[1], 0.0f) << "Hall";
    // The level's other sound objects name no sample: they load without data and without a damaged block.
    for (const std::string& report : SystemReportCapture::Reports())
    {
        EXPECT_EQ(report.find("sound block"), std::string::npos) << report;
    }
}

// A sound heard or not never changes the game: the route past the shots at the first guard and the grenade's blast at
// the crate (frame 479) goes frame for frame the same with the ambience as without it, and the gameplay generator
// stands at the same place after it.
TEST(SampleLevelAmbienceRoute, TheRouteGoesTheSameWhetherTheAmbiencePlaysOrNot)
{
    constexpr int kLast = 479;
    const RouteOutcome heard = PlayRoute(true, kLast);
    ASSERT_FALSE(testing::Test::HasFailure());
    const RouteOutcome silent = PlayRoute(false, kLast);
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_EQ(heard.mPositions.size(), silent.mPositions.size());
    for (size_t i = 0; i < heard.mPositions.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        ASSERT_EQ(heard.mPositions[i].x, silent.mPositions[i].x);
        ASSERT_EQ(heard.mPositions[i].y, silent.mPositions[i].y);
        ASSERT_EQ(heard.mPositions[i].z, silent.mPositions[i].z);
    }
    EXPECT_EQ(heard.mCrateHealth, silent.mCrateHealth);
    EXPECT_EQ(heard.mGuardHealth, silent.mGuardHealth);
    EXPECT_EQ(heard.mNextRandom, silent.mNextRandom);
    EXPECT_EQ(heard.mTrace, silent.mTrace);
}

} // namespace
