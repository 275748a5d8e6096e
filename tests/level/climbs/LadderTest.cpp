/*
 * Checks a ladder's boxes, its use rules and its checkpoint record against fixed numbers.
 * InteractionHook3 fills in the placement a climber needs, InteractionHook4 decides whether the
 * climb is offered, and InteractionHook5 turns a press of the use button into a climb action. The
 * fixture builds a ladder from a resource and a climber from flags, position and heading, while
 * the scripted hands say which animation sets are loaded. Climbers with a view are also entered in
 * the game system's player list, so each one is forgotten before the next is made.
 */
#include "level/climbs/Ladder.h"
#include "core/object/CheckpointStream.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/view/FirstPerson.h"
#include "level/climbs/LadderResource.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/level/use/ScriptedHands.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Radians in one degree. The 44 and 46 degree rows become about 0.768 and 0.803 rad, either side
// of the 45 degree limit at 0.785.
constexpr float kDegree = 0.017453292f;

// Builds a rotation about z from half the heading, in x, y, z, w order. A heading of 0 gives the
// identity (0, 0, 0, 1); pi gives (0, 0, 1, 0) to within rounding.
Quaternion AboutVertical(float heading)
{
    return Quaternion(0.0f, 0.0f, std::sin(heading * 0.5f), std::cos(heading * 0.5f));
}

// The local player of the character bit (kEntityCorwell and the like).
uint32_t PlayerOf(uint32_t character)
{
    return kEntityPlayer | kEntityLocalPlayer | character;
}

// A ladder at the origin, facing +y (yaw 0): its climber faces pi.
class LadderTest : public LevelObjectFixture
{
protected:
    // The offer depends on this set being loaded, so it is present by default and a test that
    // wants a refusal has to change the entry itself.
    LadderTest() { mHands.mModelSets["Ladder.Hands"] = true; }

    Ladder* MakeLadder(int height = 4, bool reversed = false)
    {
        // Height and top mount are set on the resource before CreateInstance and Init, so the
        // ladder is built from the final values.
        auto* resource = Make<LadderResource>("LadderRes");
        resource->mHeight = height;
        resource->mReversedTopMount = reversed;
        auto* ladder = RttiCast<Ladder>(resource->CreateInstance(mDatabase, true));
        Init(ladder);
        return ladder;
    }
    // With withView false the actor keeps the same player flags but has neither a FirstPerson nor
    // a player entry, which is how a player without a view is set up.
    HumanoidActor* MakeClimber(uint32_t flags, const Vector3& position, float heading, bool withView = true)
    {
        auto* user = Make<ThirdPersonHumanoidActor>("Climber");
        user->SetFlags(flags);
        (void)user->Teleport(position, AboutVertical(heading), true);
        user->SetBinding(std::make_unique<ModelSetBinding>(user));
        if (withView)
        {
            auto* view = Make<FirstPerson>("View");
            view->SetOwner(user);
            mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{user, view, -1});
        }
        return user;
    }
    void Forget(HumanoidActor* user)
    {
        // The entries hold raw pointers to the actor, so they go before the actor is removed. This
        // empties the whole list, so it suits one climber at a time.
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
    }

    ScriptedHands mHands;
};

