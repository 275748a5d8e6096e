/*
 * Checks vaulting over a wall, from the area's set-up to the end of the action. InteractionHook4
 * answers whether a user may vault, InteractionHook3 fills in the placement record, and
 * InteractionHook5 hands back the action, which the test then steps by Update. The length and
 * travel of a player's vault come from the scripted "Vault" state, so the tests script it before
 * they ask for the action. Such a vault also needs the user in the game system's player list,
 * which is cleared again once the action is gone.
 */
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/view/FirstPerson.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"
#include "level/use/VaultAction.h"
#include "level/use/VaultAreaInstance.h"
#include "level/use/VaultAreaResource.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/level/use/ScriptedHands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// Radians in one degree, pi / 180; 24 degrees come to about 0.419.
constexpr float kDegree = 0.017453292f;

Quaternion AboutVertical(float heading)
{
    // A quaternion holds half the angle: heading 0 gives the identity (0, 0, 0, 1), and heading pi
    // gives about (0, 0, 1, 0), a half turn about z.
    return Quaternion(0.0f, 0.0f, std::sin(heading * 0.5f), std::cos(heading * 0.5f));
}

// A wall 2 m wide, 0.5 m thick and 1 m high at the origin, facing +Y: entry A lies on its +Y side (the user faces -Y,
// heading pi), entry B on its -Y side (heading 0).
class VaultAreaTest : public LevelObjectFixture
{
protected:
    // Everything is set before Init, which builds the entries from the extents and lets a resource
    // replace mOneWay. With a null resource the oneWay argument stands.
    VaultAreaInstance* MakeWall(bool oneWay = false, VaultAreaResource* resource = nullptr)
    {
        auto* wall = Make<VaultAreaInstance>("Wall");
        // These are half sizes, so the wall spans z from -0.5 to 0.5 until Init lowers its bottom.
        wall->mExtents = Vector3(1.0f, 0.25f, 0.5f);
        wall->mOneWay = oneWay;
        wall->SetResource(resource);
        Init(wall);
        return wall;
    }
    HumanoidActor* MakeUser(const Vector3& position, float heading)
    {
        auto* user = Make<ThirdPersonHumanoidActor>("User");
        // Without this ability InteractionHook4 refuses the user however well it stands and faces.
        user->SetCanUse(VaultAreaInstance::kUsableAsVault);
        (void)user->Teleport(position, AboutVertical(heading), true);
        return user;
    }
    // Makes the user a local player with a first-person view.
    FirstPerson* GiveView(HumanoidActor* user)
    {
        auto* view = Make<FirstPerson>("View");
        view->SetOwner(user);
        user->SetFlags(user->GetFlags() | kEntityPlayer);
        // The entry holds the user and the view, so the tests clear the list before they remove
        // the user.
        mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{user, view, -1});
        return view;
    }
    // Sets mWasDown as well as mDown, so the button reads as held from before and not as newly
    // pressed.
    static ControlState Held()
    {
        ControlState control;
        control.mUseButton.mDown = 1;
        control.mUseButton.mWasDown = 1;
        return control;
    }

    // Google Test builds a new fixture for each test, so a state scripted in one test cannot reach
    // the next.
    ScriptedHands mHands;
};

