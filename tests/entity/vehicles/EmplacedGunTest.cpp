/*
 * Checks who may use an emplaced gun, how a use begins and ends, and what the gun shows to AI
 * agents. A test makes the gun through GunWorld, places a user or an agent beside it and asks the
 * gun directly; no frame loop runs. Two separate states run through the tests: the use state,
 * which goes from free to mounting when StartUse hands out an action, and the claim, by which an
 * agent reserves the gun without changing the use state. Some tests write the use state by hand to
 * stand for a gun that is already held.
 */
#include "entity/vehicles/EmplacedGun.h"
#include "core/object/FloatRange.h"
#include "entity/control/ControlState.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/vehicles/EmplacedGunAction.h"
#include "tests/entity/vehicles/GunTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

class EmplacedGunUse : public GunWorld
{
protected:
    // Down now and not down before is what StartUse accepts as a fresh press. A test gets a held
    // button from the same state by setting mWasDown to 1.
    static ControlState Pressed()
    {
        ControlState control;
        control.mUseButton.mDown = 1;
        control.mUseButton.mWasDown = 0;
        return control;
    }
};

TEST_F(EmplacedGunUse, BeforeTheModelIsResidentTheMountFrameIsTheGunsOwn)
{
    EmplacedGun* gun = MakeGun("Gun");
    (void)gun->Teleport(Vector3(4.0f, 5.0f, 0.0f), AboutVertical(0.5f), true);
    // Comes after the teleport, so the frame is taken from the new placement and not from the
    // origin.
    gun->UpdateMountFrame();
    EXPECT_EQ(gun->GetMountPosition(), Vector3(4.0f, 5.0f, 0.0f));
    EXPECT_NEAR(gun->GetMountHeading(), 0.5f, 1e-6f);
    // The use box is in the gun's own frame: neither the move to (4, 5, 0) nor the turn of 0.5
    // shows in its corners.
    EXPECT_EQ(gun->GetUseBox().mMin, Vector3(-1.0f, -1.0f, -0.1f));
    EXPECT_EQ(gun->GetUseBox().mMax, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(gun->GetBaseHeading(), gun->GetYaw());
    EXPECT_EQ(gun->GetMover(), nullptr);
    EXPECT_EQ(gun->GetUsableAs(), EmplacedGun::kUsableAs);
}

TEST_F(EmplacedGunUse, StandingUserInTheBoxWithinSixtyDegreesOfTheMountHeadingMayUseIt)
{
    EmplacedGun* gun = MakeGun("Gun");
    struct Case
    {
        const char* mWhat;
        float mHeadingDegrees;
        Vector3 mPosition;
        int32_t mStance;
        int32_t mUseState;
        bool mUsable;
    };
    // The first two rows are accepted, and each later row spoils a single condition, so a failing
    // row points at the check concerned. The limit is bracketed at 59 and 61 degrees, and the -59
    // row shows that the sign of the difference does not matter.
    const Case cases[] = {
        {"59 degrees off", 59.0f, Vector3(0.2f, 0.3f, 0.0f), HumanoidActor::kStanceStand, 0, true},
        {"59 degrees the other way", -59.0f, Vector3(0.2f, 0.3f, 0.0f), HumanoidActor::kStanceStand, 0, true},
        {"61 degrees off", 61.0f, Vector3(0.2f, 0.3f, 0.0f), HumanoidActor::kStanceStand, 0, false},
        {"crouching", 0.0f, Vector3(0.2f, 0.3f, 0.0f), HumanoidActor::kStanceCrouch, 0, false},
        {"prone", 0.0f, Vector3(0.2f, 0.3f, 0.0f), HumanoidActor::kStanceProne, 0, false},
        {"outside the box", 0.0f, Vector3(1.5f, 0.0f, 0.0f), HumanoidActor::kStanceStand, 0, false},
        {"below the box", 0.0f, Vector3(0.0f, 0.0f, -0.2f), HumanoidActor::kStanceStand, 0, false},
        {"the gun is held", 0.0f, Vector3(0.2f, 0.3f, 0.0f), HumanoidActor::kStanceStand, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        humanoid_test::TestHumanoid* user = MakeUser("User", c.mPosition, c.mHeadingDegrees);
        user->SetStance(c.mStance);
        // Written in each pass because one gun serves the whole table.
        gun->SetUseState(c.mUseState);
        EXPECT_EQ(gun->CanBeUsedBy(user), c.mUsable);
        // The interaction hook must agree with the direct question when it is asked for the gun's
        // own kind of use.
        EXPECT_EQ(gun->InteractionHook4(user, int(EmplacedGun::kUsableAs)), c.mUsable);
        // The next row makes a user of the same name, so this one is taken out first.
        user->Remove();
    }
}

// The gun fills the one use record: prompt 1, the mount heading within 60 degrees, standing, and the use box turned
// as the gun with its centre where the user is placed by a scripted use.
TEST_F(EmplacedGunUse, PlacementIsTheUseBoxTurnedAsTheGunAndTheMountHeading)
{
    EmplacedGun* gun = MakeGun("Gun");
    (void)gun->Teleport(Vector3(4.0f, 5.0f, 0.0f), AboutVertical(0.5f), true);
    humanoid_test::TestHumanoid* user = MakeUser("User", Vector3(4.0f, 5.0f, 0.0f), 0.0f);
    UsePlacement placement;
    ASSERT_TRUE(gun->InteractionHook3(user, placement));
    EXPECT_EQ(placement.mPrompt, EmplacedGun::kUsePrompt);
    EXPECT_NEAR(placement.mRequiredHeading, 0.5f, 1e-6f);
    EXPECT_EQ(placement.mHeadingTolerance, EmplacedGun::kHeadingTolerance);
    EXPECT_EQ(placement.mUseCode, 4);
    // The box of (-1, -1, -0.1) to (1, 1, 1) about the gun's origin.
    EXPECT_NEAR((placement.GetPosition() - Vector3(4.0f, 5.0f, 0.45f)).Length(), 0.0f, 1e-5f);
    // Half of each side: (1 - -1) / 2 = 1 across and along, (1 - -0.1) / 2 = 0.55 in height. The
    // centre height above is (1 + -0.1) / 2 = 0.45.
    EXPECT_NEAR((placement.mUseBox.mHalfExtents - Vector3(1.0f, 1.0f, 0.55f)).Length(), 0.0f, 1e-6f);
    // A quaternion and its negative are the same turn, so the size of the dot product is compared
    // and not its sign.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(placement.GetRotation(), AboutVertical(0.5f))), 1.0f, 1e-5f);
    EXPECT_TRUE(OrientedBox::Contains(placement.mUseBox, user->GetPosition()));
}

TEST_F(EmplacedGunUse, SoldierOfTheAIIsAskedOnlyForItsModel)
{
    EmplacedGun* gun = MakeGun("Gun");
    // Far outside the box, facing away, crouched.
    humanoid_test::TestHumanoid* soldier = MakeUser("Soldier", Vector3(20.0f, 0.0f, 0.0f), 180.0f);
    // With this controller the heading, box and stance checks no longer apply, which is why a
    // soldier who breaks all three is still accepted.
    PutController(*soldier, "AgentController");
    soldier->SetStance(HumanoidActor::kStanceCrouch);
    EXPECT_TRUE(gun->CanBeUsedBy(soldier));
    // The use state still counts for an AI soldier: a manned gun refuses him as well.
    gun->SetUseState(EmplacedGun::kUseManned);
    EXPECT_FALSE(gun->CanBeUsedBy(soldier));
}

TEST_F(EmplacedGunUse, UserWithoutTheWeaponsAnimationsCannotMount)
{
    EmplacedGun* gun = MakeGun("Gun");
    // Removed after the gun was made and armed, so the check has to look at the weapon's record at
    // the time it is asked.
    mGunWeapon->mBodyRecord.reset();
    humanoid_test::TestHumanoid* user = MakeUser("User", Vector3::Zero, 0.0f);
    EXPECT_FALSE(gun->CanBeUsedBy(user));
    humanoid_test::TestHumanoid* bare = MakeHumanoid("Bare", false);
    // CanMount is asked directly here, so the refusal does not depend on where the humanoid stands
    // or faces.
    EXPECT_FALSE(gun->CanMount(bare));
}

TEST_F(EmplacedGunUse, OnlyAFreshPressOfTheActionButtonStartsTheUse)
{
    EmplacedGun* gun = MakeGun("Gun");
    humanoid_test::TestHumanoid* user = MakeUser("User", Vector3::Zero, 0.0f);
    ControlState held = Pressed();
    // Down in both frames is a button that is merely held, and must not start a use.
    held.mUseButton.mWasDown = 1;
    EXPECT_EQ(gun->StartUse(user, EmplacedGun::kUsableAs, held), nullptr);
    // The press is fresh this time, but the kind of use asked for is not the gun's, so again no
    // action comes back and the gun stays free for the call below.
    EXPECT_EQ(gun->StartUse(user, 0x10, Pressed()), nullptr);
    // The caller owns the returned action. The gun counts as held for as long as that action
    // lives.
    std::unique_ptr<ActorAction> action(gun->StartUse(user, EmplacedGun::kUsableAs, Pressed()));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(gun->GetUseState(), EmplacedGun::kUseMounting);
    // While one user holds it no second is taken.
    humanoid_test::TestHumanoid* second = MakeUser("Second", Vector3::Zero, 0.0f);
    EXPECT_FALSE(gun->CanBeUsedBy(second));
    EXPECT_EQ(gun->StartUse(second, EmplacedGun::kUsableAs, Pressed()), nullptr);
    // Destroying the action is what frees the gun, even though the mounting was never carried
    // through.
    action.reset();
    EXPECT_EQ(gun->GetUseState(), EmplacedGun::kUseFree);
}

TEST_F(EmplacedGunUse, OnlyForcedHitsReachTheGun)
{
    EmplacedGun* gun = MakeGun("Gun");
    HitInfo hit;
    // Far more than a gun could survive if the damage counted, so its staying alive shows that the
    // hit was ignored and not merely too weak.
    hit.mAmount = 1.0e6f;
    EXPECT_FALSE(gun->ReceiveHit(hit));
    EXPECT_TRUE(gun->IsAlive());
    hit.mForced = true;
    (void)gun->ReceiveHit(hit);
    EXPECT_FALSE(gun->IsAlive());
}

TEST_F(EmplacedGunUse, HeadingRangeFromAnObjectFileIsCheckedBeforeItIsTaken)
{
    EmplacedGun* gun = MakeGun("Gun");
    struct Case
    {
        FloatRange mRange;
        bool mTaken;
    };
    // A range is taken when both ends are finite, lie within the allowed circle and are in order.
    // An empty range of 0 to 0 is valid; -200 to 10 leaves the circle and 30 to -30 is reversed.
    const Case cases[] = {
        {FloatRange(-45.0f, 45.0f), true},         {FloatRange(0.0f, 0.0f), true},
        {FloatRange(std::nanf(""), 45.0f), false}, {FloatRange(-45.0f, INFINITY), false},
        {FloatRange(-200.0f, 10.0f), false},       {FloatRange(30.0f, -30.0f), false},
    };
    SystemReportCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mRange.mMinimum);
        // A known good range goes in before each case, so a refused one can be told by this range
        // still being there.
        gun->SetHeadingRangeDegrees(FloatRange(-10.0f, 20.0f));
        // Cleared after the good range is set, so that a report found below can only come from the
        // case itself.
        SystemReportCapture::Clear();
        gun->SetHeadingRangeDegrees(c.mRange);
        const FloatRange expected = c.mTaken ? c.mRange : FloatRange(-10.0f, 20.0f);
        EXPECT_EQ(gun->GetHeadingRangeDegrees(), expected);
        EXPECT_EQ(SystemReportCapture::Contains("HeadingRange"), !c.mTaken);
    }
}

