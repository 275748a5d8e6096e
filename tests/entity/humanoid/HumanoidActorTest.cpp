/*
 * Steps humanoids through their updates and checks stances, names, timed state bits, weapons,
 * actions, death and checkpoints, and after those blinking and script access. Input arrives either
 * by direct calls such as RequestStance or through the ControlState of a controller, which the
 * next Update reads. Results come from getters, or from the transcript in which the test's
 * services log the calls made to them. The three fixtures build on HumanoidWorld, whose database
 * and transcript are shared by everything in a test, so tests clear the transcript before the part
 * they measure and take their own sounds out again.
 */
#include "entity/humanoid/HumanoidActor.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "sound/SoundResource.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using humanoid_test::GateAction;
using humanoid_test::TestHumanoid;

class HumanoidActorTest : public HumanoidWorld
{
protected:
    // The controller's name matters: the ceiling test shows that one driven by AgentController may
    // rise where one with the default controller may not. A failed PutController is reported, but
    // the humanoid is still returned.
    TestHumanoid* MakeControlled(const char* name, const char* controller = "ActorTestController")
    {
        TestHumanoid* humanoid = MakeHumanoid(name);
        EXPECT_NE(PutController(*humanoid, controller), nullptr);
        return humanoid;
    }
};

TEST_F(HumanoidActorTest, ANewHumanoidStandsAtTheDefaultHeights)
{
    TestHumanoid* humanoid = MakeHumanoid("Trooper");
    EXPECT_EQ(humanoid->GetStance(), HumanoidActor::kStanceStand);
    EXPECT_EQ(humanoid->GetTargetStance(), HumanoidActor::kStanceStand);
    // Later tests rely on these three heights: the stance table, the ceiling test and the eye rule
    // all use them as plain numbers.
    EXPECT_FLOAT_EQ(humanoid->GetHeight(), 1.95f);
    EXPECT_FLOAT_EQ(humanoid->GetCrouchHeight(), 1.3f);
    EXPECT_FLOAT_EQ(humanoid->GetProneHeight(), 0.6f);
    EXPECT_FLOAT_EQ(humanoid->GetRadius(), 0.35f);
}

// One row of the stance table: the stances by their codes, the length of the change in seconds and
// the height expected while it runs.
struct StanceChange
{
    int32_t mFrom;
    int32_t mTo;
    float mSeconds;
    float mHeightDuring;
};

TEST_F(HumanoidActorTest, StanceChangesTakeTheirTimeAndTheTallerHeightHoldsMeanwhile)
{
    // By their heights, 4 is standing, 2 crouching and 1 prone. A step between neighbours takes
    // 0.75 s and the whole way between standing and prone 1.5 s, the same up as down. The last
    // column is the taller of the two ends: 4 to 1 keeps 1.95, 2 to 1 keeps 1.3.
    const StanceChange kChanges[] = {
        {4, 1, 1.5f, 1.95f},  {1, 4, 1.5f, 1.95f}, {4, 2, 0.75f, 1.95f},
        {2, 4, 0.75f, 1.95f}, {2, 1, 0.75f, 1.3f}, {1, 2, 0.75f, 1.3f},
    };
    for (const StanceChange& change : kChanges)
    {
        SCOPED_TRACE(testing::Message() << change.mFrom << " to " << change.mTo);
        TestHumanoid* humanoid = MakeControlled("Mover");
        humanoid->SetStance(change.mFrom);
        Control(*humanoid).mWantedStance = change.mTo;
        // An update of no length takes in the wanted stance without using up any of the timer, so
        // the full duration can be read below.
        humanoid->Update(0.0f);
        EXPECT_EQ(humanoid->GetTargetStance(), change.mTo);
        EXPECT_FLOAT_EQ(humanoid->GetStanceTimer(), change.mSeconds);
        EXPECT_NE(humanoid->GetAnimationSignals() & HumanoidActor::kSignalStanceChange, 0u);
        EXPECT_FLOAT_EQ(humanoid->GetHeight(), change.mHeightDuring);

        // Stops 0.05 s before the end, where the old stance must still hold. The 0.1 s after it
        // passes the end, so the switch is pinned to within a tenth of a second.
        humanoid->Update(change.mSeconds - 0.05f);
        EXPECT_EQ(humanoid->GetStance(), change.mFrom);
        humanoid->Update(0.1f);
        EXPECT_EQ(humanoid->GetStance(), change.mTo);
        // The collision height is compared after OnMoved. By then the taller height of the change
        // no longer applies and the height of the new stance does.
        humanoid->OnMoved();
        EXPECT_FLOAT_EQ(humanoid->GetHeight(), humanoid->Entity::GetHeight());
    }
}

