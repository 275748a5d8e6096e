/*
 * Checks how AIAimState shifts an aim point by a miss distance from the band its AIAimProfile
 * sets, and how the profile guards its values. The fixture gives each test a fresh profile, a
 * state pointing at it and a generator at its default seed; Miss applies the state once and
 * measures the shift. The state remembers earlier applications and improvements, so the order of
 * calls and the rising times matter within a test. DrawLog records the generator's draws by site
 * name.
 */
#include "ai/bodies/AIAimProfile.h"

#include "ai/AILibrary.h"
#include "ai/agents/AIRandom.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Every draw's site, in order.
struct DrawLog
{
    // The hook is one static slot holding a pointer to this object, so the destructor must clear
    // it, and two logs cannot be alive at once.
    DrawLog() { AIRandom::SetDrawHook(&Note, this); }
    ~DrawLog() { AIRandom::SetDrawHook(nullptr, nullptr); }
    static void Note(void* context, const char* site, uint32_t)
    {
        static_cast<DrawLog*>(context)->sites.push_back(site);
    }

    std::vector<std::string> sites;
};

class AimProfiles : public testing::Test
{
protected:
    AimProfiles()
    {
        RegisterAI();
        mProfile.Reset(new AIAimProfile);
        mState.Init();
        mState.mProfile = mProfile.Get();
    }
    // The miss distance of one application at the target, from the origin.
    float Miss(float time, const Vector3& target)
    {
        // Apply changes the point in place, so the target is copied first and the shift is the
        // distance between the two.
        Vector3 point = target;
        mState.Apply(time, Vector3(), point, Vector3(), mRandom);
        return (point - target).Length();
    }

    Counted<AIAimProfile> mProfile;
    AIAimState mState;
    AIRandom mRandom;
};

TEST_F(AimProfiles, TheDefaultsMissByNothing)
{
    // At 10 m an angle of 45 degrees would allow a miss of 10, so the zero comes from the default
    // distances and not from the cap.
    mProfile->SetMaximumAngle(45.0f);
    EXPECT_EQ(Miss(0.0f, Vector3(0.0f, 10.0f, 0.0f)), 0.0f);
    // Without a profile nothing happens at all, not even the first reset's draws.
    AIAimState bare;
    bare.Init();
    Vector3 point(0.0f, 10.0f, 0.0f);
    DrawLog log;
    bare.Apply(0.0f, Vector3(), point, Vector3(), mRandom);
    EXPECT_EQ(point, Vector3(0.0f, 10.0f, 0.0f));
    EXPECT_TRUE(log.sites.empty());
}

TEST_F(AimProfiles, TheBandNarrowsWithImprovementsAndIsCappedByTheAngle)
{
    // Equal minimum and maximum make the miss independent of the random draw, so exact distances
    // can be expected.
    mProfile->SetMaximumDistance(4.0f);
    mProfile->SetMinimumDistance(4.0f);
    mProfile->SetBestMaximumDistance(2.0f);
    mProfile->SetBestMinimumDistance(2.0f);
    mProfile->SetImproveCount(4);
    // At 100 m this angle allows a miss of over 5000, which keeps the cap out of the first checks.
    mProfile->SetMaximumAngle(89.0f);
    const Vector3 target(0.0f, 100.0f, 0.0f);
    EXPECT_NEAR(Miss(0.0f, target), 4.0f, 1e-3f);
    mState.Improve();
    mState.Improve();
    // Two of four improvements go half the way from 4 to 2, which is 3.
    EXPECT_NEAR(Miss(0.1f, target), 3.0f, 1e-3f);
    mState.Improve();
    mState.Improve();
    mState.Improve();
    // This makes five improvements against a count of 4; the band stops at its best value instead
    // of going on to 1.5.
    EXPECT_NEAR(Miss(0.2f, target), 2.0f, 1e-3f);

    // 10 m away at 15 degrees the miss stops at 10 tan(15).
    mProfile->SetMaximumAngle(15.0f);
    // The improvements are already used up, so the band asks for 5 and only the angle can make the
    // miss smaller.
    mProfile->SetBestMaximumDistance(5.0f);
    mProfile->SetBestMinimumDistance(5.0f);
    EXPECT_NEAR(Miss(0.3f, Vector3(0.0f, 10.0f, 0.0f)), 2.679f, 1e-3f);

    // An improve count of 0 takes the best band at once.
    mProfile->SetImproveCount(0);
    // After the reset a miss of 4 would be the starting band; 5 is the best one.
    mState.Reset(mRandom);
    mProfile->SetMaximumAngle(89.0f);
    EXPECT_NEAR(Miss(0.4f, target), 5.0f, 1e-3f);
}

