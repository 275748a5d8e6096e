/*
 * Checks a rope's box and who is offered a climb on it. InteractionHook3 supplies the prompt,
 * heading and tolerance, and InteractionHook4 gives the final yes or no from character, position,
 * heading, loaded hands and view. Climbers are made with a view and a player entry unless a test
 * asks otherwise, and the scripted hands stand in for the animation sets.
 */
#include "level/climbs/Rope.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/view/FirstPerson.h"
#include "level/climbs/RopeResource.h"
#include "level/use/Heading.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/level/use/ScriptedHands.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float kDegree = 0.017453292f;

// A rope of length 6 at the origin, yaw 0: above its middle Kovra faces pi.
class RopeTest : public LevelObjectFixture
{
protected:
    // Loaded by default, because without this set the rope is offered to nobody.
    RopeTest() { mHands.mModelSets["Rope.Hands"] = true; }

    Rope* MakeRope()
    {
        // The length is set before CreateInstance, so the rope is built six units long.
        auto* resource = Make<RopeResource>("RopeRes");
        resource->mLength = 6;
        auto* rope = RttiCast<Rope>(resource->CreateInstance(mDatabase, true));
        Init(rope);
        return rope;
    }
    HumanoidActor* MakeClimber(uint32_t character, const Vector3& position, float heading, bool withView = true)
    {
        auto* user = Make<ThirdPersonHumanoidActor>("Climber");
        user->SetFlags(kEntityPlayer | kEntityLocalPlayer | character);
        (void)user->Teleport(position, Quaternion(0.0f, 0.0f, std::sin(heading * 0.5f), std::cos(heading * 0.5f)),
                             true);
        user->SetBinding(std::make_unique<ModelSetBinding>(user));
        if (withView)
        {
            auto* view = Make<FirstPerson>("View");
            view->SetOwner(user);
            mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{user, view, -1});
        }
        return user;
    }

    ScriptedHands mHands;
};

TEST_F(RopeTest, LengthSixGivesATwoByTwoBySixBoxAroundTheAxis)
{
    Rope* rope = MakeRope();
    EXPECT_EQ(rope->GetRopeHeight(), 6);
    const OrientedBox& box = rope->GetUseBox();
    // Half extents 1, 1, 3 about a centre at z 3 give x and y from -1 to 1 and z from 0 to 6, with
    // the axis in the middle.
    EXPECT_NEAR((box.mHalfExtents - Vector3(1.0f, 1.0f, 3.0f)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((box.mCentre - Vector3(0.0f, 0.0f, 3.0f)).Length(), 0.0f, 1e-6f);
    EXPECT_EQ(rope->GetLocalBounds()->mMax, Vector3(1.0f, 1.0f, 6.0f));
    EXPECT_EQ(rope->GetUsableAs(), Rope::kUsableAsRope);
    EXPECT_NEAR(rope->GetHeight(), 6.0f, 1e-6f);
}

TEST_F(RopeTest, OnlyKovraGrabsItAnyWayBelowTheMiddleAndFacingItAbove)
{
    struct Case
    {
        const char* mWhat;
        uint32_t mCharacter;
        Vector3 mPosition;
        float mHeading;
        bool mUsable;
    };
    // The middle is at z 3, so the rows at z 1 accept headings of 0 and 1.5 rad (about 86
    // degrees), while those at z 4 need pi to within 45 degrees. At x 1.0 the climber is exactly
    // on a side face, which does not count as inside.
    const Case cases[] = {
        {"Kovra below the middle facing away", kEntityKovra, Vector3(0.3f, 0.3f, 1.0f), 0.0f, true},
        {"Kovra below the middle sideways", kEntityKovra, Vector3(0.3f, 0.3f, 1.0f), 1.5f, true},
        {"Kovra above the middle facing it", kEntityKovra, Vector3(0.3f, 0.3f, 4.0f), kHalfTurn, true},
        {"Kovra above the middle 44 degrees off", kEntityKovra, Vector3(0.3f, 0.3f, 4.0f), kHalfTurn + 44 * kDegree,
         true},
        {"Kovra above the middle 46 degrees off", kEntityKovra, Vector3(0.3f, 0.3f, 4.0f), kHalfTurn + 46 * kDegree,
         false},
        {"Kovra above the middle facing away", kEntityKovra, Vector3(0.3f, 0.3f, 4.0f), 0.0f, false},
        {"Kovra on a face", kEntityKovra, Vector3(1.0f, 0.0f, 1.0f), 0.0f, false},
        {"Kovra beside it", kEntityKovra, Vector3(1.5f, 0.0f, 1.0f), 0.0f, false},
        {"Corwell", kEntityCorwell, Vector3(0.3f, 0.3f, 1.0f), 0.0f, false},
        {"Velnir", kEntityVelnir, Vector3(0.3f, 0.3f, 1.0f), 0.0f, false},
        {"Yrsel", kEntityYrsel, Vector3(0.3f, 0.3f, 1.0f), 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Rope* rope = MakeRope();
        HumanoidActor* user = MakeClimber(c.mCharacter, c.mPosition, c.mHeading);
        EXPECT_EQ(rope->InteractionHook4(user, int(Rope::kUsableAsRope)), c.mUsable);
        // The player entry points at the actor, so it is dropped before the actor is removed.
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
        rope->Remove();
    }
}

TEST_F(RopeTest, NotOfferedWithoutLoadedRopeHandsOrWithoutAView)
{
    Rope* rope = MakeRope();
    HumanoidActor* user = MakeClimber(kEntityKovra, Vector3(0.3f, 0.3f, 1.0f), 0.0f);
    ASSERT_TRUE(rope->InteractionHook4(user, 0x08));
    UsePlacement placement;
    ASSERT_TRUE(rope->InteractionHook3(user, placement));
    EXPECT_EQ(placement.mPrompt, Rope::kUseKind);
    // At z 1, below the middle, the tolerance is what lets any heading through; the required
    // heading is still filled in as pi.
    EXPECT_EQ(placement.mHeadingTolerance, Rope::kAnyHeading);
    EXPECT_NEAR(placement.mRequiredHeading, kHalfTurn, 1e-6f);
    mHands.mModelSets["Rope.Hands"] = false;
    EXPECT_FALSE(rope->InteractionHook4(user, 0x08));
    // Loaded again first, so that the last refusal can come only from the emptied player list.
    mHands.mModelSets["Rope.Hands"] = true;
    mServices.mGameSystem.mPlayers.clear();
    EXPECT_FALSE(rope->InteractionHook4(user, 0x08)) << "a player without a view";
}

} // namespace
