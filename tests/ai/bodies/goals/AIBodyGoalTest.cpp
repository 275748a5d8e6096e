/*
 * Exercises the body goals through a container and a fake body whose weapon and look facets can be
 * taken away. The tests post a goal or set its target, change the body or weapon, and read whether
 * the goal is active, done or on target. Goals are found in the container by class, so one object
 * is reused through a test and keeps its state between posts. Missing facets and weapons are the
 * recurring edge case: they can deactivate a posted goal or make a completion test answer yes.
 */
#include "ai/bodies/goals/AIBodyGoal.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using AIAngles::kPi;

// How the rest of the AI sees the test body: its view point and direction.
class Viewer : public AIObjectInterface
{
public:
    bool IsValid(CoreObject*) const override { return true; }
    Vector3 GetViewPosition(CoreObject*) const override { return mView; }
    Vector3 GetViewDirection(CoreObject*) const override { return Vector3(0.0f, 1.0f, 0.0f); }

    // The same point as the body's GetEyePosition; one test puts a target exactly here.
    Vector3 mView = Vector3(0.0f, 0.0f, 1.5f);
};

// A body at the origin whose weapon and look facets can be switched off; it aims and looks along its fields.
class GoalBody : public AIBodyInterface, public AIBodyWeaponFacet, public AIBodyLookFacet
{
public:
    Vector3 GetPosition() const override { return {}; }
    float GetHeading() const override { return 0.0f; }
    float GetPitch() const override { return 0.0f; }
    // The method is const but the reference takes a non-const interface, hence the cast. The
    // viewer lives inside the body, so the reference is good only while the body exists.
    AIObjectRef GetObjectRef() const override { return AIObjectRef(const_cast<Viewer*>(&mViewer), nullptr); }
    // A null facet is how the body says that it has no weapons, so clearing the flag takes the
    // ability away between two posts without a new body.
    AIBodyWeaponFacet* GetWeaponFacet() override { return mHasWeapons ? this : nullptr; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return mHasWeapons ? this : nullptr; }
    AIBodyLookFacet* GetLookFacet() override { return mHasLook ? this : nullptr; }
    const AIBodyLookFacet* GetLookFacet() const override { return mHasLook ? this : nullptr; }

    AIBodyInterface* GetBody() const override { return const_cast<GoalBody*>(this); }
    // The count, the indexed weapon and the current weapon all follow from mCurrent, so setting
    // that one pointer keeps them consistent: null gives a count of 0, otherwise 1 with the weapon
    // at index 0.
    int32_t GetWeaponCount() const override { return mCurrent != nullptr ? 1 : 0; }
    AIWeaponInterface* GetWeapon(int32_t index) const override { return index == 0 ? mCurrent : nullptr; }
    AIWeaponInterface* GetCurrentWeapon() const override { return mCurrent; }
    float GetMaxAimHeadingSpeed() const override { return 1.0f; }
    float GetMaxAimPitchSpeed() const override { return 1.0f; }
    float GetMinAimSpeed() const override { return 0.0f; }
    void SetAimProfile(AIAimProfile*) override {}
    void UpdateAim(float, Vector3&, const Vector3&) override {}
    void NoteShot() override {}
    void RerollAimError() override {}
    void ResetAim() override {}
    float GetAimHeading() const override { return mAimHeading; }
    // Equal to the absolute heading because the body's own heading is 0; with another heading the
    // two would differ by it.
    float GetAimHeadingOffset() const override { return mAimHeading; }
    float GetAbsoluteAimPitch() const override { return mAimPitch; }
    float GetAimPitch() const override { return mAimPitch; }
    bool IsInAimRange(float, float) const override { return true; }
    void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override
    {
        heading = FloatRange();
        pitch = FloatRange();
    }