TEST_F(AimProfiles, ALongPauseLosesTheImprovementOnlyWhenTheTargetMoved)
{
    mProfile->SetMaximumDistance(4.0f);
    mProfile->SetMinimumDistance(4.0f);
    // With a count of 2 and a best band left at 0, one improvement halves the miss from 4 to 2,
    // and losing it brings back 4.
    mProfile->SetImproveCount(2);
    mProfile->SetMaximumAngle(89.0f);
    struct Case
    {
        const char* title;
        float pause;
        float moved;
        float miss;
    };
    // Both limits keep their defaults, 6 s and 1 m, and each of the first two rows passes only one
    // of them.
    const Case cases[] = {
        {"7 s with 0.5 m of motion keeps it", 7.0f, 0.5f, 2.0f},
        {"5 s with 3 m of motion keeps it", 5.0f, 3.0f, 2.0f},
        {"7 s with 3 m of motion loses it", 7.0f, 3.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Each case needs a fresh state, or the improvement and last aim point of the case before
        // would carry over.
        mState.Init();
        mState.mProfile = mProfile.Get();
        const Vector3 target(0.0f, 100.0f, 0.0f);
        (void)Miss(1.0f, target);
        mState.Improve();
        // The last aim point is the perturbed one; the move is measured from there.
        const Vector3 moved = mState.mLastAimPoint + Vector3(c.moved, 0.0f, 0.0f);
        Vector3 point = moved;
        mState.Apply(1.0f + c.pause, Vector3(), point, Vector3(), mRandom);
        // The moved point is a little off the line of the first; the band is what counts.
        EXPECT_NEAR((point - moved).Length(), c.miss, 1e-2f);
    }
}

TEST_F(AimProfiles, StraightUpGivesNoOffsetAndResetsDrawTwice)
{
    mProfile->SetMaximumDistance(4.0f);
    mProfile->SetMinimumDistance(1.0f);
    mProfile->SetMaximumAngle(89.0f);
    DrawLog log;
    // The band starts at 1, so a miss of 0 can only come from the vertical direction.
    EXPECT_NEAR(Miss(0.0f, Vector3(0.0f, 0.0f, 50.0f)), 0.0f, 1e-6f);
    const std::vector<std::string> draws = {"AIAimState::Reroll distance", "AIAimState::Reroll direction"};
    EXPECT_EQ(log.sites, draws);
    // Seed 0: the first draw is 0.0, the second the upper bits of 0x3C6EF35F.
    EXPECT_EQ(mState.mRandomA, 0.0f);
    // Dropping 9 bits leaves 23, and dividing by 2^23 gives a value from 0 up to but not including
    // 1, here about 0.236.
    EXPECT_NEAR(mState.mRandomB, static_cast<float>(0x3C6EF35Fu >> 9) / 8388608.0f, 1e-6f);
}

TEST_F(AimProfiles, BadValuesAreRefusedAndTheOldOnesKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SystemReportCapture reports;
    // A good value differing from the default comes first, so the refusals below must keep the
    // last value and not restore the default.
    mProfile->SetMaximumDistance(3.0f);
    mProfile->SetMaximumDistance(nan);
    mProfile->SetMaximumDistance(-1.0f);
    EXPECT_EQ(mProfile->GetMaximumDistance(), 3.0f);
    mProfile->SetBestMinimumDistance(-0.5f);
    EXPECT_EQ(mProfile->GetBestMinimumDistance(), 0.0f);
    mProfile->SetMaximumAngle(std::numeric_limits<float>::infinity());
    EXPECT_EQ(mProfile->GetMaximumAngle(), 15.0f);
    mProfile->SetImproveCount(-3);
    EXPECT_EQ(mProfile->GetImproveCount(), 1);
    mProfile->SetLoseAimTime(nan);
    EXPECT_EQ(mProfile->GetLoseAimTime(), 6.0f);
    mProfile->SetLoseAimDistance(-2.0f);
    EXPECT_EQ(mProfile->GetLoseAimDistance(), 1.0f);
    EXPECT_TRUE(SystemReportCapture::Contains("\"Maximum Distance\""));
    EXPECT_TRUE(SystemReportCapture::Contains("\"Improve Count\" -3 refused"));
}

TEST_F(AimProfiles, TheAttributesCheckWhatTheyAreGiven)
{
    SystemReportCapture reports;
    struct Case
    {
        const char* attribute;
        float value;
        float kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows share one profile and depend on their order: the second expects the 2.5 set by the
    // first, and the fifth the 20 set by the fourth.
    const Case cases[] = {
        {"General.Maximum Distance", 2.5f, 2.5f},      {"General.Maximum Distance", -1.0f, 2.5f},
        {"General.Minimum Distance", nan, 0.0f},       {"General.Maximum Angle", 20.0f, 20.0f},
        {"General.Maximum Angle", nan, 20.0f},         {"General.Lose Aim Distance", -3.0f, 1.0f},
        {"General.Best Maximum Distance", 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.attribute << " " << c.value);
        // Setting returns true even for a refused value; only reading it back shows the refusal.
        EXPECT_TRUE(mProfile->SetAttributeValue(c.attribute, &c.value, kTypeCodeFloat));
        // No row expects -99, so a read that wrote nothing would show up.
        float value = -99.0f;
        EXPECT_TRUE(mProfile->GetAttributeValue(c.attribute, &value, kTypeCodeFloat));
        EXPECT_EQ(value, c.kept);
    }
    const int32_t negative = -4;
    EXPECT_TRUE(mProfile->SetAttributeValue("General.Improve Count", &negative, kTypeCodeInt));
    EXPECT_EQ(mProfile->GetImproveCount(), 1);
}

TEST_F(AimProfiles, TheResourceIsRegisteredWithItsAttributes)
{
    // Compares addresses, so the registry must hold this very descriptor and not just one of the
    // same name.
    ASSERT_EQ(ClassRegistry::FindClass("AIAimProfile"), &AIAimProfile::StaticClassDescriptor);
    for (const char* name : {"General.Maximum Distance", "General.Minimum Distance", "General.Best Maximum Distance",
                             "General.Best Minimum Distance", "General.Maximum Angle", "General.Improve Count",
                             "General.Lose Aim Time", "General.Lose Aim Distance", "General.Name is identifier"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(AIAimProfile::StaticClassDescriptor.FindAttribute(name), nullptr);
    }
}

} // namespace
