/*
 * Drives the action that puts a user on an emplaced gun, from the approach through mounting,
 * firing and leaving to its destruction. The fixture builds a gun, soldiers and a player with a
 * first-person view; the tests then advance the action frame by frame and feed it button presses
 * and "System Switch" animation events. Progress needs both: events move the mount and dismount
 * on, while Update runs the blends and notices which weapon is in hand. The last checks of most
 * tests are about restoration: weapon, heading limits, field of view, skills and the gun's use
 * state must be as they were before.
 */
#include "entity/vehicles/EmplacedGunAction.h"
#include "core/object/ClassRegistry.h"
#include "core/object/FloatRange.h"
#include "core/object/MsgBase.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/vehicles/EmplacedGun.h"
#include "entity/view/FirstPerson.h"
#include "tests/entity/vehicles/GunTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr float kDegrees = 0.017453292f;

// Most tests step the action by hand and so keep it in mAction; the full player test gives it to
// the humanoid instead.
class ManningTheGun : public GunWorld
{
protected:
    ManningTheGun()
    {
        MakeWeaponResource("Rifle", {actor_test::FireModeSpec()});
        mGun = MakeGun("Gun");
        // The limits are relative to the gun's own heading. A test that wants others must set them
        // before it builds the action.
        mGun->SetHeadingRangeDegrees(FloatRange(-45.0f, 45.0f));
    }

    // A soldier beside the gun holding its rifle.
    humanoid_test::TestHumanoid* MakeSoldier(const char* name, float headingDegrees = 20.0f)
    {
        // The soldier starts off the mount position and turned by 20 degrees, so that the approach
        // has both a position and a heading to blend.
        humanoid_test::TestHumanoid* soldier = MakeUser(name, Vector3(0.3f, 0.2f, 0.0f), headingDegrees);
        EXPECT_TRUE(soldier->AddWeapon(String("Rifle"), 10, 0));
        soldier->SelectWeapon(0);
        // A controller whose control state the test presses the buttons of.
        PutController(*soldier, "ActorTestController");
        return soldier;
    }

    // A player on the body "Gunner" (its own hands) with its first-person view, holding the rifle.
    Actor* MakePlayer(const char* name)
    {
        AddToDatabaseCallback resources(mDatabase);
        auto* body =
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, resources));
        body->SetName(String("Gunner"));
        body->GetModelSets().Add(MakeSet("Walk", mMesh.Get(), mHumanMachine.Get()));
        SendCreateCallback create(mDatabase);
        auto* player = RttiCast<humanoid_test::TestHumanoid>(
            ClassRegistry::CreateObject(&humanoid_test::TestHumanoid::StaticClassDescriptor, create));
        // Flags, resource and name are in place before MsgInit is sent, and further down the view
        // likewise gets its owner before its own MsgInit.
        player->SetFlags(kEntityPlayer | kEntityLocalPlayer);
        player->SetResource(body);
        (void)player->SetName(String(name));
        MsgInit init(nullptr, mDatabase);
        player->SendMessage(init);
        mDatabase->AddObject(player);
        AddToDatabaseCallback views(mDatabase);
        mView = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, views));
        // The game system's player list pairs the player with its view, so the entry is made
        // before any action is built for this player.
        mServices.mGameSystem.mPlayers.push_back({player, mView});
        mView->SetOwner(player);
        MsgInit viewInit(nullptr, mDatabase);
        mView->SendMessage(viewInit);
        (void)player->Teleport(Vector3(0.3f, 0.2f, 0.0f), AboutVertical(20.0f * kDegrees), true);
        EXPECT_TRUE(player->AddWeapon(String("Rifle"), 10, 0));
        player->SelectWeapon(0);
        return player;
    }

    // Moves the current button state into the previous one before setting the new one. From rest,
    // Press(true) gives mWasDown 0 and mDown 1, a fresh press; Press(false) then gives 1 and 0.
    // The assertion leaves just this helper, not the calling test.
    static void Press(Actor& user, bool down)
    {
        ActorControllerImp* top = user.GetControllers().GetTop();
        ASSERT_NE(top, nullptr);
        ControlState& control = top->GetControlState();
        control.mUseButton.mWasDown = control.mUseButton.mDown;
        control.mUseButton.mDown = down ? 1 : 0;
    }

    // One frame: the action, then the weapon its controller would select.
    bool Step(Actor& user, float dt = 0.1f)
    {
        // The weapon is selected after Update, so the action sees the change one frame later. That
        // is why giving the copy and holding it take two steps. The selection is also made in the
        // frame in which the action reports its end.
        const bool running = mAction->Update(dt);
        user.SelectWeapon(mAction->GetWantedWeaponIndex());
        return running;
    }

    // The frames until the blends are over.
    void Settle(Actor& user)
    {
        // The first Update leaves the blends at their start, so four steps of 0.1 s advance them
        // by 0.3 s, the length of the approach. The field of view takes 0.5 s and needs six such
        // steps.
        for (int i = 0; i < 4; ++i)
        {
            (void)Step(user);
        }
    }

    EmplacedGun* mGun = nullptr;
    FirstPerson* mView = nullptr;
    // Being a member of the derived fixture, an action still held at the end of a test is
    // destroyed before the world in the base class, whose user and gun it refers to.
    std::unique_ptr<EmplacedGunAction> mAction;
};