    Vector3 GetEyePosition() const override { return Vector3(0.0f, 0.0f, 1.5f); }
    // Look and aim share mAimHeading and mAimPitch, so one assignment points both, and the
    // on-target cases can check both goals with the same numbers.
    Vector3 GetLookDirection() const override { return AIAngles::DirectionOf(mAimHeading, mAimPitch); }
    float GetLookHeading() const override { return mAimHeading; }
    float GetLookPitch() const override { return mAimPitch; }
    void GetLookRanges(FloatRange& heading, FloatRange& pitch) const override { GetAimRanges(heading, pitch); }
    bool IsLineBlocked(const Vector3&, AILineHit*, const Vector3&, int32_t& count) const override
    {
        count = 0;
        return false;
    }

    bool mHasWeapons = true;
    bool mHasLook = true;
    // A plain pointer, not a counted one: whoever sets it has to keep the weapon alive, as the
    // fixture does with mWeapon.
    AIWeaponInterface* mCurrent = nullptr;
    float mAimHeading = 0.0f;
    float mAimPitch = 0.0f;
    Viewer mViewer;
};

class BodyGoals : public testing::Test
{
protected:
    BodyGoals()
    {
        RegisterAI();
        mBody.Reset(new GoalBody);
        for (AIBodyGoal* goal : std::initializer_list<AIBodyGoal*>{
                 new AIBodyGoalAimAt, new AIBodyGoalAttack, new AIBodyGoalLookAt, new AIBodyGoalPosture,
                 new AIBodyGoalWeaponLoad, new AIBodyGoalSelectWeapon, new AIBodyGoalMove, new AIBodyGoalMountObject})
        {
            mContainer.AddGoal(goal);
        }
        // The body starts without a current weapon; tests that need one point mCurrent at mWeapon
        // themselves.
        mContainer.SetBody(mBody.Get());
        mWeapon.Reset(new TestAIWeapon);
    }

    Counted<GoalBody> mBody;
    Counted<TestAIWeapon> mWeapon;
    // Declared last and therefore destroyed first, while the body it was given and the weapon
    // still exist.
    AIBodyGoalContainer mContainer;
};

