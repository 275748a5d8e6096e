#include "ai/bodies/skills/AISkillUseGun.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"
#include "tests/ai/bodies/skills/AISkillTestBody.h"

#include <gtest/gtest.h>

#include <cmath>

// The gun skill is abstract: the game's gun skills apply the trigger and the aim to the body. The test-local subclass
// below runs FireControl each update and keeps what it answered; it is made directly, never by name, and registered
// nowhere.

namespace
{

using AIAngles::kPi;

using GunBody = SkillTestBody;

// Fires through FireControl and stops itself once the shot is done, as the game's gun skills do.
class TestGunSkill : public AISkillUseGun
{
public:
    uint32_t GetBodyParts() const override { return AIBodyParts::kWeaponArmsAndHead; }
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override
    {
        mActive = FireControl(container, frameTime, mBody->GetWeaponFacet(), mDone, mTrigger, mYaw, mPitch);
        if (mDone)
        {
            Reset();
        }
    }

    bool mActive = false;
    bool mDone = false;
    bool mTrigger = false;
    float mYaw = 0.0f;
    float mPitch = 0.0f;
};

class GunSkill : public testing::Test
{
protected:
    GunSkill()
    {
        RegisterAI();
        mBody.Reset(new GunBody());
        mWeapon.Reset(new TestAIWeapon());
        mBody->mCurrent = mWeapon.Get();
        mGoal = new AIBodyGoalAttack();
        mContainer.AddGoal(mGoal);
        mSkill.Reset(new TestGunSkill());
        mContainer.AddSkill(mSkill.Get());
        mContainer.SetBody(mBody.Get());
        // A target 10 m ahead along +y, level with the muzzle at the origin.
        Aim(Vector3(0.0f, 10.0f, 0.0f), 0.5f);
    }

    void Aim(const Vector3& target, float radius)
    {
        mGoal->mTargetPosition = target;
        mGoal->mTargetVelocity = Vector3();
        mGoal->mTargetRadius = radius;
        mGoal->mTargetTime = 0.0f;
    }

    void Step()
    {
        mContainer.Update(mTime);
        mTime.mTime += mTime.mStep;
    }

    Counted<GunBody> mBody;
    Counted<TestAIWeapon> mWeapon;
    Counted<TestGunSkill> mSkill;
    AIBodyGoalAttack* mGoal = nullptr;
    AIBodyGoalContainer mContainer;
    AIFrameTime mTime;
};

} // namespace

// The trigger is pulled only with both errors within the goal's angle tolerance and the weapon ready; a radius of 0
// asks for an exact aim.
TEST_F(GunSkill, FireControlPullsTheTriggerOnlyOnTargetWithTheWeaponReady)
{
    // A radius of 0.5 at 10 m is seen under atan(0.05), about 0.04996 rad.
    const float tolerance = std::atan2(0.5f, 10.0f);
    struct Case
    {
        const char* title;
        float radius;
        float yawError;
        float pitchError;
        bool ready;
        bool trigger;
        int32_t phase;
    };
    const Case cases[] = {
        {"on target", 0.5f, 0.0f, 0.0f, true, true, AIFireState::kTriggerHeld},
        {"both errors at the tolerance", 0.5f, tolerance * 0.999f, -tolerance * 0.999f, true, true,
         AIFireState::kTriggerHeld},
        {"yaw off", 0.5f, tolerance * 1.01f, 0.0f, true, false, AIFireState::kAiming},
        {"pitch off", 0.5f, 0.0f, -tolerance * 1.01f, true, false, AIFireState::kAiming},
        {"weapon busy", 0.5f, 0.0f, 0.0f, false, false, AIFireState::kAiming},
        {"radius 0, exact", 0.0f, 0.0f, 0.0f, true, true, AIFireState::kTriggerHeld},
        {"radius 0, a hair off", 0.0f, 1e-4f, 0.0f, true, false, AIFireState::kAiming},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        Aim(Vector3(0.0f, 10.0f, 0.0f), c.radius);
        mBody->mAimOffset = -c.yawError;
        mBody->mAimPitch = -c.pitchError;
        mWeapon->mReady = c.ready;
        mSkill->ResetFire(mBody.Get());
        bool done = true;
        bool trigger = !c.trigger;
        float yaw = -1.0f;
        float pitch = -1.0f;
        EXPECT_TRUE(mSkill->FireControl(mContainer, mTime, mBody.Get(), done, trigger, yaw, pitch));
        EXPECT_EQ(trigger, c.trigger);
        EXPECT_FALSE(done);
        EXPECT_EQ(mSkill->GetFireState().mPhase, c.phase);
        EXPECT_NEAR(yaw, 0.0f, 1e-6f);
        EXPECT_NEAR(pitch, 0.0f, 1e-6f);
    }
}