// Walks the whole life of the action for a user without a first-person view, whose events
// therefore arrive with false as the second argument. The first event is spelled in lower case and
// is accepted like the others, so the name is compared without regard to case.
TEST_F(ManningTheGun, ScriptedSwitchEventsWalkTheStatesFromMountingToLeaving)
{
    humanoid_test::TestHumanoid* soldier = MakeSoldier("Soldier");
    mAction = std::make_unique<EmplacedGunAction>(soldier, mGun);
    Settle(*soldier);
    EXPECT_EQ(soldier->GetPosition(), mGun->GetMountPosition());
    EXPECT_NEAR(WrapAngle(soldier->GetYaw()), 0.0f, 1e-5f);
    std::vector<int> states{mAction->GetState()};
    std::vector<int> useStates{mGun->GetUseState()};
    // Called after a step, so both lists hold the state at the end of that frame, beginning with
    // the state after the approach.
    auto record = [&]()
    {
        states.push_back(mAction->GetState());
        useStates.push_back(mGun->GetUseState());
    };
    // The mount event: the copy of the gun's weapon is given and then held.
    EXPECT_TRUE(mAction->HandleAnimationEvent(String("system switch"), false));
    ASSERT_TRUE(Step(*soldier));
    record();
    EXPECT_EQ(soldier->GetWeaponCount(), 2);
    WeaponInstanceService* copy = soldier->GetWeapon(1);
    EXPECT_EQ(copy->GetResourceName(), String("GunWeapon"));
    EXPECT_EQ(copy->GetFireMode(0)->GetClipCount(), 50);
    EXPECT_EQ(copy->GetFireMode(1)->GetClipCount(), 4);
    ASSERT_TRUE(Step(*soldier));
    record();
    // With the copy in hand the placed gun is hidden and the user's heading is confined to the
    // gun's range, 45 degrees or about 0.785 radians to either side. Firing still has to wait for
    // the next event.
    EXPECT_FALSE(mGun->IsVisible());
    EXPECT_EQ(soldier->GetHitTestMode(), 1);
    auto* mover = RttiCast<HumanoidActorMover>(soldier->GetMover());
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->mHeadingMin, -45.0f * 0.017453294f);
    EXPECT_FLOAT_EQ(mover->mHeadingMax, 45.0f * 0.017453294f);
    EXPECT_FALSE(mAction->AllowsFiring(0));
    // Ready.
    EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), false));
    ASSERT_TRUE(Step(*soldier));
    record();
    EXPECT_TRUE(mAction->AllowsFiring(0));
    EXPECT_TRUE(mAction->AllowsTurning());
    // Leaving on the action button; the dismount's event steps off.
    Press(*soldier, true);
    ASSERT_TRUE(Step(*soldier));
    record();
    Press(*soldier, false);
    EXPECT_FALSE(mAction->AllowsFiring(0));
    EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), false));
    ASSERT_TRUE(Step(*soldier));
    record();
    EXPECT_TRUE(mGun->IsVisible());
    // The step just made has already selected weapon 0 again, so the next Update finds the rifle
    // in hand and can end the action.
    EXPECT_EQ(mAction->GetWantedWeaponIndex(), 0);
    // The rifle back in hand: the action ends.
    EXPECT_FALSE(Step(*soldier));
    record();
    // State 0 is the approach and the wait for the mount event, 1 the copy given, 2 the copy held,
    // 3 ready, 4 the dismount, 5 stepped off and 6 over. The gun counts as manned (2) just in
    // state 3, as leaving (3) in 4 and 5, and is free (0) in 6.
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(useStates, (std::vector<int>{1, 1, 1, 2, 3, 3, 0}));
    // A further event is not the action's any more.
    EXPECT_FALSE(mAction->HandleAnimationEvent(String("System Switch"), false));
    mAction.reset();
    // The weapon count is read after the dropped weapons are processed, and should then show the
    // rifle alone.
    soldier->ProcessDroppedWeapons();
    EXPECT_EQ(soldier->GetWeaponCount(), 1);
    EXPECT_EQ(soldier->GetCurrentWeaponIndex(), 0);
    // Equal limits stand for no limit, so 0 and 0 let the soldier turn freely again.
    EXPECT_EQ(mover->mHeadingMin, 0.0f);
    EXPECT_EQ(mover->mHeadingMax, 0.0f);
    EXPECT_EQ(mGun->GetUseState(), EmplacedGun::kUseFree);
    EXPECT_TRUE(mGun->IsVisible());
}

