#include "ai/bodies/skills/AISkillUseGunZor.h"

#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillPostureChangeZor.h"
#include "ai/bodies/skills/AISkillSwitchWeaponZor.h"
#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"
#include "core/object/ClassRegistry.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "tests/ai/AIHarness.h"
#include "tests/ai/bodies/skills/AISkillTestBody.h"
#include "tests/ai/bodies/weapons/AIWeaponTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using AIAngles::kPi;
using AIAngles::kTwoPi;

// Rates for a body facing heading 0 with aim speeds of 2 (heading) and 1 (pitch) rad/s, a minimum aim speed of 0.2
// and a turn speed of 4, stepped at 1/30 s: the minimum rate is 0.1 of the aim speed (0.05 of the turn speed).
TEST(GunAimRates, RatesReachTheTargetWithoutOvershootWithinTheRanges)
{
    struct Case
    {
        const char* title;
        FloatRange headingRange;
        FloatRange pitchRange;
        float aimOffset;
        float aimPitch;
        float heading;
        float pitch;
        bool bodyAimed;
        float headingRate;
        float pitchRate;
    };
    const FloatRange none;
    const Case cases[] = {
        {"no error gives no rate, not the minimum", none, none, 0.3f, 0.1f, 0.3f, 0.1f, false, 0.0f, 0.0f},
        {"a small error runs at the minimum", none, none, 0.0f, 0.0f, 0.01f, -0.01f, false, 0.1f, -0.1f},
        {"a tiny error is not overshot", none, none, 0.0f, 0.0f, 0.001f, 0.0f, false, 0.015f, 0.0f},
        {"45 degrees asks for full speed", none, none, 0.0f, 0.0f, kPi / 4.0f, -kPi / 8.0f, false, 1.0f, -0.5f},
        {"beyond 45 degrees stays at full speed", none, none, 0.0f, 0.0f, kTwoPi - kPi / 2.0f, 0.0f, false, -1.0f,
         0.0f},
        // A range of equal ends neither clamps nor sends the aim the long way round.
        {"a zero-width range", FloatRange(0.3f, 0.3f), FloatRange(0.2f, 0.2f), 0.0f, 0.0f, 0.5f, 0.4f, false,
         0.5f / 0.7853982f, 0.4f / 0.7853982f},
        {"a wanted heading past the bound is clamped to it", FloatRange(-0.5f, 0.5f), none, 0.0f, 0.0f, 1.0f, 0.0f,
         false, 0.5f / 0.7853982f, 0.0f},
        {"the pitch clamped into its range", none, FloatRange(-0.2f, 0.2f), 0.0f, 0.0f, 0.0f, 0.5f, false, 0.0f,
         0.2f / 0.7853982f},
        // From 1.9 to -1.9 the short way crosses the back, outside [-2, 2]: the aim turns the long way, negative.
        {"the forbidden sector is turned round the long way", FloatRange(-2.0f, 2.0f), none, 1.9f, 0.0f, kTwoPi - 1.9f,
         0.0f, false, -1.0f, 0.0f},
        {"the whole circle is no limit", FloatRange(-kPi, kPi), none, 1.9f, 0.0f, kTwoPi - 1.9f, 0.0f, false, 1.0f,
         0.0f},
        // A weapon aimed by turning measures from the body's front and turns at the body's speed.
        {"aimed by turning: no error from the body's front", none, none, 0.4f, 0.0f, 0.0f, 0.0f, true, 0.0f, 0.0f},
        {"aimed by turning: the turn speed's minimum", none, none, 0.4f, 0.0f, 0.01f, 0.0f, true, 0.05f, 0.0f},
        {"aimed by the arms: the aim's own error", none, none, 0.4f, 0.0f, 0.0f, 0.0f, false, -0.4f / 0.7853982f, 0.0f},
    };
    const AIFrameTime frame{5.0f, 1.0f / 30.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        SkillTestBody body;
        body.mHeadingRange = c.headingRange;
        body.mPitchRange = c.pitchRange;
        body.mAimOffset = c.aimOffset;
        body.mAimPitch = c.aimPitch;
        body.mMaxHeadingSpeed = 2.0f;
        body.mMaxPitchSpeed = 1.0f;
        body.mMinSpeed = 0.2f;
        body.mMaxTurnSpeed = 4.0f;
        float headingRate = -9.0f;
        float pitchRate = -9.0f;
        AISkillUseGunZor::ComputeAimRates(frame, body, c.heading, c.pitch, c.bodyAimed, headingRate, pitchRate);
        EXPECT_NEAR(headingRate, c.headingRate, 1e-4f);
        EXPECT_NEAR(pitchRate, c.pitchRate, 1e-4f);
    }
}