TEST_F(HumanoidActorTest, ARequestDuringAChangeIsIgnored)
{
    TestHumanoid* humanoid = MakeControlled("Mover");
    // RequestStance answers with the stance the humanoid is heading for, not with whether the
    // request was taken. The second request below therefore gets crouch back, and a caller has to
    // compare the answer with what it asked for.
    EXPECT_EQ(humanoid->RequestStance(HumanoidActor::kStanceCrouch), HumanoidActor::kStanceCrouch);
    humanoid->Update(0.5f);
    EXPECT_EQ(humanoid->RequestStance(HumanoidActor::kStanceProne), HumanoidActor::kStanceCrouch);
    EXPECT_EQ(humanoid->GetTargetStance(), HumanoidActor::kStanceCrouch);
    // 0.75 - 0.5 = 0.25: the ignored request neither restarted nor lengthened the running change.
    EXPECT_FLOAT_EQ(humanoid->GetStanceTimer(), 0.25f);
}

TEST_F(HumanoidActorTest, RisingUnderALowCeilingIsRefusedButLoweringAndAIControlAreNot)
{
    // A slab 1.5 m above the floor: room to crouch, none to stand.
    MakeCollisionBox(Box(Vector3(-5.0f, -5.0f, 1.5f), Vector3(5.0f, 5.0f, 2.0f)));

    TestHumanoid* player = MakeControlled("Player");
    player->SetStance(HumanoidActor::kStanceCrouch);
    Control(*player).mWantedStance = HumanoidActor::kStanceStand;
    // Standing needs 1.95 m and the slab leaves 1.5 m. The refusal is also written back into the
    // control's wanted stance, so the controller does not go on asking for a stance it cannot
    // have.
    EXPECT_EQ(player->RequestStance(HumanoidActor::kStanceStand), HumanoidActor::kStanceCrouch);
    EXPECT_EQ(Control(*player).mWantedStance, HumanoidActor::kStanceCrouch);
    EXPECT_EQ(player->GetTargetStance(), HumanoidActor::kStanceCrouch);
    // Going down is accepted at once, which also shows that the refused rise started no change: a
    // request during a change would have been ignored.
    EXPECT_EQ(player->RequestStance(HumanoidActor::kStanceProne), HumanoidActor::kStanceProne);

    // The same crouch under the same slab, but with the AI's controller, for which the ceiling is
    // not asked.
    TestHumanoid* soldier = MakeControlled("Soldier", "AgentController");
    soldier->SetStance(HumanoidActor::kStanceCrouch);
    EXPECT_EQ(soldier->RequestStance(HumanoidActor::kStanceStand), HumanoidActor::kStanceStand);

    // In the open the same rise is allowed, and a running action that refuses stance changes has the last word.
    TestHumanoid* outside = MakeControlled("Outside");
    // The slab reaches from -5 to 5 in x, so at 20 there is nothing overhead.
    outside->SetPlacement(Vector3(20.0f, 0.0f, 0.0f), Quaternion::Identity);
    outside->SetStance(HumanoidActor::kStanceCrouch);
    EXPECT_TRUE(outside->CanChangeStance(HumanoidActor::kStanceStand));
    auto action = std::make_unique<GateAction>();
    action->mStance = false;
    outside->SetAction(std::move(action));
    // Going prone needs no headroom, so this refusal can come only from the action.
    EXPECT_FALSE(outside->CanChangeStance(HumanoidActor::kStanceProne));
}