// Lowering moves the centre down by 0.1 and adds 0.1 to the half height. The top stays at -0.1 +
// 0.6 = 0.5, while the bottom goes from -0.5 to -0.1 - 0.6 = -0.7.
TEST_F(VaultAreaTest, InitLowersTheAreaAndBuildsTwoEntriesReachingTwoMetresOut)
{
    VaultAreaInstance* wall = MakeWall();
    EXPECT_EQ(wall->GetUsableAs(), VaultAreaInstance::kUsableAsVault);
    EXPECT_NEAR(wall->GetPosition().z, -0.1f, 1e-6f);
    EXPECT_NEAR(wall->mExtents.z, 0.6f, 1e-6f);
    // The entry is measured from the wall's centre plane, not from its face: a centre at y = 1
    // with a half depth of 1 covers y from 0 to 2. Its second axis is the direction a user must
    // face to cross.
    const OrientedBox& a = wall->GetEntryA();
    EXPECT_NEAR((a.mCentre - Vector3(0.0f, 1.0f, -0.1f)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((a.mHalfExtents - Vector3(1.0f, 1.0f, 0.6f)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(HeadingOfDirection(a.mAxes[1]), kHalfTurn, 1e-6f);
    const OrientedBox& b = wall->GetEntryB();
    EXPECT_NEAR((b.mCentre - Vector3(0.0f, -1.0f, -0.1f)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(HeadingOfDirection(b.mAxes[1]), 0.0f, 1e-6f);
    // Each entry keeps the wall's designed top and reaches 0.2 m below its designed bottom.
    EXPECT_TRUE(OrientedBox::Contains(a, Vector3(0.0f, 1.0f, 0.49f)));
    EXPECT_FALSE(OrientedBox::Contains(a, Vector3(0.0f, 1.0f, 0.51f)));
    EXPECT_TRUE(OrientedBox::Contains(a, Vector3(0.0f, 1.0f, -0.69f)));
}

TEST_F(VaultAreaTest, UsableByAStandingUserInAnEntryFacingAcrossWithinTwentyFiveDegrees)
{
    struct Case
    {
        const char* mWhat;
        Vector3 mPosition;
        float mHeading;
        int32_t mStance;
        bool mOneWay;
        bool mUsable;
    };
    // The limits themselves are refused. Entry A spans x from -1 to 1 and y from 0 to 2, so y = 2
    // and x = 1 lie on its faces and fail, as does a heading a full 25 degrees off, while 24
    // degrees passes on either side.
    const Case cases[] = {
        {"entry A, facing across", Vector3(0.0f, 1.0f, 0.0f), kHalfTurn, HumanoidActor::kStanceStand, false, true},
        {"24 degrees off", Vector3(0.0f, 1.0f, 0.0f), kHalfTurn + 24.0f * kDegree, HumanoidActor::kStanceStand, false,
         true},
        {"24 degrees the other way", Vector3(0.0f, 1.0f, 0.0f), kHalfTurn - 24.0f * kDegree,
         HumanoidActor::kStanceStand, false, true},
        {"25 degrees off", Vector3(0.0f, 1.0f, 0.0f), kHalfTurn + 25.0f * kDegree, HumanoidActor::kStanceStand, false,
         false},
        {"facing away", Vector3(0.0f, 1.0f, 0.0f), 0.0f, HumanoidActor::kStanceStand, false, false},
        {"entry B", Vector3(0.3f, -1.5f, 0.0f), 0.0f, HumanoidActor::kStanceStand, false, true},
        {"entry B of a one-way wall", Vector3(0.3f, -1.5f, 0.0f), 0.0f, HumanoidActor::kStanceStand, true, false},
        {"entry A of a one-way wall", Vector3(0.0f, 1.0f, 0.0f), kHalfTurn, HumanoidActor::kStanceStand, true, true},
        {"crouched", Vector3(0.0f, 1.0f, 0.0f), kHalfTurn, HumanoidActor::kStanceCrouch, false, false},
        {"prone", Vector3(0.0f, 1.0f, 0.0f), kHalfTurn, HumanoidActor::kStanceProne, false, false},
        {"on the entry's outer face", Vector3(0.0f, 2.0f, 0.0f), kHalfTurn, HumanoidActor::kStanceStand, false, false},
        {"on the entry's side face", Vector3(1.0f, 1.0f, 0.0f), kHalfTurn, HumanoidActor::kStanceStand, false, false},
        {"beyond the entry", Vector3(0.0f, 2.5f, 0.0f), kHalfTurn, HumanoidActor::kStanceStand, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // Each case gets its own wall and user, both removed at the end of the pass, because the
        // one-way flag, pose and stance differ from case to case.
        VaultAreaInstance* wall = MakeWall(c.mOneWay);
        HumanoidActor* user = MakeUser(c.mPosition, c.mHeading);
        user->SetStance(c.mStance);
        EXPECT_EQ(wall->InteractionHook4(user, int(VaultAreaInstance::kUsableAsVault)), c.mUsable);
        user->Remove();
        wall->Remove();
    }
}

TEST_F(VaultAreaTest, RefusedWithoutTheAbilityWhileChangingStanceAndWhenDisabledOrDead)
{
    VaultAreaInstance* wall = MakeWall();
    HumanoidActor* user = MakeUser(Vector3(0.0f, 1.0f, 0.0f), kHalfTurn);
    // The user is accepted first, so the refusal that follows can come only from the changed
    // ability.
    ASSERT_TRUE(wall->InteractionHook4(user, 0x40));
    user->SetCanUse(0x100);
    EXPECT_FALSE(wall->InteractionHook4(user, 0x40));
    user->SetCanUse(0x40);
    (void)user->RequestStance(HumanoidActor::kStanceCrouch);
    // The refusal has to be tested while the stance change is still under way, which a running
    // timer proves. SetStance then puts the user back on its feet with no update in between, and
    // the assert after it confirms that the user is accepted again before the area is disabled.
    ASSERT_GT(user->GetStanceTimer(), 0.0f);
    EXPECT_FALSE(wall->InteractionHook4(user, 0x40));
    user->SetStance(HumanoidActor::kStanceStand);
    ASSERT_TRUE(wall->InteractionHook4(user, 0x40));
    wall->SetEnabled(false);
    EXPECT_FALSE(wall->InteractionHook4(user, 0x40));
    // The record of a disabled area is still given: only the usability test looks at the flag.
    UsePlacement placement;
    EXPECT_TRUE(wall->InteractionHook3(user, placement));
    EXPECT_EQ(placement.mPrompt, VaultAreaInstance::kUseKind);
    EXPECT_EQ(placement.mUseCode, 4);
    EXPECT_EQ(placement.mHeadingTolerance, VaultAreaInstance::kHeadingTolerance);
}

TEST_F(VaultAreaTest, ResourcesOneDirectionOverridesTheAreasOwnOneWay)
{
    auto* resource = Make<VaultAreaResource>("VaultRes");
    resource->mOneDirection = true;
    VaultAreaInstance* wall = MakeWall(false, resource);
    // MakeWall was given false, so a true here can only have come from the resource during Init.
    EXPECT_TRUE(wall->mOneWay);
    HumanoidActor* user = MakeUser(Vector3(0.0f, -1.0f, 0.0f), 0.0f);
    EXPECT_FALSE(wall->InteractionHook4(user, 0x40));
    // A resource without it makes the area two-way whatever "OneWay" said.
    resource->mOneDirection = false;
    wall->mOneWay = true;
    // Init is what applies the resource, so the changed flags count only after it runs again.
    // Lowering leaves the top where it was, so the user at z = 0 is still inside entry B.
    Init(wall);
    EXPECT_TRUE(wall->InteractionHook4(user, 0x40)) << "the second MsgInit lowered the area again";
}

TEST_F(VaultAreaTest, HeldActionStartsAndAnythingElseDoesNot)
{
    VaultAreaInstance* wall = MakeWall();
    HumanoidActor* user = MakeUser(Vector3(0.0f, 1.0f, 0.0f), kHalfTurn);
    ControlState released;
    // Each null below has one cause: first the button is up, then the use code is 0, then it is a
    // code other than the vault's.
    EXPECT_EQ(wall->InteractionHook5(user, 0x40, released), nullptr);
    ControlState held = Held();
    EXPECT_EQ(wall->InteractionHook5(user, 0, held), nullptr);
    EXPECT_EQ(wall->InteractionHook5(user, 0x100, held), nullptr);
    // The caller owns the returned action. One is made even for a user without a view, so a vault
    // that cannot run shows up as a false from Update and not as a null here.
    std::unique_ptr<ActorAction> action(wall->InteractionHook5(user, 0x40, held));
    ASSERT_NE(action, nullptr);
    // Without a first-person view the action ends at its first update.
    EXPECT_FALSE(action->Update(1.0f / 60.0f));
    EXPECT_FALSE(action->AllowsFiring(0));
    EXPECT_EQ(action->GetWantedWeaponIndex(), -1);
    EXPECT_EQ(user->GetPosition().y, 1.0f);
}

// "Vault" of 1.25 s: the progress runs 0.8 of it, 1.0 s, and the landing comes with the first value above 0.8;
// the push adds up to its whole target and the turn ends facing across.
TEST_F(VaultAreaTest, PlayersVaultRunsEightTenthsOfTheHandsStateAndPushesExactlyItsTarget)
{
    mHands.mStates["Vault"] = {1.25f, Vector3(0.0f, 0.4f, 0.0f)};
    // Steps of 60, 50 and just under 30 updates a second; the path and the end of the vault must
    // not depend on the rate.
    const float spans[] = {1.0f / 60.0f, 0.02f, 0.0333667f};
    for (float dt : spans)
    {
        SCOPED_TRACE(dt);
        VaultAreaInstance* wall = MakeWall();
        // Starting 0.4 m off the centre line and 10 degrees off the heading gives both the
        // sideways push and the turn something to correct.
        HumanoidActor* user = MakeUser(Vector3(0.4f, 1.2f, 0.0f), kHalfTurn + 10.0f * kDegree);
        FirstPerson* view = GiveView(user);
        ControlState held = Held();
        std::unique_ptr<ActorAction> action(wall->InteractionHook5(user, 0x40, held));
        ASSERT_NE(action, nullptr);
        auto* vault = static_cast<VaultAction*>(action.get());
        ASSERT_TRUE(vault->IsRunning());
        EXPECT_NE(view->GetEventFlags() & VaultAction::kVaultEvent, 0u);
        // Across the 1.2 m to the centre plane less the hands' own 0.4, up 0.05, and half the 0.4 m to the centre
        // line.
        const Vector3 target = vault->GetMove().mTo;
        // The target is read before the first Update because the move takes each step off mTo,
        // which later holds only what is left. From x = 0.4 the push is -0.4 / 2 = -0.2, and from
        // y = 1.2 it is -(1.2 - 0.4) = -0.8.
        EXPECT_NEAR((target - Vector3(-0.2f, -0.8f, 0.05f)).Length(), 0.0f, 1e-5f);
        float elapsed = 0.0f;
        int updates = 0;
        bool landedEarly = false;
        while (action->Update(dt))
        {
            ++updates;
            // Stops the test if Update never returns false, which would otherwise loop for ever.
            ASSERT_LT(updates, 1000);
            const float before = elapsed;
            elapsed += dt;
            // The progress reports the time before the step, so the landing trails 0.8 of 1.0 s by one update.
            if (action->AllowsControl() && before <= 0.8f - 1e-4f)
            {
                // The 1e-4 in the condition absorbs rounding in the summed time, so a landing
                // right at 0.8 does not count as early.
                landedEarly = true;
            }
            // No "Gravity On" event is sent in this test, so firing stays refused even after the
            // landing.
            EXPECT_FALSE(action->AllowsFiring(0));
        }
        EXPECT_FALSE(landedEarly);
        EXPECT_TRUE(vault->IsFinished());
        // The vault lasts 0.8 * 1.25 = 1.0 s. The update that returns false is not added to the
        // sum, hence a tolerance of one step.
        EXPECT_NEAR(elapsed, 1.0f, dt + 1e-4f);
        EXPECT_NEAR((user->GetPosition() - (Vector3(0.4f, 1.2f, 0.0f) + target)).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR(HeadingGap(user->GetYaw(), kHalfTurn), 0.0f, 1e-4f);
        // The action goes first, then the player entry, then the objects, so neither outlives the
        // user it refers to when the next step size begins.
        action.reset();
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
        wall->Remove();
    }
}

TEST_F(VaultAreaTest, LandingAndFiringComeWithGravityOn)
{
    mHands.mStates["Vault"] = {1.25f, Vector3()};
    VaultAreaInstance* wall = MakeWall();
    HumanoidActor* user = MakeUser(Vector3(0.0f, 1.0f, 0.0f), kHalfTurn);
    (void)GiveView(user);
    ControlState held = Held();
    std::unique_ptr<ActorAction> action(wall->InteractionHook5(user, 0x40, held));
    // At 0.1 s the vault is far from its landing at 0.8 s, so what is allowed further down is due
    // to the event and not to the time.
    ASSERT_TRUE(action->Update(0.1f));
    EXPECT_FALSE(action->AllowsControl());
    EXPECT_FALSE(action->AllowsTurning());
    // An event the vault does not handle returns false and must leave firing refused.
    EXPECT_FALSE(action->HandleAnimationEvent(String("Begin Stow"), true));
    EXPECT_FALSE(action->AllowsFiring(0));
    EXPECT_TRUE(action->HandleAnimationEvent(String("Gravity On"), true));
    EXPECT_TRUE(action->AllowsFiring(0));
    EXPECT_TRUE(action->AllowsControl());
    EXPECT_TRUE(action->AllowsTurning());
    action.reset();
    mServices.mGameSystem.mPlayers.clear();
}

// Hands without "Vault" make the attempt a no-op of one update; a "Vault" of length 0 is an instant vault, never a
// position of 0/0.
TEST_F(VaultAreaTest, MissingOrZeroLengthVaultEndsAtOnceWithFinitePositions)
{
    struct Case
    {
        const char* mWhat;
        bool mHasState;
        float mLength;
    };
    // NaN needs its own case because it fails every ordered comparison: a test such as length <= 0
    // would let it through.
    const Case cases[] = {{"no state", false, 0.0f}, {"length 0", true, 0.0f}, {"NaN length", true, std::nanf("")}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // The three cases share one mHands, so the state of the case before has to go or "no
        // state" would not hold.
        mHands.mStates.clear();
        if (c.mHasState)
        {
            mHands.mStates["Vault"] = {c.mLength, Vector3()};
        }
        VaultAreaInstance* wall = MakeWall();
        HumanoidActor* user = MakeUser(Vector3(0.0f, 1.0f, 0.0f), kHalfTurn);
        (void)GiveView(user);
        ControlState held = Held();
        std::unique_ptr<ActorAction> action(wall->InteractionHook5(user, 0x40, held));
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->Update(1.0f / 60.0f));
        const Vector3 position = user->GetPosition();
        // std::isfinite is false for NaN as well as for infinity, so a bad division shows up in
        // either form.
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
        action.reset();
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
        wall->Remove();
    }
}

} // namespace