// Speeds or a step of 0 leave finite rates: none without an error, and with one the rate its error asks for.
TEST(GunAimRates, ZeroSpeedsGiveFiniteRates)
{
    SkillTestBody body;
    body.mMaxHeadingSpeed = 0.0f;
    body.mMaxPitchSpeed = 0.0f;
    body.mMinSpeed = 0.2f;
    float headingRate = 0.0f;
    float pitchRate = 0.0f;
    AISkillUseGunZor::ComputeAimRates(AIFrameTime{}, body, 0.5f, 0.0f, false, headingRate, pitchRate);
    EXPECT_NEAR(headingRate, 0.5f / 0.7853982f, 1e-5f);
    EXPECT_EQ(pitchRate, 0.0f);
    body.mMaxHeadingSpeed = 2.0f;
    body.mMaxPitchSpeed = 1.0f;
    AISkillUseGunZor::ComputeAimRates(AIFrameTime{0.0f, 0.0f}, body, 0.5f, 0.3f, false, headingRate, pitchRate);
    EXPECT_NEAR(headingRate, 0.5f / 0.7853982f, 1e-5f);
    EXPECT_NEAR(pitchRate, 0.3f / 0.7853982f, 1e-5f);
}

// A soldier of the game's humanoid class with a real V36, its body made by the actor, the game's gun, posture and
// switch skills made by name and the AI manager's generator logged.
class GameGunSkills : public weapon_test::WeaponWorld
{
protected:
    GameGunSkills()
    {
        SendCreateCallback callback(mLevel.Get());
        mSoldier.Reset(RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObjectByName(String("ThirdPersonHumanoidActor"), callback)));
        GiveWeapon(mSoldier.Get(), "V36", {MakeFireModeResource("Rifle", 2)});
        mBody = RttiCast<AIBodyHumanoidZor>(mSoldier->GetAIBody());
        mWeapons = mBody->GetGameWeapons();
        mRifle = RttiCast<AIWeaponInterfaceZor>(mWeapons->GetCurrentWeapon());
        mContainer.AddGoal(new AIBodyGoalAttack());
        mContainer.AddGoal(new AIBodyGoalPosture());
        mContainer.AddGoal(new AIBodyGoalSelectWeapon());
        Array<Counted<AISkillBase>> skills;
        for (const char* name : {"AISkillUseGunZor", "AISkillPostureChangeZor", "AISkillSwitchWeaponZor"})
        {
            (void)AIBodyGoalContainer::CreateSkill(skills, String(name), mBody);
        }
        mContainer.AddSkills(skills);
        mContainer.SetBody(mBody);
        mAI->GetRandom().SetState(0x12345678u);
    }

    // The attack goal at a target 10 m ahead of the fire ray's origin, seen under the tolerance of the radius.
    AIBodyGoalAttack* Attack(float radius, float aside = 0.0f)
    {
        auto* goal = mContainer.FindGoal<AIBodyGoalAttack>();
        const AIFireRay* ray = mRifle->GetFireRay();
        goal->mTargetPosition = ray->mOrigin + Vector3(aside, 10.0f, 0.0f);
        goal->mTargetVelocity = Vector3();
        goal->mTargetRadius = radius;
        goal->mTargetTime = 0.0f;
        mContainer.SetGoal<AIBodyGoalAttack>(3);
        return goal;
    }

    void Step()
    {
        mContainer.Update(mTime);
        mTime.mTime += mTime.mStep;
    }

    ControlState& Control() { return mBody->GetControlState(); }

    Counted<ThirdPersonHumanoidActor> mSoldier;
    AIBodyHumanoidZor* mBody = nullptr;
    AIWeaponFacetZor* mWeapons = nullptr;
    AIWeaponInterfaceZor* mRifle = nullptr;
    AIBodyGoalContainer mContainer;
    AIFrameTime mTime{1.0f, AIFrameTime::kDefaultStep};
};

} // namespace