TEST_F(ManningTheGun, ActionButtonDuringTheApproachDoesNothingButAfterwardsLeavesEvenBeforeTheMountEvent)
{
    humanoid_test::TestHumanoid* soldier = MakeSoldier("Soldier");
    mAction = std::make_unique<EmplacedGunAction>(soldier, mGun);
    Press(*soldier, true);
    ASSERT_TRUE(Step(*soldier));
    EXPECT_EQ(mAction->GetState(), 0);
    // Released before the blends finish, so that the later press is a new one and not the same
    // button still held.
    Press(*soldier, false);
    Settle(*soldier);
    EXPECT_EQ(mAction->GetState(), 0);
    // No switch event has come, so the state is still 0 and no copy was given. The button now
    // leads straight to 4, past states 1 to 3.
    Press(*soldier, true);
    ASSERT_TRUE(Step(*soldier));
    EXPECT_EQ(mAction->GetState(), 4);
    EXPECT_EQ(mGun->GetUseState(), EmplacedGun::kUseLeaving);
}

TEST_F(ManningTheGun, HeadingBlendsAlongTheShorterArcAndEndsExactlyOnTheMountHeading)
{
    (void)mGun->Teleport(Vector3::Zero, AboutVertical(10.0f * kDegrees), true);
    // From 350 to 10 degrees the shorter way is 20 degrees through 0, with its middle at 0. A
    // plain average of the two numbers would give 180.
    humanoid_test::TestHumanoid* soldier = MakeSoldier("Soldier", 350.0f);
    mAction = std::make_unique<EmplacedGunAction>(soldier, mGun);
    // 0.15 s of 0.3 s: half way, through 0.
    (void)Step(*soldier, 0.15f);
    (void)Step(*soldier, 0.15f);
    // Rounding may put the middle just above 0 or just below a full turn, so both ends of the
    // wrapped range are accepted.
    const float halfWay = WrapAngle(soldier->GetYaw());
    EXPECT_TRUE(halfWay < 1e-4f || halfWay > 6.2831f) << halfWay;
    (void)Step(*soldier, 0.15f);
    EXPECT_NEAR(soldier->GetYaw(), 10.0f * kDegrees, 1e-5f);
}