TEST_F(EmplacedGunUse, AgentsClaimTheGunOneAtATime)
{
    EmplacedGun* gun = MakeGun("Gun");
    // The gun has several bases, so the hook's result is compared below with the gun cast to this
    // same part and not with the gun's own address.
    AIEmplacedWeapon* part = static_cast<AIEmplacedWeapon*>(gun->InteractionHook1());
    ASSERT_EQ(part, static_cast<AIEmplacedWeapon*>(gun));
    // The counted references keep both tokens alive for the whole test, since the claim is
    // compared by identity.
    Counted<CoreObject> first(gun_test::FakeMountedAI::MakeToken("first"));
    Counted<CoreObject> second(gun_test::FakeMountedAI::MakeToken("second"));
    EXPECT_FALSE(part->IsClaimed());
    EXPECT_TRUE(part->Claim(first.Get()));
    EXPECT_FALSE(part->Claim(second.Get()));
    // Not even its holder claims it twice.
    EXPECT_FALSE(part->Claim(first.Get()));
    EXPECT_TRUE(part->IsClaimedBy(first.Get()));
    EXPECT_FALSE(part->IsClaimedBy(second.Get()));
    part->ReleaseClaim();
    EXPECT_TRUE(part->Claim(second.Get()));
    // The claim does not touch the use state.
    EXPECT_TRUE(part->IsFree());
    Box bounds;
    part->GetEmplacedBounds(bounds);
    // These bounds reach down to -1, unlike the use box, whose floor is at -0.1.
    EXPECT_EQ(bounds.mMin, Vector3(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(bounds.mMax, Vector3(1.0f, 1.0f, 1.0f));
}

// As a special object the gun is an emplaced weapon only, manned standing, with a use value above a collectable's.
TEST_F(EmplacedGunUse, AsASpecialObjectTheGunIsAnEmplacedWeaponMannedStanding)
{
    EmplacedGun* gun = MakeGun("Gun");
    AISpecialObject* special = static_cast<AIEmplacedWeapon*>(gun);
    EXPECT_EQ(special->AsEmplacedWeapon(), static_cast<AIEmplacedWeapon*>(gun));
    EXPECT_EQ(special->AsCollectableObject(), nullptr);
    EXPECT_EQ(special->AsIdleObject(), nullptr);
    EXPECT_EQ(special->AsOrderedObject(), nullptr);
    EXPECT_EQ(special->GetRequiredPosture(), AISpecialObject::kPostureStanding);
    EXPECT_EQ(special->GetUseValue(), 0.0f);
}

TEST_F(EmplacedGunUse, EachFireModeOfAWeaponGetsOneAIWeaponInterfaceAndDroppingItRemovesThem)
{
    // Declared before the gun is made, so the gun finds an AI from the start.
    gun_test::FakeMountedAI ai;
    EmplacedGun* gun = MakeGun("Gun");
    // One for each of the two fire modes of "GunWeapon"; the pistol below adds one more and makes
    // three.
    EXPECT_EQ(gun->GetWeaponInterfaceCount(), 2);
    MakeWeaponResource("Pistol", {actor_test::FireModeSpec()});
    ASSERT_TRUE(gun->AddWeapon(String("Pistol"), 0, 0));
    EXPECT_EQ(gun->GetWeaponInterfaceCount(), 3);
    // Takes away the two interfaces of weapon 0, 3 - 2 = 1. The pistol keeps index 1, so the
    // weapons behind a dropped one do not move up.
    gun->DropWeapon(0);
    ASSERT_EQ(gun->GetWeaponInterfaceCount(), 1);
    EXPECT_EQ(ai.GetInterfaceFireMode(gun->GetWeaponInterfaces()[0].Get()), gun->GetWeapon(1)->GetFireMode(0));
    // The gun's AI body was made and bound to it.
    ASSERT_NE(gun->GetAIBody(), nullptr);
    EXPECT_EQ(ai.mOwners[gun->GetAIBody()], gun);
}

TEST_F(EmplacedGunUse, AgentsActorMayUseTheGunWhenStanding)
{
    gun_test::FakeMountedAI ai;
    EmplacedGun* gun = MakeGun("Gun");
    // Thirty units away and turned by 90 degrees: place and heading do not matter when the
    // question comes from an agent, but the stance does.
    humanoid_test::TestHumanoid* soldier = MakeUser("Soldier", Vector3(30.0f, 0.0f, 0.0f), 90.0f);
    Counted<CoreObject> agent(gun_test::FakeMountedAI::MakeToken("agent"));
    // The gun is given only the agent, and reaches the soldier through this entry.
    ai.mAgentActors[agent.Get()] = soldier;
    EXPECT_TRUE(gun->CanBeUsedByAgent(agent.Get()));
    soldier->SetStance(HumanoidActor::kStanceCrouch);
    EXPECT_FALSE(gun->CanBeUsedByAgent(agent.Get()));
    EXPECT_FALSE(gun->CanBeUsedByAgent(nullptr));
}

} // namespace