TEST_F(HumanoidActorTest, TheNameChoosesThePlayableCharacter)
{
    // The match ignores case and may sit anywhere in the name, and "online" counts as character 1
    // as well. With two character names in one, the lower number wins whichever is written first:
    // "YrselKovra" gives 2 and "Kovra_Corwell" gives 1.
    const struct
    {
        const char* mName;
        int mCharacter;
    } kNames[] = {
        {"kOvRa", 2},     {"Player_CORWELL", 1}, {"velnir2", 3},    {"Yrsel", 4},         {"UCFonline_3", 1},
        {"drkONLINE", 1}, {"Soldier", 0},        {"YrselKovra", 2}, {"Kovra_Corwell", 1},
    };
    // One humanoid is renamed through all the rows, so each row also has to replace the character
    // that the row before it set.
    TestHumanoid* humanoid = MakeHumanoid("Someone");
    for (const auto& row : kNames)
    {
        SCOPED_TRACE(row.mName);
        (void)humanoid->SetName(String(row.mName));
        EXPECT_EQ(humanoid->GetCharacter(), row.mCharacter);
        EXPECT_EQ(humanoid->GetOwnName(), String(row.mName));
    }
    // A rename to no character clears the bits the last one set, and only those.
    humanoid->SetFlags(humanoid->GetFlags() | kEntityAI);
    (void)humanoid->SetName(String("Soldier"));
    // The character is kept in the bits of 0xf0. The AI flag lies outside them and must survive
    // the rename.
    EXPECT_EQ(humanoid->GetFlags() & 0xf0u, 0u);
    EXPECT_NE(humanoid->GetFlags() & kEntityAI, 0u);
}

TEST_F(HumanoidActorTest, TimedStateBitsHoldForTheirTimeAndReplaceTheirOwnEntry)
{
    TestHumanoid* humanoid = MakeHumanoid("Timed");
    // The second call for 0x2000 replaces the first instead of adding to it, even though its time
    // is shorter. That leaves two entries: 0x2000 for 0.5 s and 0x4000 for 2 s.
    humanoid->AddTimedStateBits(0x2000, 1.0f);
    humanoid->AddTimedStateBits(0x2000, 0.5f);
    humanoid->AddTimedStateBits(0x4000, 2.0f);
    EXPECT_EQ(humanoid->GetTimedStateBits().GetCount(), 2);
    humanoid->UpdateTimedStateBits(0.4f);
    EXPECT_EQ(humanoid->GetAnimationState() & 0x6000u, 0x6000u);
    // Now 0.5 s have passed in all. Had the first entry of 1 s been kept, 0x2000 would still be
    // set here.
    humanoid->UpdateTimedStateBits(0.1f);
    EXPECT_EQ(humanoid->GetAnimationState() & 0x6000u, 0x4000u);
    // Only entries of exactly those bits go.
    humanoid->RemoveTimedStateBits(0x6000);
    EXPECT_EQ(humanoid->GetTimedStateBits().GetCount(), 1);
    humanoid->RemoveTimedStateBits(0x4000);
    EXPECT_EQ(humanoid->GetAnimationState() & 0x6000u, 0u);
    // Removing the last entry also gives back the array's memory, so a humanoid without timed bits
    // holds none.
    EXPECT_EQ(humanoid->GetTimedStateBits().GetCapacity(), 0);
}

TEST_F(HumanoidActorTest, AHandGrenadeGoesFirstAndTheHeldWeaponStaysSelected)
{
    MakeWeaponResource("Rifle", {actor_test::FireModeSpec{1, 30, 90, false}});
    MakeWeaponResource("Pistol", {actor_test::FireModeSpec{1, 12, 36, false}});
    MakeWeaponResource("HandGrenade", {actor_test::FireModeSpec{HumanoidActor::kHandGrenadeType, 1, 4, false}});
    TestHumanoid* humanoid = MakeHumanoid("Grenadier");
    ASSERT_TRUE(humanoid->AddWeapon(String("Pistol"), 12, 0));
    ASSERT_TRUE(humanoid->AddWeapon(String("Rifle"), 30, 0));
    // Selects the rifle by its index at this moment. The grenade added next goes to index 0 and
    // moves the rifle from 1 to 2, so the selection has to move along or the pistol would end up
    // in hand.
    humanoid->SelectWeapon(1);
    ASSERT_TRUE(humanoid->AddWeapon(String("HandGrenade"), 1, 0));
    ASSERT_EQ(humanoid->GetWeaponCount(), 3);
    EXPECT_EQ(humanoid->GetWeapon(0)->GetName(), String("HandGrenade"));
    EXPECT_EQ(humanoid->GetWeapon(1)->GetName(), String("Pistol"));
    EXPECT_EQ(humanoid->GetWeapon(2)->GetName(), String("Rifle"));
    EXPECT_EQ(humanoid->GetCurrentWeapon()->GetName(), String("Rifle"));

    EXPECT_EQ(humanoid->GiveHandGrenades(2), 2);
    // One grenade came with the weapon and two were given. The sum of clip and spare is checked,
    // so it does not matter how they are split between the two.
    EXPECT_EQ(humanoid->GetWeapon(0)->GetFireMode(0)->GetClipCount() +
                  humanoid->GetWeapon(0)->GetFireMode(0)->GetSpareAmmo(),
              3);
    TestHumanoid* unarmed = MakeHumanoid("Unarmed");
    // Without a grenade weapon there is nothing to put them in, and the answer of 0 says that none
    // were taken.
    EXPECT_EQ(unarmed->GiveHandGrenades(2), 0);
}