TEST_F(LadderTest, HeightFourBoxIsOnePointTwoByOneByFourInFrontOfTheOrigin)
{
    Ladder* ladder = MakeLadder();
    const OrientedBox& body = ladder->GetBodyUseBox();
    // Centre plus and minus half extents gives x -0.6 to 0.6, y 0 to 1 and z 0 to 4: the box
    // stands on the origin and lies wholly on the +y side. The local bounds below state the same
    // box as corners.
    EXPECT_NEAR((body.mHalfExtents - Vector3(0.6f, 0.5f, 2.0f)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((body.mCentre - Vector3(0.0f, 0.5f, 2.0f)).Length(), 0.0f, 1e-6f);
    const OrientedBox& top = ladder->GetTopUseBox();
    // Spans z 4 to 5, starting where the body box ends, and y -1 to 1, so unlike the body box it
    // also reaches behind the ladder.
    EXPECT_NEAR((top.mHalfExtents - Vector3(0.5f, 1.0f, 0.5f)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((top.mCentre - Vector3(0.0f, 0.0f, 4.5f)).Length(), 0.0f, 1e-6f);
    const Box* local = ladder->GetLocalBounds();
    EXPECT_EQ(local->mMin, Vector3(-0.6f, 0.0f, 0.0f));
    EXPECT_EQ(local->mMax, Vector3(0.6f, 1.0f, 4.0f));
    EXPECT_EQ(ladder->GetUsableAs(), Ladder::kUsableAsLadder);
    EXPECT_NEAR(ladder->GetHeight(), 4.0f, 1e-6f);
    // The radius comes from the horizontal half extents alone, sqrt(0.6 * 0.6 + 0.5 * 0.5), about
    // 0.78; the height plays no part in it.
    EXPECT_NEAR(ladder->GetRadius(), std::sqrt(0.36f + 0.25f), 1e-6f);
}

TEST_F(LadderTest, PlayersStandingInFrontFacingTheLadderWithinFortyFiveDegreesMayClimb)
{
    struct Case
    {
        const char* mWhat;
        uint32_t mFlags;
        float mHeading;
        int32_t mStance;
        bool mSprinting;
        bool mUsable;
    };
    // Rows mostly differ from the first in one respect, so a failure points at one rule. The last
    // keeps the local player and character bits and lacks kEntityPlayer alone.
    const Case cases[] = {
        {"Corwell facing it", PlayerOf(kEntityCorwell), kHalfTurn, HumanoidActor::kStanceStand, false, true},
        {"Kovra", PlayerOf(kEntityKovra), kHalfTurn, HumanoidActor::kStanceStand, false, true},
        {"Yrsel", PlayerOf(kEntityYrsel), kHalfTurn, HumanoidActor::kStanceStand, false, true},
        {"Velnir", PlayerOf(kEntityVelnir), kHalfTurn, HumanoidActor::kStanceStand, false, false},
        {"44 degrees off", PlayerOf(kEntityCorwell), kHalfTurn + 44.0f * kDegree, HumanoidActor::kStanceStand, false,
         true},
        {"44 degrees the other way", PlayerOf(kEntityCorwell), kHalfTurn - 44.0f * kDegree, HumanoidActor::kStanceStand,
         false, true},
        {"46 degrees off", PlayerOf(kEntityCorwell), kHalfTurn + 46.0f * kDegree, HumanoidActor::kStanceStand, false,
         false},
        {"46 degrees the other way", PlayerOf(kEntityCorwell), kHalfTurn - 46.0f * kDegree, HumanoidActor::kStanceStand,
         false, false},
        {"crouched", PlayerOf(kEntityCorwell), kHalfTurn, HumanoidActor::kStanceCrouch, false, false},
        {"not a player", kEntityLocalPlayer | kEntityCorwell, kHalfTurn, HumanoidActor::kStanceStand, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Ladder* ladder = MakeLadder();
        // Half way through the body box in y and exactly on its lower face at z 0, which still
        // counts as in reach.
        HumanoidActor* user = MakeClimber(c.mFlags, Vector3(0.0f, 0.5f, 0.0f), c.mHeading);
        user->SetStance(c.mStance);
        user->CurrentControlState().mSprint.mDown = c.mSprinting ? 1 : 0;
        EXPECT_EQ(ladder->InteractionHook4(user, int(Ladder::kUsableAsLadder)), c.mUsable);
        user->CurrentControlState().mSprint.mDown = 0;
        ControlState pressed;
        pressed.mUseButton.mDown = 1;
        // A press starts a climb for any player but Velnir; the other tests were the offer's.
        const bool starts = (c.mFlags & kEntityPlayer) != 0 && (c.mFlags & kEntityVelnir) == 0;
        // The hook hands over a raw pointer that the caller owns. The crouched and 46 degree rows
        // show the split between the hooks: InteractionHook4 refuses them, yet a press still
        // yields an action.
        std::unique_ptr<ActorAction> climb(ladder->InteractionHook5(user, int(Ladder::kUsableAsLadder), pressed));
        EXPECT_EQ(climb != nullptr, starts);
        // The action is destroyed while its climber and ladder still exist.
        climb.reset();
        Forget(user);
        ladder->Remove();
    }
}

TEST_F(LadderTest, SprintingClimberIsRefusedUntilItStopsSprinting)
{
    Ladder* ladder = MakeLadder();
    HumanoidActor* user = MakeClimber(PlayerOf(kEntityCorwell), Vector3(0.0f, 0.5f, 0.0f), kHalfTurn);
    user->GetControllers().Push(&DummyControllerImp::StaticClassDescriptor);
    ASSERT_NE(user->GetControllers().GetTop(), nullptr);
    // Place, heading and stance stay the same through both calls, so the change of answer comes
    // from the sprint button.
    user->CurrentControlState().mSprint.mDown = 1;
    EXPECT_FALSE(ladder->InteractionHook4(user, 0x10));
    user->CurrentControlState().mSprint.mDown = 0;
    EXPECT_TRUE(ladder->InteractionHook4(user, 0x10));
    Forget(user);
}

// Behind a ladder whose top is mounted from the back only the top box counts, facing yaw; behind an ordinary one the
// body box and yaw + pi still apply.
TEST_F(LadderTest, BehindAReversedTopLadderOnlyTheTopBoxCountsFacingYaw)
{
    struct Case
    {
        const char* mWhat;
        bool mReversed;
        Vector3 mPosition;
        float mHeading;
        bool mTopBox;
        bool mUsable;
    };
    // The first row stands at y -0.5, z 4.2, inside the top box, but an ordinary ladder still
    // answers with its body box, which starts at y 0, so it is refused. The reversed ladder
    // accepts the same spot at heading 0. At z 0 behind it the heading fits, but the top box
    // begins only at z 4.
    const Case cases[] = {
        {"ordinary, above the top behind", false, Vector3(0.0f, -0.5f, 4.2f), 0.0f, false, false},
        {"ordinary, in front", false, Vector3(0.0f, 0.5f, 1.0f), kHalfTurn, false, true},
        {"reversed, above the top behind facing yaw", true, Vector3(0.0f, -0.5f, 4.2f), 0.0f, true, true},
        {"reversed, above the top behind facing back", true, Vector3(0.0f, -0.5f, 4.2f), kHalfTurn, true, false},
        {"reversed, behind at the bottom", true, Vector3(0.0f, -0.5f, 0.0f), 0.0f, true, false},
        {"reversed, in front", true, Vector3(0.0f, 0.5f, 1.0f), kHalfTurn, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Ladder* ladder = MakeLadder(4, c.mReversed);
        HumanoidActor* user = MakeClimber(PlayerOf(kEntityCorwell), c.mPosition, c.mHeading);
        UsePlacement placement;
        // A placement is filled in even for rows that are then refused: it says which box and
        // heading apply, and InteractionHook4 judges the climber against them.
        ASSERT_TRUE(ladder->InteractionHook3(user, placement));
        EXPECT_EQ(placement.mPrompt, Ladder::kUseKind);
        // The centres, (0, 0.5, 2) and (0, 0, 4.5), are enough to tell the two boxes apart.
        EXPECT_EQ(placement.mUseBox.mCentre == ladder->GetTopUseBox().mCentre, c.mTopBox);
        EXPECT_NEAR(placement.mRequiredHeading, c.mTopBox ? 0.0f : kHalfTurn, 1e-6f);
        EXPECT_EQ(ladder->InteractionHook4(user, int(Ladder::kUsableAsLadder)), c.mUsable);
        Forget(user);
        ladder->Remove();
    }
}

// Without the hands' "Ladder.Hands" (or with it not loaded) the ladder is not offered; nor to a player without a
// first-person view, whom a climb could not drive.
TEST_F(LadderTest, NotOfferedWithoutLoadedLadderHandsOrWithoutAView)
{
    Ladder* ladder = MakeLadder();
    HumanoidActor* user = MakeClimber(PlayerOf(kEntityCorwell), Vector3(0.0f, 0.5f, 0.0f), kHalfTurn);
    // Accepting first proves that the climber meets the other conditions, so the refusals that
    // follow are due to the hands.
    ASSERT_TRUE(ladder->InteractionHook4(user, 0x10));
    // Known but not loaded; clearing the map below covers a set that is not known at all.
    mHands.mModelSets["Ladder.Hands"] = false;
    EXPECT_FALSE(ladder->InteractionHook4(user, 0x10));
    mHands.mModelSets.clear();
    EXPECT_FALSE(ladder->InteractionHook4(user, 0x10));
    mHands.mModelSets["Ladder.Hands"] = true;
    String name;
    // Starts at a value that a successful lookup must overwrite with the current weapon's index.
    // The failed lookup at the end must in turn replace that with -1 and empty the name.
    int weapon = 5;
    EXPECT_TRUE(FindUseHandsAnimation(*user, Ladder::kHandsKind, name, weapon));
    EXPECT_EQ(name, "Ladder.Hands");
    EXPECT_EQ(weapon, user->GetCurrentWeaponIndex());
    Forget(user);
    HumanoidActor* remote = MakeClimber(PlayerOf(kEntityCorwell), Vector3(0.0f, 0.5f, 0.0f), kHalfTurn, false);
    EXPECT_FALSE(ladder->InteractionHook4(remote, 0x10));
    EXPECT_FALSE(FindUseHandsAnimation(*remote, Ladder::kHandsKind, name, weapon));
    EXPECT_EQ(weapon, -1);
    EXPECT_EQ(name, "");
}

TEST_F(LadderTest, TheRecordRestoresTheRemovalFlagAndRefusesASpoiltOne)
{
    Ladder* ladder = MakeLadder();
    CheckpointStream stream;
    ladder->SaveState(stream);
    CheckpointStream entityOnly;
    ladder->Entity::SaveState(entityOnly);
    // The ladder adds exactly one byte to the entity's record, the removal flag, which is 0 for a
    // new ladder.
    ASSERT_EQ(stream.GetSize(), entityOnly.GetSize() + 1);
    EXPECT_EQ(stream.GetBytes()[stream.GetSize() - 1], 0);
    // Records are written whole through the ladder's own entity part, so that its table of strings and objects
    // stays the stream's.
    auto record = [&](CheckpointStream& out, const std::vector<uint8_t>& tail)
    {
        ladder->Entity::SaveState(out);
        out.WriteBytes(tail.data(), int(tail.size()));
        out.StartReading();
    };
    CheckpointStream removed;
    // This good record leaves the flag set, and the refused loads below must keep it so.
    record(removed, {1});
    ladder->LoadState(removed);
    ASSERT_FALSE(removed.HasReadFailed());
    EXPECT_TRUE(ladder->IsRemovable());
    // A flag that is neither 0 nor 1, or none at all: refused, the ladder as it was.
    const std::vector<uint8_t> tails[] = {{2}, {}};
    for (const std::vector<uint8_t>& tail : tails)
    {
        // The trace shows 1 for the flag of value 2 and 0 for the record that ends before its
        // flag.
        SCOPED_TRACE(tail.size());
        CheckpointStream bad;
        record(bad, tail);
        (void)ladder->Teleport(Vector3(9.0f, 9.0f, 9.0f), Quaternion::Identity, true);
        SystemReportCapture capture;
        ladder->LoadState(bad);
        EXPECT_TRUE(bad.HasReadFailed());
        EXPECT_TRUE(ladder->IsRemovable());
    }
}

} // namespace