// Aim, pull, release once the weapon is busy, done once the burst is counted; the skill cannot be stopped while the
// trigger is held or just released, so a shot once begun completes even when the goal goes.
TEST_F(GunSkill, AShotOnceBegunCompletesAndOnlyThenTheSkillStops)
{
    mWeapon->mBursts = 4;
    mContainer.SetGoal<AIBodyGoalAttack>(3);
    Step();
    ASSERT_TRUE(mSkill->IsBusy());
    EXPECT_TRUE(mSkill->mTrigger);
    EXPECT_EQ(mSkill->GetFireState().mShotCount, 4);
    EXPECT_FALSE(mSkill->CanStop(mContainer));

    // The weapon fires: the trigger is let go. The action clears the goal meanwhile.
    mWeapon->mReady = false;
    mContainer.ClearGoal(3);
    Step();
    EXPECT_TRUE(mSkill->IsBusy());
    EXPECT_FALSE(mSkill->mTrigger);
    EXPECT_EQ(mSkill->GetFireState().mPhase, AIFireState::kTriggerReleased);
    EXPECT_FALSE(mSkill->CanStop(mContainer));

    Step();
    EXPECT_TRUE(mSkill->IsBusy());
    EXPECT_FALSE(mSkill->mDone);

    // The burst is counted: done, and the skill lets go.
    mWeapon->mBursts = 5;
    mWeapon->mReady = true;
    Step();
    EXPECT_TRUE(mSkill->mDone);
    EXPECT_FALSE(mSkill->IsBusy());
    EXPECT_EQ(mSkill->GetFireState().mPhase, AIFireState::kDone);
    EXPECT_TRUE(mSkill->CanStop(mContainer));
    EXPECT_FALSE(mSkill->FireControl(mContainer, mTime, mBody.Get(), mSkill->mDone, mSkill->mTrigger, mSkill->mYaw,
                                     mSkill->mPitch));
}

TEST_F(GunSkill, ItRunsOnlyWithRoundsAndATargetItCanAimAt)
{
    struct Case
    {
        const char* title;
        bool weapons;
        bool current;
        float clip;
        Vector3 target;
        float headingLimit;
        bool canRun;
    };
    const Case cases[] = {
        {"ready", true, true, 0.5f, Vector3(0.0f, 10.0f, 0.0f), kPi, true},
        {"no weapon facet", false, true, 0.5f, Vector3(0.0f, 10.0f, 0.0f), kPi, false},
        {"no current weapon", true, false, 0.5f, Vector3(0.0f, 10.0f, 0.0f), kPi, false},
        {"an empty clip", true, true, 0.0f, Vector3(0.0f, 10.0f, 0.0f), kPi, false},
        {"a clip all but empty", true, true, 1e-30f, Vector3(0.0f, 10.0f, 0.0f), kPi, false},
        {"one round of a hundred", true, true, 0.01f, Vector3(0.0f, 10.0f, 0.0f), kPi, true},
        // At the muzzle there is no direction to aim along.
        {"no aim solution", true, true, 0.5f, Vector3(), kPi, false},
        {"behind, out of the aim range", true, true, 0.5f, Vector3(0.0f, -10.0f, 0.0f), kPi / 2.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        mBody->mHasWeapons = c.weapons;
        mBody->mCurrent = c.current ? mWeapon.Get() : nullptr;
        mBody->mHeadingLimit = c.headingLimit;
        mWeapon->mClip = c.clip;
        Aim(c.target, 0.5f);
        EXPECT_EQ(mSkill->CanRun(mContainer), c.canRun);
    }
}

TEST_F(GunSkill, ATargetItCannotAimAtEndsTheShotAndScoresAreTwentyAboveTheBase)
{
    Aim(Vector3(), 0.5f);
    bool done = false;
    bool trigger = true;
    float yaw = 0.0f;
    float pitch = 0.0f;
    EXPECT_FALSE(mSkill->FireControl(mContainer, mTime, mBody.Get(), done, trigger, yaw, pitch));
    EXPECT_TRUE(done);

    // Without a weapon nothing is done, nor is the shot over.
    mBody->mCurrent = nullptr;
    EXPECT_FALSE(mSkill->FireControl(mContainer, mTime, mBody.Get(), done, trigger, yaw, pitch));
    EXPECT_FALSE(done);
    EXPECT_TRUE(mSkill->HasFired(mBody.Get()));
    EXPECT_TRUE(mSkill->HasFired(nullptr));

    Counted<AIBodyGoalAimAt> aim(new AIBodyGoalAimAt());
    EXPECT_EQ(mSkill->Score(mGoal, mContainer), AISkillBase::kScoreInContext + 20);
    EXPECT_EQ(mSkill->Score(aim.Get(), mContainer), 0);
}

// The target is led by its velocity from the time it was set to the end of this frame.
TEST_F(GunSkill, ThePredictedTargetLeadsByTheVelocityToTheEndOfTheFrame)
{
    mGoal->mTargetPosition = Vector3(1.0f, 10.0f, 0.0f);
    mGoal->mTargetVelocity = Vector3(2.0f, 0.0f, -1.0f);
    mGoal->mTargetTime = 3.0f;
    const AIFrameTime frame{3.5f, 0.1f};
    mSkill->PredictTarget(*mGoal, frame);
    const AIFireState& fire = mSkill->GetFireState();
    EXPECT_NEAR(fire.mAimPoint.x, 1.0f + 2.0f * 0.6f, 1e-5f);
    EXPECT_NEAR(fire.mAimPoint.y, 10.0f, 1e-5f);
    EXPECT_NEAR(fire.mAimPoint.z, -0.6f, 1e-5f);
    EXPECT_EQ(fire.mTargetVelocity.x, 2.0f);
}