TEST_F(HumanoidActorTest, TheControllersLineSubtitleAndUsePressReachTheGame)
{
    Counted<SoundResource> line(new SoundResource());
    (void)line->SetName(String("line"));
    // The speech is given by name only, so the sound has to be in the database before the update
    // looks it up.
    mDatabase->AddObject(line.Get());
    TestHumanoid* humanoid = MakeControlled("Talker");
    ControlState& control = Control(*humanoid);
    control.mSpeechName = String("line");
    control.mSubtitleText = String("@0,2Over here");
    control.mUseButton.Write(true);
    // Cleared after the setup, so that only calls made by the two updates are compared.
    mServices.mTranscript.Clear();
    humanoid->Update(1.0f / 30.0f);
    // The line and the subtitle are emptied for the second frame while the button stays down.
    // Anything logged twice below would thus come from the button.
    control.mSpeechName = String();
    control.mSubtitleText = String();
    control.mUseButton.Write(true);
    humanoid->Update(1.0f / 30.0f);
    std::vector<std::string> game;
    for (const std::string& entry : mServices.mTranscript.GetLines())
    {
        // rfind with position 0 tests for a prefix. Other services log here too, and their entries
        // are left out so that the exact comparison does not depend on them.
        if (entry.rfind("GameSystem.", 0) == 0 || entry.rfind("GameSoundPlayer.CreateInstance", 0) == 0)
        {
            game.push_back(entry);
        }
    }
    // The press counts once, however long the button is held.
    EXPECT_EQ(game, (std::vector<std::string>{"GameSoundPlayer.CreateInstance Talker line group 2 attached",
                                              "GameSystem.SetSubtitleText @0,2Over here",
                                              "GameSystem.AddUseButtonActor Talker"}));
    mDatabase->RemoveObject(line.Get());
}