// On target the trigger goes down with one burst-length draw and the weapon's button is held; withdrawn mid-burst,
// the next frame ends the burst (counted) and the skill stops.
TEST_F(GameGunSkills, AGoalWithdrawnMidBurstEndsTheBurstAtTheNextFrame)
{
    ASSERT_NE(mRifle, nullptr);
    mRifle->SetBurst(3, 4);
    std::vector<std::string> draws;
    AIDrawLog log(draws);
    Attack(1.0f);
    Step();
    AISkillUseGunZor* gun = static_cast<AISkillUseGunZor*>(mContainer.GetSkillOfClass(String("AISkillUseGunZor")));
    ASSERT_TRUE(gun->IsBusy());
    EXPECT_TRUE(gun->IsTriggerHeld());
    EXPECT_EQ(draws, (std::vector<std::string>{"rng AIWeapon burst 0x12345678"}));
    EXPECT_TRUE(Control().mPrimaryFire.IsPressed());
    EXPECT_EQ(Control().mPosture, ControlState::kPostureCombat);
    EXPECT_EQ(Control().mAbsoluteAim, 0);
    EXPECT_FALSE(gun->CanStop(mContainer));

    Step();
    EXPECT_TRUE(Control().mPrimaryFire.IsHeld());
    const int32_t burstsBefore = mRifle->GetBurstCount();
    mContainer.ClearGoal(3);
    Step();
    EXPECT_FALSE(gun->IsBusy());
    EXPECT_EQ(mRifle->GetBurstCount(), burstsBefore + 1);
    EXPECT_EQ(draws.size(), 1u);
}

// The button the weapon names takes the trigger; the others are cleared, and a weapon fired by selecting its slot
// touches nothing while no burst is held.
TEST_F(GameGunSkills, TheTriggerGoesToTheWeaponsOwnButton)
{
    struct Case
    {
        int32_t button;
        bool onTarget;
        ButtonPair primary;
        ButtonPair secondary;
        ButtonPair third;
        int32_t weaponIndex;
    };
    const ButtonPair released{0, 1};
    const ButtonPair cleared{0, 0};
    const ButtonPair held{1, 1};
    const Case cases[] = {
        {0, false, released, cleared, cleared, 7},
        {1, false, cleared, released, cleared, 7},
        {2, false, cleared, cleared, released, 7},
        {3, false, held, held, held, 7},
        {3, true, held, held, held, 0},
        {0, true, held, cleared, cleared, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "button " << c.button << (c.onTarget ? " on target" : " off target"));
        mRifle->SetFireButton(c.button);
        // A radius of 0 a metre aside never fires.
        Attack(c.onTarget ? 1.0f : 0.0f, c.onTarget ? 0.0f : 1.0f);
        Step();
        AISkillBase* gun = mContainer.GetSkillOfClass(String("AISkillUseGunZor"));
        ASSERT_TRUE(gun->IsBusy());
        for (ButtonPair* pair : {&Control().mPrimaryFire, &Control().mSecondaryFire, &Control().mAuxButton})
        {
            *pair = held;
        }
        Control().mWeaponIndex = 7;
        gun->Update(mTime, mContainer);
        EXPECT_EQ(Control().mPrimaryFire.mDown, c.primary.mDown);
        EXPECT_EQ(Control().mPrimaryFire.mWasDown, c.primary.mWasDown);
        EXPECT_EQ(Control().mSecondaryFire.mDown, c.secondary.mDown);
        EXPECT_EQ(Control().mSecondaryFire.mWasDown, c.secondary.mWasDown);
        EXPECT_EQ(Control().mAuxButton.mDown, c.third.mDown);
        EXPECT_EQ(Control().mAuxButton.mWasDown, c.third.mWasDown);
        EXPECT_EQ(Control().mWeaponIndex, c.weaponIndex);
        mContainer.ClearGoal(3);
        Step();
        Step();
        ASSERT_FALSE(gun->IsBusy());
    }
}