TEST_F(ManningTheGun, PlayersFieldOfViewNarrowsToSixtyAndComesBackBeforeTheActionEnds)
{
    Actor* player = MakePlayer("Player");
    // The action saves the field of view when it is constructed, so the value must be set before
    // that.
    mServices.mGameSystem.mBaseFieldOfView = 75.0f;
    mAction = std::make_unique<EmplacedGunAction>(player, mGun);
    EXPECT_EQ(mAction->GetSavedFieldOfView(), 75.0f);
    // A player's events count only from its first-person model.
    EXPECT_FALSE(mAction->HandleAnimationEvent(String("System Switch"), false));
    // Going from 75 to 60 takes 0.5 s, so a step of 0.125 s is a quarter of the way, or 3.75
    // degrees. The first frame still shows 75, and the repeated 60 shows that the blend stops at
    // its target.
    const float narrowing[] = {75.0f, 71.25f, 67.5f, 63.75f, 60.0f, 60.0f};
    for (float expected : narrowing)
    {
        SCOPED_TRACE(expected);
        (void)Step(*player, 0.125f);
        EXPECT_FLOAT_EQ(mServices.mGameSystem.mBaseFieldOfView, expected);
    }
    // After the first event one step gives the copy and the next finds it held; after the second,
    // the first step reaches state 3 and the other changes nothing.
    for (int event = 0; event < 2; ++event)
    {
        EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), true));
        (void)Step(*player, 0.125f);
        (void)Step(*player, 0.125f);
    }
    ASSERT_EQ(mAction->GetState(), 3);
    Press(*player, true);
    (void)Step(*player, 0.125f);
    Press(*player, false);
    EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), true));
    (void)Step(*player, 0.125f);
    ASSERT_EQ(mAction->GetState(), 5);
    // The way back takes 0.5 s; the action ends only when it is over.
    std::vector<float> widening;
    // The first frame of the way back still shows 60. The step that reaches 75 is also the one
    // that returns false, so 75 is missing from the list and is checked separately. The cap of 20
    // frames keeps an action that does not end from hanging the test.
    int frames = 0;
    while (Step(*player, 0.125f) && frames < 20)
    {
        widening.push_back(mServices.mGameSystem.mBaseFieldOfView);
        ++frames;
    }
    EXPECT_EQ(widening, (std::vector<float>{60.0f, 63.75f, 67.5f, 71.25f}));
    EXPECT_EQ(mServices.mGameSystem.mBaseFieldOfView, 75.0f);
}

TEST_F(ManningTheGun, DestroyingTheActionWhileMannedRestoresTheUserAndFreesTheGun)
{
    Actor* player = MakePlayer("Player");
    // A pitch other than 0 is needed for the check further down to show that the aim has been
    // levelled.
    mView->SetAimPitch(0.3f);
    mAction = std::make_unique<EmplacedGunAction>(player, mGun);
    // Six frames give the 0.5 s that the field of view needs to reach 60, since the first one just
    // starts the blend.
    for (int i = 0; i < 6; ++i)
    {
        (void)Step(*player, 0.1f);
    }
    for (int event = 0; event < 2; ++event)
    {
        EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), true));
        (void)Step(*player);
        (void)Step(*player);
    }
    ASSERT_EQ(mAction->GetState(), 3);
    EXPECT_EQ(mServices.mGameSystem.mBaseFieldOfView, 60.0f);
    EXPECT_EQ(player->GetCurrentWeaponIndex(), 1);
    // The action is destroyed in state 3, with no dismount event and no further frame. Its
    // destructor has to give everything back by itself, and the field of view returns from 60 to
    // 75 at once instead of over 0.5 s.
    mAction.reset();
    player->ProcessDroppedWeapons();
    EXPECT_EQ(player->GetWeaponCount(), 1);
    // The view asks for the weapon held before: the next frame's weapon update takes it.
    EXPECT_EQ(mView->GetControlState().mWeaponIndex, 0);
    EXPECT_EQ(mView->GetAimPitch(), 0.0f);
    EXPECT_EQ(mServices.mGameSystem.mBaseFieldOfView, 75.0f);
    auto* mover = RttiCast<HumanoidActorMover>(player->GetMover());
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->mHeadingMin, mover->mHeadingMax);
    EXPECT_EQ(mGun->GetUseState(), EmplacedGun::kUseFree);
    EXPECT_TRUE(mGun->IsVisible());
}