TEST_F(HumanoidActorTest, WithoutAnEyeBoneTheEyeIsAtTheHeightRule)
{
    TestHumanoid* humanoid = MakeHumanoid("Looker", false);
    ASSERT_NE(PutController(*humanoid, "ActorTestController"), nullptr);
    humanoid->SetPlacement(Vector3(1.0f, 2.0f, 3.0f), Quaternion::Identity);
    humanoid->Update(0.0f);
    // The eye sits at 0.94 of the height above the feet: standing at z = 3 that is 3 + 1.833 =
    // 4.833, and prone below it is 3 + 0.564 = 3.564.
    EXPECT_NEAR(humanoid->GetEyeInfo().mPosition.z, 3.0f + 0.94f * 1.95f, 1e-5f);
    humanoid->SetStance(HumanoidActor::kStanceProne);
    humanoid->Update(0.0f);
    EXPECT_NEAR(humanoid->GetEyeInfo().mPosition.z, 3.0f + 0.94f * 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(humanoid->GetEyeInfo().mPosition.x, 1.0f);
}

TEST_F(HumanoidActorTest, AnActionThatReportsItsEndIsDeletedByTheNextUpdate)
{
    TestHumanoid* humanoid = MakeHumanoid("Actor", false);
    auto action = std::make_unique<GateAction>();
    // The humanoid takes ownership with SetAction, so this bare pointer is the test's only handle
    // on the action. It must not be followed once the action has reported its end and been
    // deleted.
    GateAction* gates = action.get();
    humanoid->SetAction(std::move(action));
    humanoid->Update(1.0f / 30.0f);
    EXPECT_EQ(humanoid->GetAction(), gates);
    // Changed between two updates: the next one asks the action, hears that it has ended and
    // deletes it in the same step.
    gates->mKeepRunning = false;
    humanoid->Update(1.0f / 30.0f);
    EXPECT_EQ(humanoid->GetAction(), nullptr);
}

TEST_F(HumanoidActorTest, ADeadBodyIsRemovableAfterTenSecondsUnlessAPlayersOrInAVehicle)
{
    TestHumanoid* soldier = MakeHumanoid("Soldier");
    TestHumanoid* player = MakeHumanoid("Player");
    player->SetFlags(player->GetFlags() | kEntityPlayer);
    EXPECT_FALSE(soldier->IsRemovable());
    soldier->Kill();
    player->Kill();
    ASSERT_FALSE(soldier->IsAlive());
    EXPECT_FLOAT_EQ(soldier->GetCorpseTimer(), HumanoidActor::kCorpseTime);
    // Nine steps of 1 s and one of 0.9 s bring the soldier to 9.9 s, just under the limit. The 0.2
    // s after that passes it at 10.1 s, and the player gets to 10.2 s.
    for (int second = 0; second < 9; ++second)
    {
        soldier->Update(1.0f);
        player->Update(1.0f);
    }
    soldier->Update(0.9f);
    EXPECT_FALSE(soldier->IsRemovable());
    soldier->Update(0.2f);
    player->Update(1.2f);
    EXPECT_TRUE(soldier->IsRemovable());
    EXPECT_FALSE(player->IsRemovable());
    // The player's body serves as the vehicle here. The soldier's time has already run out, so
    // being in a vehicle is asked anew at each call and does not reset the timer.
    soldier->SetVehicle(player);
    EXPECT_FALSE(soldier->IsRemovable());
    soldier->SetVehicle(nullptr);
}

TEST_F(HumanoidActorTest, TheAimSpeedDivisorSlowsTurningAndTheResetRestoresIt)
{
    TestHumanoid* humanoid = MakeHumanoid("Aimer");
    humanoid->SetMaxTurnSpeedDegrees(3.0f * Actor::kRadiansToDegrees);
    humanoid->SetAimSpeedDivisor(2.0f);
    // The speed is set in degrees and read in radians per second: 3 divided by 2 gives 1.5.
    EXPECT_NEAR(humanoid->GetMaxTurnSpeed(), 1.5f, 1e-5f);
    // These calls set one piece of state each, including a stance change that is still under way,
    // so that the reset has something to undo in every check below.
    humanoid->SetMounted();
    humanoid->SetViewMode(2);
    humanoid->AddTimedStateBits(HumanoidActor::kStateStunned, 3.0f);
    humanoid->RequestStance(HumanoidActor::kStanceProne);
    // Despite its name this is the reset: it also drops the mount, the view mode, the timed bits
    // and the running stance change. The old divisor moves to the previous one, and a stance timer
    // of -1 means that no change is running.
    humanoid->StopAllSounds();
    EXPECT_FLOAT_EQ(humanoid->GetAimSpeedDivisor(), 1.0f);
    EXPECT_FLOAT_EQ(humanoid->GetPreviousAimSpeedDivisor(), 2.0f);
    EXPECT_FALSE(humanoid->IsMounted());
    EXPECT_EQ(humanoid->GetViewMode(), 0);
    EXPECT_EQ(humanoid->GetStance(), HumanoidActor::kStanceStand);
    EXPECT_FLOAT_EQ(humanoid->GetStanceTimer(), -1.0f);
    EXPECT_TRUE(humanoid->GetTimedStateBits().IsEmpty());
    EXPECT_EQ(humanoid->GetAnimationState() & HumanoidActor::kStateStunned, 0u);
}

TEST_F(HumanoidActorTest, SprintingNeedsAStandingForwardRunWithNoActionAndTheGrenadeNotInHand)
{
    MakeWeaponResource("Rifle", {actor_test::FireModeSpec{1, 30, 90, false}});
    MakeWeaponResource("HandGrenade", {actor_test::FireModeSpec{HumanoidActor::kHandGrenadeType, 1, 4, false}});
    TestHumanoid* humanoid = MakeControlled("Runner");
    ASSERT_TRUE(humanoid->AddWeapon(String("Rifle"), 30, 0));
    humanoid->SelectWeapon(0);
    ASSERT_TRUE(humanoid->AddWeapon(String("HandGrenade"), 1, 0));
    ControlState& control = Control(*humanoid);
    // The grenade went to index 0, so the rifle is now at 1. Here and below the controller's index
    // decides which weapon is in hand.
    control.mWeaponIndex = 1;
    // Holds the move and sprint buttons, runs one frame and answers whether the sprint bit is set
    // afterwards. The bit must be decided anew each frame, since the checks switch it on and off.
    auto sprints = [&](float forward, float strafe)
    {
        control.mMoving.Write(true);
        control.mSprint.Write(true);
        control.mForward = forward;
        control.mStrafe = strafe;
        humanoid->Update(1.0f / 30.0f);
        return (humanoid->GetAnimationState() & HumanoidActor::kStateSprinting) != 0;
    };
    EXPECT_TRUE(sprints(1.0f, 0.1f));
    // Some sideways movement is allowed: 0.1 passes and 0.3 does not, so the limit lies between
    // them.
    EXPECT_FALSE(sprints(1.0f, 0.3f));
    EXPECT_FALSE(sprints(-1.0f, 0.0f));
    actor_test::ActorWeaponInstance* rifle = RttiCast<actor_test::ActorWeaponInstance>(humanoid->GetWeapon(1));
    rifle->Mode(0)->mReloading = true;
    // From here on each obstacle is removed before the next is tried, so each refusal has a single
    // cause.
    EXPECT_FALSE(sprints(1.0f, 0.0f));
    rifle->Mode(0)->mReloading = false;
    control.mWeaponIndex = 0;
    EXPECT_FALSE(sprints(1.0f, 0.0f));
    control.mWeaponIndex = 1;
    humanoid->SetStance(HumanoidActor::kStanceCrouch);
    EXPECT_FALSE(sprints(1.0f, 0.0f));
    humanoid->SetStance(HumanoidActor::kStanceStand);
    humanoid->SetAction(std::make_unique<GateAction>());
    EXPECT_FALSE(sprints(1.0f, 0.0f));
    humanoid->SetAction(nullptr);
    // With every obstacle gone the sprint comes back, which shows that none of them left a lasting
    // block.
    EXPECT_TRUE(sprints(1.0f, 0.0f));
}

TEST_F(HumanoidActorTest, ARunningActionThatRefusesFiringKeepsEveryFireModeFromFiring)
{
    TestHumanoid* humanoid = MakeHumanoid("Gunner", false);
    EXPECT_TRUE(humanoid->CanFire(0));
    auto action = std::make_unique<GateAction>();
    GateAction* gate = action.get();
    humanoid->SetAction(std::move(action));
    // An action alone does not stop firing: it is asked, and this one agrees until mFiring is
    // cleared. Both modes are then refused, and both checks need the same action still set.
    EXPECT_TRUE(humanoid->CanFire(0));
    gate->mFiring = false;
    EXPECT_FALSE(humanoid->CanFire(0));
    EXPECT_FALSE(humanoid->CanFire(1));
    humanoid->SetAction(nullptr);
    EXPECT_TRUE(humanoid->CanFire(1));
}

TEST_F(HumanoidActorTest, TheCheckpointRecordKeepsTheStanceAndARecordMidChangeFinishesIt)
{
    TestHumanoid* saved = MakeHumanoid("Saved");
    EXPECT_NE(PutController(*saved, "ActorTestController"), nullptr);
    saved->SetStance(HumanoidActor::kStanceCrouch);
    // Saved with crouch as the current stance and prone as the target, and with no update in
    // between, so the change has not moved at all.
    saved->RequestStance(HumanoidActor::kStanceProne);
    saved->SetHeldWeaponDrawn(false);
    CheckpointStream stream;
    saved->SaveState(stream);

    TestHumanoid* loaded = MakeHumanoid("Loaded");
    loaded->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    // A new humanoid stands, so prone here can come only from the record. Loading puts the target
    // in both places rather than going on with the change.
    EXPECT_EQ(loaded->GetStance(), HumanoidActor::kStanceProne);
    EXPECT_EQ(loaded->GetTargetStance(), HumanoidActor::kStanceProne);
    EXPECT_FALSE(loaded->IsHeldWeaponDrawn());
}

TEST_F(HumanoidActorTest, ACheckpointRecordCutShortOrWithABadStanceIsRefusedAndChangesNothing)
{
    TestHumanoid* saved = MakeHumanoid("Saved");
    (void)saved->Teleport(Vector3(5.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    // The actor's record, then as much of the humanoid's nine bytes as the row keeps, or stances that are none. The
    // actor's part is whole, but the record is refused, so the humanoid takes none of it: not the actor's place, not
    // the stand of the actor's reset, not the crouch of the short rows, not the wrong stances, not the drawn weapon.
    const struct
    {
        int32_t mStances[2];
        int mBytes;
    } kRecords[] = {{{2, 2}, 8}, {{2, 2}, 4}, {{2, 2}, 0}, {{3, 4}, 9}, {{4, 0}, 9}};
    // The nine bytes are two stances of four bytes each and one byte for the drawn weapon. Keeping
    // 8 loses the weapon byte, 4 also the second stance and 0 everything. The last two rows are
    // whole, but 3 and 0 are not stances.
    for (const auto& row : kRecords)
    {
        SCOPED_TRACE(testing::Message() << row.mStances[0] << " " << row.mStances[1] << " " << row.mBytes);
        CheckpointStream stream;
        // The qualified call writes just the base class's part of the record, so the rest can be
        // made up byte by byte below.
        saved->Actor::SaveState(stream);
        uint8_t tail[9] = {};
        memcpy(tail, row.mStances, sizeof row.mStances);
        // Drawn, the opposite of what the loaded humanoid is given, so a byte taken over by
        // mistake would show.
        tail[8] = 1;
        stream.WriteBytes(tail, row.mBytes);
        TestHumanoid* loaded = MakeHumanoid("Loaded");
        (void)loaded->Teleport(Vector3(0.0f, 3.0f, 0.0f), Quaternion::Identity, true);
        // Prone differs both from the crouch of the short rows and from the standing of a new
        // humanoid, so any partial load changes it.
        loaded->SetStance(HumanoidActor::kStanceProne);
        loaded->SetHeldWeaponDrawn(false);
        loaded->LoadState(stream);
        // The stream is marked as failed for the bad stances too, although all their bytes could
        // be read. A caller thus has one thing to check for either kind of bad record.
        EXPECT_TRUE(stream.HasReadFailed());
        EXPECT_EQ(loaded->GetPosition(), Vector3(0.0f, 3.0f, 0.0f));
        EXPECT_EQ(loaded->GetStance(), HumanoidActor::kStanceProne);
        EXPECT_EQ(loaded->GetTargetStance(), HumanoidActor::kStanceProne);
        EXPECT_FALSE(loaded->IsHeldWeaponDrawn());
    }
}

TEST_F(HumanoidActorTest, TheResourceMakesItsInstancesByClassName)
{
    Counted<HumanoidActorResource> resource(new HumanoidActorResource());
    (void)resource->SetName(String("Soldier"));
    CoreObject* made = resource->CreateInstance(mDatabase, true);
    ASSERT_NE(made, nullptr);
    // The resource hands back a plain CoreObject. The cast gives null for another class, so this
    // checks the type that was really made.
    EXPECT_NE(RttiCast<ThirdPersonHumanoidActor>(made), nullptr);
}

} // namespace

namespace
{

using humanoid_test::TestHumanoid;

class HumanoidFaceTest : public HumanoidWorld
{
protected:
    // Puts the camera at the given distance along +y and 1.7 up, looking back at the humanoid.
    // Blinking depends on the last view given, so this has to come before the phase that is to be
    // tested.
    static void SeenFrom(TestHumanoid& humanoid, float distance)
    {
        float result[4] = {};
        humanoid.UpdateForView(humanoid.GetPosition() + Vector3(0.0f, distance, 1.7f), Vector3(0.0f, -1.0f, 0.0f), true,
                               result);
    }
};

TEST_F(HumanoidFaceTest, BlinksRiseAndFallOnlyWhileACameraIsNear)
{
    TestHumanoid* humanoid = MakeHumanoid("Face");
    // Steps fine enough to sample the top of the shortest blink; a full blink comes within 11 s whatever is drawn.
    const float dt = 1.0f / 240.0f;
    const float start = humanoid->GetBlinkTimer();
    SeenFrom(*humanoid, 20.0f);
    // From 20 away the blink timer must not move at all, which is why it is compared exactly with
    // the value read before.
    humanoid->UpdatePhase(3, dt);
    EXPECT_EQ(humanoid->GetBlinkTimer(), start);

    SeenFrom(*humanoid, 2.0f);
    float highest = 0.0f;
    bool closedAndOpened = false;
    // 240 * 12 steps of 1/240 s make 12 s, a little more than the longest wait and blink together.
    // Even a blink of 0.1 s is met by about 24 steps, enough to see it pass 0.8.
    for (int frame = 0; frame < 240 * 12 && !closedAndOpened; ++frame)
    {
        humanoid->UpdatePhase(3, dt);
        const float weight = humanoid->GetBlinkWeight();
        EXPECT_GE(weight, 0.0f);
        EXPECT_LE(weight, 1.0f);
        highest = std::max(highest, weight);
        // Both halves are needed: a weight of 0 is also what an eye has before its first blink, so
        // it counts only once a high weight has been seen.
        closedAndOpened = highest > 0.8f && weight == 0.0f;
    }
    EXPECT_TRUE(closedAndOpened);
    // The next blink comes 5 to 9 s later and lasts 0.1 to 0.5 s.
    EXPECT_GE(humanoid->GetBlinkTimer(), 5.0f - dt);
    EXPECT_LT(humanoid->GetBlinkTimer(), 9.0f);
    EXPECT_GE(humanoid->GetBlinkDuration(), 0.1f);
    EXPECT_LT(humanoid->GetBlinkDuration(), 0.5f);

    humanoid->Kill();
    humanoid->UpdatePhase(3, dt);
    // A dead humanoid's eyes are shut completely in the next phase, with no blink running up to
    // it.
    EXPECT_EQ(humanoid->GetBlinkWeight(), 1.0f);
}

} // namespace

namespace
{

using humanoid_test::TestHumanoid;

// A level script with a humanoid published as "bob".
class HumanoidScriptTest : public HumanoidWorld
{
protected:
    // Loads the source, publishes the humanoid and then calls the function, which looks up "bob"
    // only when it runs. The function must return a string. The text is copied into the result, so
    // it does not depend on what the script does later.
    std::string Call(const char* source, const char* function)
    {
        EXPECT_TRUE(LoadScriptSource(mScript.GetContext(), source));
        mScript.SetGlobalObject(String("bob"), mBob);
        const char* text = nullptr;
        EXPECT_TRUE(mScript.GetContext().CallFunctionWithResult(function, 's', &text))
            << function << ": " << mScript.GetContext().GetLastError().GetText();
        return text != nullptr ? text : "(nil)";
    }

    // Made by a member initializer, which runs after the HumanoidWorld base is complete, so the
    // world is ready for it.
    TestHumanoid* mBob = MakeHumanoid("Bob");
    CoreScript mScript;
};

TEST_F(HumanoidScriptTest, GetFlagAnswersTheCarriedFlagOrNil)
{
    const char* kSource = R"(
function flag() if bob:GetFlag() == nil then return "none" else return "carried" end end
)";
    EXPECT_EQ(Call(kSource, "flag"), "none");
    TestHumanoid* flag = MakeHumanoid("Flag");
    mBob->SetCarriedFlag(flag);
    EXPECT_EQ(Call(kSource, "flag"), "carried");
    // The flag leaving the level leaves the humanoid's hands.
    mBob->ReplaceReferences(flag, nullptr);
    // Asked directly and not by script: after the replacement no pointer to the flag may be left
    // in the humanoid.
    EXPECT_EQ(mBob->GetFlag(), nullptr);
}

TEST_F(HumanoidScriptTest, PlaySoundReachesTheHumanoidsOwnSpeech)
{
    Counted<SoundResource> line(new SoundResource());
    (void)line->SetName(String("line"));
    mDatabase->AddObject(line.Get());
    mServices.mTranscript.Clear();
    // The empty string is returned because Call expects a string result from the function.
    Call("function say() bob:PlaySound(\"line\", 2) return \"\" end", "say");
    // Speech plays in its own group, at the mouth, as one of the humanoid's sounds.
    const std::vector<std::string>& lines = mServices.mTranscript.GetLines();
    // Searched for among all the entries, since the script call may have logged others around it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GameSoundPlayer.CreateInstance Bob line group 2 attached"),
              lines.end());
    EXPECT_TRUE(mBob->IsPlayingSoundOfKind(2));
    EXPECT_TRUE(mBob->Halt());
    EXPECT_TRUE(mBob->IsHalted());
    // Halting lasts until this reset, which ends it together with the sounds.
    mBob->StopAllSounds();
    EXPECT_FALSE(mBob->IsHalted());
    mDatabase->RemoveObject(line.Get());
}

} // namespace