// A soldier that may not fire stops the gun at once; the on-the-spot gun outscores the plain one by 25.
TEST_F(GameGunSkills, TheGunStopsWhenTheActorMayNotFireAndTheOnSpotGunScoresHigher)
{
    mSoldier->SetFiringAllowed(false);
    Attack(1.0f);
    Step();
    AISkillBase* gun = mContainer.GetSkillOfClass(String("AISkillUseGunZor"));
    EXPECT_FALSE(gun->IsBusy());
    mSoldier->SetFiringAllowed(true);

    Array<Counted<AISkillBase>> skills;
    AISkillBase* onSpot = AIBodyGoalContainer::CreateSkill(skills, String("AISkillUseGunOnSpotZor"), mBody);
    ASSERT_NE(onSpot, nullptr);
    const AIBodyGoal* goal = mContainer.FindGoal<AIBodyGoalAttack>();
    EXPECT_EQ(onSpot->Score(goal, mContainer), gun->Score(goal, mContainer) + 25);
    EXPECT_EQ(gun->Score(goal, mContainer), AISkillBase::kScoreInContext + 20);
    EXPECT_EQ(onSpot->GetBodyParts(), AIBodyParts::kWholeBody);
    EXPECT_FALSE(onSpot->CanStop(mContainer));
}

// Postures change one step at a time: prone from standing asks to crouch until crouched, then to lie down; an idle
// soldier goes alert on the way down; "Any" stops at once without a request.
TEST_F(GameGunSkills, PosturesChangeOneStepAtATime)
{
    auto* goal = mContainer.FindGoal<AIBodyGoalPosture>();
    AISkillBase* skill = mContainer.GetSkillOfClass(String("AISkillPostureChangeZor"));
    mSoldier->SetAlertMode(ThirdPersonHumanoidActor::kAlertIdle);
    mSoldier->SetStance(ControlState::kStanceStanding);
    Control().mPosture = ControlState::kPostureIdle;
    goal->SetPosture(AIPosture::Get(AIPosture::kProne));
    mContainer.SetGoal<AIBodyGoalPosture>(6);
    Step();
    ASSERT_TRUE(skill->IsBusy());
    EXPECT_EQ(Control().mWantedStance, ControlState::kStanceCrouched);
    EXPECT_EQ(Control().mPosture, ControlState::kPostureTactical);
    Step();
    EXPECT_EQ(Control().mWantedStance, ControlState::kStanceCrouched);
    mSoldier->SetStance(ControlState::kStanceCrouched);
    Step();
    EXPECT_EQ(Control().mWantedStance, ControlState::kStanceProne);
    mSoldier->SetStance(ControlState::kStanceProne);
    Step();
    EXPECT_FALSE(skill->IsBusy());

    // From prone back up: crouch first.
    goal->SetPosture(AIPosture::Get(AIPosture::kStanding));
    mContainer.SetGoal<AIBodyGoalPosture>(6);
    Step();
    EXPECT_EQ(Control().mWantedStance, ControlState::kStanceCrouched);

    goal->SetPosture(AIPosture::Any());
    Control().mWantedStance = 99;
    mContainer.ClearGoal(6);
    Step();
    mContainer.SetGoal<AIBodyGoalPosture>(6);
    skill->Start(mTime, mContainer, goal);
    skill->Update(mTime, mContainer);
    EXPECT_FALSE(skill->IsBusy());
    EXPECT_EQ(Control().mWantedStance, 99);
}

// The switch skill selects the goal's weapon through the body and stops once it is current.
TEST_F(GameGunSkills, TheSwitchSkillSelectsTheGoalsWeapon)
{
    ASSERT_GE(mWeapons->GetWeaponCount(), 2);
    AIWeaponInterface* other = mWeapons->GetWeapon(mWeapons->GetWeaponCount() - 1);
    ASSERT_NE(other, mWeapons->GetCurrentWeapon());
    auto* goal = mContainer.FindGoal<AIBodyGoalSelectWeapon>();
    goal->SetWeapon(other);
    mContainer.SetGoal<AIBodyGoalSelectWeapon>(4);
    AISkillBase* skill = mContainer.GetSkillOfClass(String("AISkillSwitchWeaponZor"));
    Step();
    EXPECT_EQ(mWeapons->GetCurrentWeapon(), other);
    EXPECT_TRUE(skill->IsBusy());
    Step();
    EXPECT_FALSE(skill->IsBusy());
}