TEST_F(ManningTheGun, SoldierOfTheAIGetsBackExactlyItsSkillsAndBody)
{
    gun_test::FakeMountedAI ai;
    // The fixture's gun was made before this AI existed, so the test makes another one that can
    // get an AI body.
    EmplacedGun* gun = MakeGun("AIGun");
    humanoid_test::TestHumanoid* soldier = MakeSoldier("Soldier");
    ActorControllerImp* controller = PutController(*soldier, "AgentController");
    ASSERT_NE(controller, nullptr);
    CoreObject* agent = controller->GetAgent();
    ASSERT_NE(agent, nullptr);
    // Two of these skills share their names with the gun's, but stand in another order and among
    // others. Restoring must therefore bring back the soldier's own list, not merely add what is
    // absent.
    for (const char* skill : {"AISkillPatrolZor", "AISkillUseGunZor", "AISkillTakeCoverZor", "AISkillAimAtZor"})
    {
        ai.mSkills[agent].Add(Counted<CoreObject>(gun_test::FakeMountedAI::MakeToken(skill)));
    }
    Counted<CoreObject> ownBody(gun_test::FakeMountedAI::MakeToken("own body"));
    ai.SetBody(agent, ownBody.Get());
    const std::vector<std::string> before = ai.SkillNames(agent);

    mAction = std::make_unique<EmplacedGunAction>(soldier, gun);
    // The gun's skills only, in their order, and the gun's body for the user.
    EXPECT_EQ(ai.SkillNames(agent), (std::vector<std::string>{"AISkillAimAtZor", "AISkillUseGunZor"}));
    ASSERT_NE(gun->GetAIBody(), nullptr);
    EXPECT_EQ(ai.GetBody(agent), gun->GetAIBody());
    EXPECT_EQ(ai.mUsers[gun->GetAIBody()], soldier);
    Settle(*soldier);
    EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), false));
    (void)Step(*soldier);
    // The gun's body learns the fire modes of the soldier's copy, which exists from the mount
    // event on, and not those of the rifle at index 0.
    EXPECT_EQ(ai.mFireModes[gun->GetAIBody()].first, soldier->GetWeapon(1)->GetFireMode(0));
    EXPECT_EQ(ai.mFireModes[gun->GetAIBody()].second, soldier->GetWeapon(1)->GetFireMode(1));
    // Leaving.
    Press(*soldier, true);
    (void)Step(*soldier);
    Press(*soldier, false);
    EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), false));
    (void)Step(*soldier);
    // Skills and body are back as soon as the soldier steps off, while the action still exists.
    EXPECT_EQ(ai.SkillNames(agent), before);
    EXPECT_EQ(ai.GetBody(agent), ownBody.Get());
    EXPECT_EQ(ai.mUsers[gun->GetAIBody()], nullptr);
    EXPECT_EQ(ai.mFireModes[gun->GetAIBody()].first, nullptr);
    // Destroying the action after it has already restored the skills must not add them a second
    // time. It also has to happen here, because mAction belongs to the fixture and would outlive
    // the local AI.
    mAction.reset();
    EXPECT_EQ(ai.SkillNames(agent), before);
}