TEST_F(BodyGoals, GoalsTheBodyCannotServeDeactivateWhenPosted)
{
    struct Case
    {
        const char* title;
        bool weapons;
        bool look;
        bool current;
        const ClassDescriptor* goal;
        bool active;
    };
    const Case cases[] = {
        {"aim without a weapon facet", false, true, true, &AIBodyGoalAimAt::StaticClassDescriptor, false},
        {"aim with one", true, true, false, &AIBodyGoalAimAt::StaticClassDescriptor, true},
        {"attack without a current weapon", true, true, false, &AIBodyGoalAttack::StaticClassDescriptor, false},
        {"attack with one", true, true, true, &AIBodyGoalAttack::StaticClassDescriptor, true},
        {"look without a look facet", true, false, true, &AIBodyGoalLookAt::StaticClassDescriptor, false},
        {"look with one", false, true, false, &AIBodyGoalLookAt::StaticClassDescriptor, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        mBody->mHasWeapons = c.weapons;
        mBody->mHasLook = c.look;
        mBody->mCurrent = c.current ? mWeapon.Get() : nullptr;
        mContainer.SetGoal(0, c.goal);
        // Read before an Update, because the post itself decides whether the goal is active.
        EXPECT_EQ(mContainer.FindGoal(c.goal)->IsActive(), c.active);
        mContainer.Update(AIFrameTime{});
        // The next Update drops an inactive goal from its slot, whereas an active one stays there.
        EXPECT_EQ(mContainer.GetSlot(0) != nullptr, c.active);
        // Clearing the slot and updating once more lets the next case start with a new post
        // instead of a repost.
        mContainer.ClearGoal(0);
        mContainer.Update(AIFrameTime{});
    }
}

TEST_F(BodyGoals, AnAttackRepostKeepsItsShotCountAndEndsAfterOneShot)
{
    mBody->mCurrent = mWeapon.Get();
    mWeapon->mBursts = 4;
    mContainer.SetGoal<AIBodyGoalAttack>(2);
    auto* attack = mContainer.FindGoal<AIBodyGoalAttack>();
    // The first post takes the count from the weapon's mBursts, 4, and the goal is not done while
    // the weapon still says 4.
    EXPECT_EQ(attack->mShotCount, 4);
    EXPECT_FALSE(attack->IsDone());
    mWeapon->mBursts = 5;
    mContainer.SetGoal<AIBodyGoalAttack>(2);
    // The repost arrives with the weapon at 5 but keeps 4, so the shot already fired completes the
    // goal. Taking 5 would make it wait for a further shot.
    EXPECT_EQ(attack->mShotCount, 4);
    EXPECT_TRUE(attack->IsDone());
    mBody->mCurrent = nullptr;
    // With the weapon's number back at 4 the shot comparison alone would say not done, so the
    // answer comes from the missing weapon.
    mWeapon->mBursts = 4;
    EXPECT_TRUE(attack->IsDone());
}

TEST_F(BodyGoals, ATargetAtTheViewPointMovesAlongTheViewDirection)
{
    auto* aim = mContainer.FindGoal<AIBodyGoalAimAt>();
    aim->SetTarget(mBody->mViewer.mView, Vector3(1.0f, 0.0f, 0.0f), 0.5f);
    // A target at the view point has no direction, since its offset is zero. It is pushed 0.01
    // along the view direction (0, 1, 0) and ends at (0, 0.01, 1.5); velocity and radius pass
    // through unchanged.
    EXPECT_EQ(aim->mTargetPosition, mBody->mViewer.mView + Vector3(0.0f, 0.01f, 0.0f));
    EXPECT_EQ(aim->mTargetVelocity, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(aim->mTargetRadius, 0.5f);
    EXPECT_EQ(aim->mTargetTime, 0.0f);
    const Vector3 elsewhere(1.0f, 2.0f, 3.0f);
    aim->SetTarget(elsewhere, Vector3(), 0.0f);
    EXPECT_EQ(aim->mTargetPosition, elsewhere);
}

TEST_F(BodyGoals, OnTargetComparesWrappedAnglesWithinTheRadiusTolerance)
{
    mBody->mCurrent = mWeapon.Get();
    auto* aim = mContainer.FindGoal<AIBodyGoalAimAt>();
    auto* look = mContainer.FindGoal<AIBodyGoalLookAt>();
    struct Case
    {
        const char* title;
        Vector3 target;
        float radius;
        float heading;
        float pitch;
        bool on;
    };
    // The angle a radius of 1 covers at a distance of 10, about 0.0997 rad. With a radius of 0 an
    // exact hit still counts, but 0.001 rad is already off.
    const float tolerance = std::atan2(1.0f, 10.0f);
    const Case cases[] = {
        {"exact with no radius", {0.0f, 10.0f, 0.0f}, 0.0f, 0.0f, 0.0f, true},
        {"a hair off with no radius", {0.0f, 10.0f, 0.0f}, 0.0f, 0.001f, 0.0f, false},
        {"inside the tolerance", {0.0f, 10.0f, 0.0f}, 1.0f, tolerance * 0.99f, 0.0f, true},
        {"outside it", {0.0f, 10.0f, 0.0f}, 1.0f, tolerance * 1.01f, 0.0f, false},
        {"across the wrap", {0.0f, 10.0f, 0.0f}, 1.0f, 2.0f * kPi - tolerance * 0.5f, 0.0f, true},
        {"pitch outside", {0.0f, 10.0f, 0.0f}, 1.0f, 0.0f, -tolerance * 1.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        aim->SetTarget(c.target, Vector3(), c.radius);
        // The wrap case sets the heading to 2 pi - 0.05. Plain subtraction would call that nearly
        // a full turn off; wrapped, it is 0.05, half the tolerance.
        mBody->mAimHeading = c.heading;
        mBody->mAimPitch = c.pitch;
        EXPECT_EQ(aim->IsOnTarget(), c.on);
        // The eye stands 1.5 m up: the same test from there.
        look->SetTarget(c.target + Vector3(0.0f, 0.0f, 1.5f), Vector3(), c.radius);
        EXPECT_EQ(look->IsLookingAt(), c.on);
    }
    mBody->mHasWeapons = false;
    EXPECT_FALSE(aim->IsOnTarget());
    mBody->mHasLook = false;
    EXPECT_FALSE(look->IsLookingAt());
}

TEST_F(BodyGoals, CompletionTestsTreatWhatIsMissingAsDone)
{
    auto* posture = mContainer.FindGoal<AIBodyGoalPosture>();
    EXPECT_TRUE(posture->IsDone()); // "Any" is wanted
    posture->SetPosture(AIPosture::Get(AIPosture::kCrouched));
    EXPECT_TRUE(posture->IsDone()); // no posture facet

    auto* load = mContainer.FindGoal<AIBodyGoalWeaponLoad>();
    EXPECT_TRUE(load->IsDone()); // no current weapon
    mBody->mCurrent = mWeapon.Get();
    EXPECT_TRUE(load->IsDone()); // a full clip
    mWeapon->mClip = 0.5f;
    EXPECT_FALSE(load->IsDone());
    // Half a clip leaves something to load only while there is spare ammunition. Without it no
    // reload could make progress, so the goal counts as done instead of staying open for good.
    mWeapon->mSpare = false;
    EXPECT_TRUE(load->IsDone());

    auto* select = mContainer.FindGoal<AIBodyGoalSelectWeapon>();
    Counted<TestAIWeapon> other(new TestAIWeapon);
    select->SetWeapon(other.Get());
    EXPECT_FALSE(select->IsDone());
    // The weapon in hand may stand in for the wanted one when it is that weapon's mTwin, but not
    // before it is ready: mReady false keeps the goal open.
    other->mTwin = mWeapon.Get();
    mWeapon->mReady = false;
    EXPECT_FALSE(select->IsDone());
    mWeapon->mReady = true;
    EXPECT_TRUE(select->IsDone());
    select->SetWeapon(mWeapon.Get());
    EXPECT_TRUE(select->IsDone());

    auto* move = mContainer.FindGoal<AIBodyGoalMove>();
    EXPECT_TRUE(move->IsDone());                                         // no move facet
    EXPECT_TRUE(mContainer.FindGoal<AIBodyGoalMountObject>()->IsDone()); // no object
}

TEST_F(BodyGoals, SetDirectionAimsFromTheWeaponAndLooksFromTheEye)
{
    mBody->mCurrent = mWeapon.Get();
    mWeapon->mRay.mOrigin = Vector3(1.0f, 0.0f, 1.0f);
    auto* aim = mContainer.FindGoal<AIBodyGoalAimAt>();
    // Heading 0 points along +y and positive headings turn left, so pi/2 is -x: ten units from (1,
    // 0, 1) is (-9, 0, 1). The last argument is an angle, turned into a radius of 10 * tan(pi/4) =
    // 10.
    aim->SetDirection(kPi / 2.0f, 0.0f, 10.0f, kPi / 4.0f);
    EXPECT_NEAR(aim->mTargetPosition.x, -9.0f, 1e-5f);
    EXPECT_NEAR(aim->mTargetPosition.y, 0.0f, 1e-5f);
    EXPECT_NEAR(aim->mTargetPosition.z, 1.0f, 1e-5f);
    EXPECT_NEAR(aim->mTargetRadius, 10.0f, 1e-4f);
    auto* look = mContainer.FindGoal<AIBodyGoalLookAt>();
    // Straight up from the eye: 1.5 + 2 = 3.5. Measured from the weapon's origin at height 1 it
    // would be 3.
    look->SetDirection(0.0f, kPi / 2.0f, 2.0f, 0.0f);
    EXPECT_NEAR(look->mTargetPosition.z, 3.5f, 1e-5f);
    // Without the origin nothing changes.
    mBody->mCurrent = nullptr;
    aim->SetDirection(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(aim->mTargetPosition.x, -9.0f, 1e-5f);
}

} // namespace