TEST_F(ManningTheGun, UsersDeathEndsTheActionAndFreesTheGunWithoutDroppingTheCopy)
{
    humanoid_test::TestHumanoid* soldier = MakeSoldier("Soldier");
    mAction = std::make_unique<EmplacedGunAction>(soldier, mGun);
    Settle(*soldier);
    EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), false));
    ASSERT_TRUE(Step(*soldier));
    // The soldier dies in state 1, after the copy was given, so there is a copy that could wrongly
    // be left behind as a dropped weapon.
    soldier->Kill();
    EXPECT_FALSE(mAction->Update(0.1f));
    mAction.reset();
    EXPECT_EQ(soldier->GetDroppedWeaponCount(), 0);
    EXPECT_FALSE(soldier->IsHeldWeaponDrawn());
    EXPECT_EQ(mGun->GetUseState(), EmplacedGun::kUseFree);
}

// Plays the whole sequence through the humanoid's own update and the view's event entry, where the
// other tests call the action directly.
TEST_F(ManningTheGun, PlayerMansTheGunTurnsWithinItsLimitsFiresAndLeaves)
{
    Actor* player = MakePlayer("Player");
    auto* humanoid = RttiCast<HumanoidActor>(player);
    ASSERT_NE(humanoid, nullptr);
    ActorControllerImp* ghost = player->GetControllers().GetTop();
    ASSERT_NE(ghost, nullptr);
    // The player stands in the use box, 20 degrees off the gun's axis, and presses the action button.
    ASSERT_TRUE(mGun->CanBeUsedBy(player));
    // The press goes to the gun in a separate control state, so the player's own button stays up
    // and the new action does not take it for a wish to leave.
    ControlState pressed;
    pressed.mUseButton.mDown = 1;
    humanoid->SetAction(
        std::unique_ptr<ActorAction>(mGun->InteractionHook5(player, int(EmplacedGun::kUsableAs), pressed)));
    // The humanoid owns the action; this pointer is borrowed and must not be used once GetAction
    // returns null.
    auto* action = static_cast<EmplacedGunAction*>(humanoid->GetAction());
    ASSERT_NE(action, nullptr);
    // The frames as the game runs them: the humanoid's update advances the action, the pad's weapon choice follows
    // the action's, and the hands' state machine sends its events to the view.
    auto frame = [&]()
    {
        // The choice is written before the update, so it is the one the action made in the frame
        // before. Without an action it falls back to the rifle at index 0.
        ghost->GetControlState().mWeaponIndex =
            humanoid->GetAction() != nullptr ? humanoid->GetAction()->GetWantedWeaponIndex() : 0;
        player->Update(0.1f);
        ghost->GetControlState().mUseButton.mWasDown = ghost->GetControlState().mUseButton.mDown;
    };
    for (int i = 0; i < 6; ++i)
    {
        frame();
    }
    for (int event = 0; event < 2; ++event)
    {
        EXPECT_EQ(mView->OnAnimationEvent(nullptr, String("System Switch")), 1);
        frame();
        frame();
    }
    ASSERT_EQ(action->GetState(), 3);
    EXPECT_EQ(mGun->GetUseState(), EmplacedGun::kUseManned);
    EXPECT_EQ(player->GetCurrentWeapon()->GetResourceName(), String("GunWeapon"));
    EXPECT_EQ(mServices.mGameSystem.mBaseFieldOfView, 60.0f);

    // Turning: the mover keeps the heading within 45 degrees of the gun's base heading.
    ObjectMover* mover = player->GetMover();
    ASSERT_NE(mover, nullptr);
    // The gun's base heading is 0, so 30 degrees is reached as asked, while 90 stops at 45 and
    // -120 at -45.
    for (float wantedDegrees : {30.0f, 90.0f, -120.0f})
    {
        SCOPED_TRACE(wantedDegrees);
        Vector3 target = player->GetPosition();
        (void)mover->Move(target, AboutVertical(wantedDegrees * kDegrees), 0.1f);
        float heading = WrapAngle(player->GetYaw());
        // WrapAngle answers within a full turn from 0, so headings above half a turn are made
        // negative for the comparison: 315 degrees becomes -45.
        heading = heading > 3.1415927f ? heading - 6.2831855f : heading;
        const float expected = std::clamp(wantedDegrees, -45.0f, 45.0f) * kDegrees;
        EXPECT_NEAR(heading, expected, 1e-3f);
    }

    // Firing: the action lets the view pull the trigger of the gun's weapon, which has a full clip.
    ASSERT_TRUE(action->AllowsFiring(0));
    auto* trigger = RttiCast<actor_test::TestFireMode>(player->GetCurrentWeapon()->GetFireMode(0));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetClipCount(), 50);
    trigger->SetTrigger(true, action->AllowsFiring(0));
    EXPECT_EQ(trigger->mShotsLeft, 1);

    // Leaving: the action button, the dismount's event, the rifle back in hand and the field of view back.
    ghost->GetControlState().mUseButton.mDown = 1;
    frame();
    ghost->GetControlState().mUseButton.mDown = 0;
    EXPECT_EQ(action->GetState(), 4);
    EXPECT_EQ(mView->OnAnimationEvent(nullptr, String("System Switch")), 1);
    // The end has to wait for the field of view, 0.5 s or about five frames of 0.1 s, so 30 frames
    // leave ample room and still bound the loop.
    int frames = 0;
    while (humanoid->GetAction() != nullptr && frames < 30)
    {
        frame();
        ++frames;
    }
    EXPECT_EQ(humanoid->GetAction(), nullptr);
    player->ProcessDroppedWeapons();
    EXPECT_EQ(player->GetWeaponCount(), 1);
    EXPECT_EQ(player->GetCurrentWeaponIndex(), 0);
    EXPECT_EQ(mServices.mGameSystem.mBaseFieldOfView, 75.0f);
    EXPECT_EQ(mGun->GetUseState(), EmplacedGun::kUseFree);
    EXPECT_TRUE(mGun->IsVisible());
    // Free to turn again.
    Vector3 target = player->GetPosition();
    (void)mover->Move(target, AboutVertical(120.0f * kDegrees), 0.1f);
    // 120 degrees lies well outside the gun's 45, so reaching it shows that the limits are gone.
    EXPECT_NEAR(WrapAngle(player->GetYaw()), 120.0f * kDegrees, 1e-3f);
}

TEST_F(ManningTheGun, GunWithoutAHeadingRangeLetsItsUserTurnFreely)
{
    // A range whose ends are equal means no limit, not a user locked to heading 0.
    mGun->SetHeadingRangeDegrees(FloatRange(0.0f, 0.0f));
    humanoid_test::TestHumanoid* soldier = MakeSoldier("Soldier");
    mAction = std::make_unique<EmplacedGunAction>(soldier, mGun);
    Settle(*soldier);
    EXPECT_TRUE(mAction->HandleAnimationEvent(String("System Switch"), false));
    ASSERT_TRUE(Step(*soldier));
    ASSERT_EQ(mAction->GetState(), 1);
    ObjectMover* mover = soldier->GetMover();
    ASSERT_NE(mover, nullptr);
    Vector3 target = soldier->GetPosition();
    (void)mover->Move(target, AboutVertical(150.0f * kDegrees), 0.1f);
    // The fixture's usual range would have stopped this turn at 45 degrees.
    EXPECT_NEAR(WrapAngle(soldier->GetYaw()), 150.0f * kDegrees, 1e-3f);
}

} // namespace
