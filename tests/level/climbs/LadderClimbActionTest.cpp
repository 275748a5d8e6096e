#include "level/climbs/LadderClimbAction.h"
#include "core/object/AttributeRecord.h"
#include "entity/view/Corwell.h"
#include "level/climbs/ClimbAction.h"
#include "level/climbs/Ladder.h"
#include "level/climbs/LadderResource.h"
#include "level/use/UseTimeOut.h"
#include "sound/SoundResource.h"
#include "tests/level/climbs/ClimbFixture.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

// A ladder of height 4 at the origin, facing +y (yaw 0): its climber stands in front and faces pi; the bottom is at
// 0 and the top at 4.
class LadderClimbActionTest : public ClimbFixture
{
protected:
    Ladder* MakeLadder(bool reversed = false)
    {
        auto* resource = Make<LadderResource>("LadderRes");
        resource->mReversedTopMount = reversed;
        auto* ladder = RttiCast<Ladder>(resource->CreateInstance(mDatabase, true));
        Init(ladder);
        return ladder;
    }
    std::unique_ptr<LadderClimbAction> Start(Ladder* ladder, HumanoidActor* user)
    {
        return StartClimb<LadderClimbAction>(ladder, user, Ladder::kUsableAsLadder);
    }
    void ToClimb(LadderClimbAction& climb) { ClimbFixture::ToClimb(climb, LadderClimbAction::kClimb); }
    static void ExpectNear(const Vector3& actual, const Vector3& expected)
    {
        EXPECT_NEAR((actual - expected).Length(), 0.0f, 1e-4f) << actual.x << " " << actual.y << " " << actual.z;
    }
};

TEST(ClimbSnapTest, AClimbHeightSnapsToTheNearestWholeUnitAboveTheBottomWithinTheLadder)
{
    struct Case
    {
        float mZ;
        float mSnapped;
    };
    const Case cases[] = {{2.4f, 2.0f}, {2.5f, 3.0f}, {-0.7f, 0.0f}, {6.0f, 4.0f}, {0.49f, 0.0f}, {3.6f, 4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mZ);
        EXPECT_EQ(ClimbAction::Snap(c.mZ, 0.0f, 4.0f), c.mSnapped);
        EXPECT_EQ(ClimbAction::Snap(c.mZ + 10.0f, 10.0f, 14.0f), c.mSnapped + 10.0f);
    }
}

// The whole climb from the bottom to the top dismount, in three frame lengths: what the hands are told, where the
// climber is put, the mover, the weapon and the view, state by state.
TEST_F(LadderClimbActionTest, AClimbFromTheBottomToTheTopRunsItsStatesInOrder)
{
    for (const float dt : {1.0f / 60.0f, 0.02f, 0.0333667f})
    {
        SCOPED_TRACE(dt);
        Ladder* ladder = MakeLadder();
        HumanoidActor* user = MakeClimber(kEntityCorwell, Vector3(0.3f, 1.8f, 0.0f), kHalfTurn - 0.3f);
        mView->SetAimPitch(0.4f);
        std::unique_ptr<LadderClimbAction> climb = Start(ladder, user);
        ASSERT_NE(climb, nullptr);
        EXPECT_EQ(climb->GetHandsAnimName(), "Ladder.Hands");
        ASSERT_TRUE(climb->Update(dt));
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kApproach);
        EXPECT_NE(mView->GetFlags() & ClimbAction::kStow, 0u);
        EXPECT_EQ(MoverOf(user)->mMoveMode, ClimbAction::kClimbingMoveMode);
        EXPECT_EQ(MoverOf(user)->mGravity, 0);
        EXPECT_FALSE(climb->IsFromTop());
        ExpectNear(climb->GetTarget(), Vector3(0.0f, 1.25f, 0.0f));
        // Nothing moves before the hands begin to stow.
        ASSERT_TRUE(climb->Update(dt));
        ExpectNear(user->GetPosition(), Vector3(0.3f, 1.8f, 0.0f));
        mHands.mCurrentLength = 0.5f;
        EXPECT_FALSE(climb->HandleAnimationEvent(String("begin stow"), true));
        EXPECT_FALSE(climb->HandleAnimationEvent(String("Begin Stow"), false));
        ASSERT_TRUE(climb->Update(dt));
        int glide = 0;
        while (climb->GetState() == LadderClimbAction::kApproach && glide < 100)
        {
            ASSERT_TRUE(climb->Update(dt));
            ++glide;
        }
        // The blend reports t = 1 in the update after its elapsed time reached 0.5 (give or take the rounding of the
        // summed frames), and ends there.
        EXPECT_NEAR(glide, int(std::ceil(0.5f / dt - 1e-4f)) + 1, 1);
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kSwitchHands);
        ExpectNear(user->GetPosition(), Vector3(0.0f, 1.25f, 0.0f));
        EXPECT_NEAR(HeadingGap(user->GetYaw(), kHalfTurn), 0.0f, 1e-4f);
        EXPECT_NEAR(mView->GetAimPitch(), 0.0f, 1e-6f);
        EXPECT_EQ(mView->GetFlags() & ClimbAction::kStow, 0u);
        EXPECT_NE(mView->GetViewFlags() & FirstPerson::kViewSharedDepth, 0u);
        EXPECT_EQ(climb->GetWantedWeaponIndex(), 0);
        // The hands switch: the mount.
        ASSERT_TRUE(climb->Update(dt));
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kSwitchHands);
        mHands.mUseAnimationCurrent = true;
        mHands.mVariables.clear();
        ASSERT_TRUE(climb->Update(dt));
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kMount);
        EXPECT_EQ(climb->GetAnimationSetName(), "Ladder.");
        EXPECT_NE(mView->GetEventFlags() & ClimbAction::kMountBottom, 0u);
        EXPECT_EQ(mView->GetEventFlags() & ClimbAction::kMountTop, 0u);
        ASSERT_EQ(mHands.mVariables.size(), 1u);
        EXPECT_EQ(mHands.mVariables[0], std::make_pair(LadderClimbAction::kTopSwitchVariable, 0.0f));
        ExpectNear(user->GetPosition(), Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(mWeapon->mLimits.mHeadingRange[0], -kHalfTurn, 1e-6f);
        EXPECT_NEAR(mWeapon->mLimits.mHeadingRange[1], kHalfTurn, 1e-6f);
        mHands.mCurrentLength = 0.25f;
        while (climb->GetState() == LadderClimbAction::kMount)
        {
            ASSERT_TRUE(climb->Update(dt));
        }
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kClimb);
        EXPECT_TRUE(climb->AllowsFiring(0));
        EXPECT_FALSE(climb->AllowsButtons());
        // Up low on the ladder asks for "Move Up"; the root motion carries the climber, here by hand.
        Walk(1.0f);
        ASSERT_TRUE(climb->Update(dt));
        EXPECT_NE(mView->GetFlags() & ClimbAction::kMoveUp, 0u);
        (void)user->Teleport(Vector3(0.0f, 0.0f, 1.2f), user->GetRotation(), true);
        ASSERT_TRUE(climb->Update(dt));
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kDismount);
        EXPECT_EQ(mView->GetFlags() & ClimbAction::kMoveUp, 0u);
        EXPECT_NE(mView->GetEventFlags() & ClimbAction::kDismountTop, 0u);
        ExpectNear(climb->GetTarget(), Vector3(0.0f, 1.0f, 2.0f));
        EXPECT_FALSE(climb->AllowsFiring(0));
        Walk(0.0f);
        ASSERT_TRUE(climb->Update(dt));
        EXPECT_TRUE(climb->HandleAnimationEvent(String("System Switch"), true));
        ASSERT_TRUE(climb->Update(dt));
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kSwitchBack);
        EXPECT_EQ(climb->GetAnimationSetName(), "");
        // No collision world: the point itself, lifted.
        ExpectNear(user->GetPosition(), Vector3(0.0f, 1.0f, 2.01f));
        EXPECT_NEAR(mWeapon->mLimits.mHeadingRange[0], -0.5f, 1e-6f);
        // While the hands still show "Ladder." they are not on the set of the empty prefix: the climb waits for them.
        mHands.mUseAnimationCurrent = false;
        ASSERT_TRUE(climb->Update(dt));
        ASSERT_TRUE(climb->Update(dt));
        // Back on their own set: the end, and Stop puts the climber back on its feet.
        mHands.mUseAnimationCurrent = true;
        EXPECT_FALSE(climb->Update(dt));
        climb.reset();
        mHands.mUseAnimationCurrent = false;
        EXPECT_EQ(MoverOf(user)->mMoveMode, ClimbAction::kWalkingMoveMode);
        EXPECT_EQ(MoverOf(user)->mGravity, 1);
        EXPECT_FLOAT_EQ(MoverOf(user)->mVerticalSpeed, -0.1f);
        EXPECT_EQ(mView->GetViewFlags() & FirstPerson::kViewSharedDepth, 0u);
        EXPECT_NEAR(mView->GetAimPitch(), 0.4f, 1e-6f);
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
        ladder->Remove();
    }
}

// A climber whose 0.75 of its height reaches above the top mounts from the top; on a ladder whose top is mounted
// from the back it glides 0.75 behind the box centre and faces yaw.
TEST_F(LadderClimbActionTest, AClimberReachingAboveTheTopMountsFromTheTop)
{
    struct Case
    {
        const char* mWhat;
        bool mReversed;
        Vector3 mPosition;
        Vector3 mTarget;
        float mHeading;
    };
    const Case cases[] = {
        {"ordinary", false, Vector3(0.0f, 1.5f, 3.5f), Vector3(0.0f, 1.25f, 4.0f), kHalfTurn},
        {"reversed", true, Vector3(0.0f, -0.5f, 3.5f), Vector3(0.0f, -0.25f, 4.0f), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Ladder* ladder = MakeLadder(c.mReversed);
        HumanoidActor* user = MakeClimber(kEntityCorwell, c.mPosition, c.mHeading);
        ASSERT_GT(3.5f + 0.75f * user->GetHeight(), 4.0f);
        std::unique_ptr<LadderClimbAction> climb = Start(ladder, user);
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_TRUE(climb->IsFromTop());
        EXPECT_EQ(climb->IsReversed(), c.mReversed);
        ExpectNear(climb->GetTarget(), c.mTarget);
        mHands.mCurrentLength = 0.0f;
        (void)climb->HandleAnimationEvent(String("Begin Stow"), true);
        ASSERT_TRUE(climb->Update(kFrame));
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_NEAR(HeadingGap(user->GetYaw(), c.mHeading), 0.0f, 1e-4f);
        mHands.mUseAnimationCurrent = true;
        mHands.mVariables.clear();
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_NE(mView->GetEventFlags() & ClimbAction::kMountTop, 0u);
        ASSERT_EQ(mHands.mVariables.size(), 1u);
        EXPECT_EQ(mHands.mVariables[0].second, c.mReversed ? 1.0f : 0.0f);
        climb.reset();
        mHands.mUseAnimationCurrent = false;
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
        ladder->Remove();
    }
}

// Down near the bottom and up near the top leave the ladder; farther away they ask the hands for another rung.
TEST_F(LadderClimbActionTest, UpAndDownAtTheEndsDismountElsewhereTheyMoveARung)
{
    struct Case
    {
        const char* mWhat;
        bool mReversed;
        float mZ;
        float mWalk;
        int32_t mState;
        uint32_t mMotion;
        uint32_t mEvent;
        Vector3 mTarget;
    };
    const Case cases[] = {
        {"down below 0.9", false, 0.85f, -1.0f, LadderClimbAction::kDismount, 0, ClimbAction::kDismountBottom,
         Vector3(0.0f, 1.25f, 0.0f)},
        {"down at 0.9", false, 0.9f, -1.0f, LadderClimbAction::kClimb, ClimbAction::kMoveDown, 0, Vector3()},
        {"up more than 2.9 below the top", false, 1.05f, 1.0f, LadderClimbAction::kClimb, ClimbAction::kMoveUp, 0,
         Vector3()},
        {"up closer to the top", false, 1.2f, 1.0f, LadderClimbAction::kDismount, 0, ClimbAction::kDismountTop,
         Vector3(0.0f, 1.0f, 2.0f)},
        {"up closer to a reversed top", true, 1.2f, 1.0f, LadderClimbAction::kDismount, 0, ClimbAction::kDismountTop,
         Vector3(0.0f, -1.0f, 4.0f)},
        {"half a push", false, 0.5f, -0.4f, LadderClimbAction::kClimb, 0, 0, Vector3()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Ladder* ladder = MakeLadder(c.mReversed);
        HumanoidActor* user = MakeClimber(kEntityKovra, Vector3(0.0f, 1.25f, 0.0f), kHalfTurn);
        std::unique_ptr<LadderClimbAction> climb = Start(ladder, user);
        ToClimb(*climb);
        (void)user->Teleport(Vector3(0.0f, 0.0f, c.mZ), user->GetRotation(), true);
        mView->SetEventFlags(0);
        Walk(c.mWalk);
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_EQ(climb->GetState(), c.mState);
        EXPECT_EQ(mView->GetFlags() & (ClimbAction::kMoveUp | ClimbAction::kMoveDown), c.mMotion);
        EXPECT_EQ(mView->GetEventFlags(), c.mEvent);
        if (c.mState == LadderClimbAction::kDismount)
        {
            ExpectNear(climb->GetTarget(), c.mTarget);
        }
        Walk(0.0f);
        climb.reset();
        mHands.mUseAnimationCurrent = false;
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
        ladder->Remove();
    }
}

// The dismount brings the view back to heading 0 and pitch 0 over 0.5 s, the shorter way round, and the height is
// held within the ladder meanwhile.
TEST_F(LadderClimbActionTest, TheDismountTurnsTheViewBackStraightTheShorterWay)
{
    Ladder* ladder = MakeLadder();
    HumanoidActor* user = MakeClimber(kEntityCorwell, Vector3(0.0f, 1.25f, 0.0f), kHalfTurn);
    std::unique_ptr<LadderClimbAction> climb = Start(ladder, user);
    ToClimb(*climb);
    mView->SetAimYaw(-0.3f);
    mView->SetAimPitch(0.2f);
    (void)user->Teleport(Vector3(0.0f, 0.0f, 0.5f), user->GetRotation(), true);
    Walk(-1.0f);
    ASSERT_TRUE(climb->Update(kFrame));
    ASSERT_EQ(climb->GetState(), LadderClimbAction::kDismount);
    Walk(0.0f);
    float previousYaw = mView->GetAimYaw();
    float previousPitch = mView->GetAimPitch();
    for (int update = 0; update < 31; ++update)
    {
        (void)user->Teleport(Vector3(0.0f, 0.0f, -0.5f), user->GetRotation(), true);
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_GE(mView->GetAimYaw(), previousYaw - 1e-6f);
        EXPECT_LE(mView->GetAimYaw(), 1e-5f);
        EXPECT_LE(mView->GetAimPitch(), previousPitch + 1e-6f);
        EXPECT_GE(mView->GetAimPitch(), -1e-5f);
        EXPECT_GE(user->GetPosition().z, 0.0f);
        previousYaw = mView->GetAimYaw();
        previousPitch = mView->GetAimPitch();
    }
    EXPECT_NEAR(mView->GetAimYaw(), 0.0f, 1e-5f);
    EXPECT_NEAR(mView->GetAimPitch(), 0.0f, 1e-5f);
    climb.reset();
    mServices.mGameSystem.mPlayers.clear();
    user->Remove();
}

// Each wait on the hands gives up after the safety time-out (10 s of simulated time), with a report, and takes the
// normal way out: Stop, which puts the mover, gravity and the view back. Until then the climb waits.
TEST_F(LadderClimbActionTest, AWaitOnTheHandsGivesUpAfterTheSafetyTimeOut)
{
    struct Case
    {
        const char* mWhat;
        int32_t mState;
    };
    const Case cases[] = {
        {"no \"Begin Stow\"", LadderClimbAction::kApproach},
        {"hands never switch", LadderClimbAction::kSwitchHands},
        {"no \"System Switch\"", LadderClimbAction::kDismount},
        {"hands never switch back", LadderClimbAction::kSwitchBack},
    };
    ASSERT_EQ(UseTimeOut::GetSeconds(), 10.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Ladder* ladder = MakeLadder();
        HumanoidActor* user = MakeClimber(kEntityYrsel, Vector3(0.0f, 1.25f, 0.0f), kHalfTurn);
        std::unique_ptr<LadderClimbAction> climb = Start(ladder, user);
        mHands.mUseAnimationCurrent = false;
        mHands.mCurrentLength = 0.0f;
        ASSERT_TRUE(climb->Update(kFrame));
        if (c.mState != LadderClimbAction::kApproach)
        {
            (void)climb->HandleAnimationEvent(String("Begin Stow"), true);
            ASSERT_TRUE(climb->Update(kFrame));
            ASSERT_TRUE(climb->Update(kFrame));
        }
        if (c.mState >= LadderClimbAction::kDismount)
        {
            mHands.mUseAnimationCurrent = true;
            ASSERT_TRUE(climb->Update(kFrame));
            ASSERT_TRUE(climb->Update(kFrame));
            ASSERT_TRUE(climb->Update(kFrame));
            Walk(-1.0f);
            ASSERT_TRUE(climb->Update(kFrame));
            Walk(0.0f);
        }
        if (c.mState == LadderClimbAction::kSwitchBack)
        {
            (void)climb->HandleAnimationEvent(String("System Switch"), true);
            ASSERT_TRUE(climb->Update(kFrame));
            mHands.mUseAnimationCurrent = false;
        }
        ASSERT_EQ(climb->GetState(), c.mState);
        SystemReportCapture capture;
        const float dt = 0.05f;
        int updates = 0;
        while (climb->Update(dt) && updates < 1000)
        {
            ++updates;
        }
        // 10 s are 200 updates of 0.05 s; the wait gives up in the update that goes past them.
        EXPECT_NEAR(updates, 200, 1);
        EXPECT_EQ(climb->GetState(), c.mState);
        EXPECT_TRUE(SystemReportCapture::Contains("gives up"));
        climb.reset();
        EXPECT_EQ(MoverOf(user)->mMoveMode, ClimbAction::kWalkingMoveMode);
        EXPECT_EQ(MoverOf(user)->mGravity, 1);
        EXPECT_EQ(mView->GetViewFlags() & FirstPerson::kViewSharedDepth, 0u);
        EXPECT_NEAR(mWeapon->mLimits.mHeadingRange[0], -0.5f, 1e-6f);
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
        ladder->Remove();
    }
}

// A stow or mount animation of length 0 (or a length that is not a number) is an instant blend: the glide ends in
// the next update with the climber on its target, never at NaN.
TEST_F(LadderClimbActionTest, AStowOfLengthZeroIsAnInstantGlide)
{
    for (const float length : {0.0f, -1.0f, std::nanf("")})
    {
        SCOPED_TRACE(length);
        Ladder* ladder = MakeLadder();
        HumanoidActor* user = MakeClimber(kEntityCorwell, Vector3(0.4f, 2.0f, 0.0f), kHalfTurn);
        std::unique_ptr<LadderClimbAction> climb = Start(ladder, user);
        ASSERT_TRUE(climb->Update(kFrame));
        mHands.mCurrentLength = length;
        (void)climb->HandleAnimationEvent(String("Begin Stow"), true);
        ASSERT_TRUE(climb->Update(kFrame));
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kSwitchHands);
        ExpectNear(user->GetPosition(), Vector3(0.0f, 1.25f, 0.0f));
        // The mount of length 0 likewise: begun and ended in one update, climbing from the next.
        mHands.mUseAnimationCurrent = true;
        ASSERT_TRUE(climb->Update(kFrame));
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kMount);
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_EQ(climb->GetState(), LadderClimbAction::kClimb);
        EXPECT_TRUE(std::isfinite(user->GetPosition().z));
        climb.reset();
        mHands.mUseAnimationCurrent = false;
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
        ladder->Remove();
    }
}

// The character's "Ladder down" plays in the group "Combat Player" from the start of the climb, starts again when it
// has finished and the climber moves a rung down, and is stopped and let go when the climb ends.
TEST_F(LadderClimbActionTest, TheCharactersLadderSoundPlaysWhileClimbing)
{
    Ladder* ladder = MakeLadder();
    auto* corwell = Make<Corwell>("Corwell");
    CoreObject* sound = Make<SoundResource>("LadderDown");
    AttributeRecord* attribute = corwell->FindAttribute("Sounds.Ladder down");
    ASSERT_NE(attribute, nullptr);
    attribute->SetValue(corwell, &sound, kAttributeReasonChange);
    HumanoidActor* user = MakeClimber(kEntityCorwell, Vector3(0.0f, 1.25f, 0.0f), kHalfTurn);
    mView->FindPlayableCharacters();
    ASSERT_EQ(mView->GetPlayableCharacter(), corwell);
    mServices.mTranscript.Clear();
    std::unique_ptr<LadderClimbAction> climb = Start(ladder, user);
    const int handle = climb->GetClimbSound();
    ASSERT_NE(handle, -1);
    const std::string started = "GameSoundPlayer.StartInstance " + std::to_string(handle);
    EXPECT_EQ(mServices.mTranscript.GetLines(),
              (std::vector<std::string>{"GameSoundPlayer.CreateInstance null LadderDown group 3", started}));
    ToClimb(*climb);
    (void)user->Teleport(Vector3(0.0f, 0.0f, 2.0f), user->GetRotation(), true);
    mServices.mSoundPlayer.SetActive(handle, false);
    mServices.mTranscript.Clear();
    Walk(-1.0f);
    ASSERT_TRUE(climb->Update(kFrame));
    EXPECT_EQ(mServices.mTranscript.GetLines(), std::vector<std::string>{started});
    // The restarted sound fades in from silence at 2 a second and stops at the effects volume.
    EXPECT_EQ(mServices.mSoundPlayer.GetInstanceVolume(handle), 0.0f);
    Walk(0.0f);
    mServices.mGameSystem.mEffectsVolume = 0.5f;
    const float dts[] = {0.1f, 0.05f, 0.2f};
    const float volumes[] = {0.2f, 0.3f, 0.5f};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(climb->Update(dts[i]));
        EXPECT_NEAR(mServices.mSoundPlayer.GetInstanceVolume(handle), volumes[i], 1e-6f);
    }
    // A finished sound is left alone.
    mServices.mSoundPlayer.SetInstanceVolume(handle, 0.25f);
    mServices.mSoundPlayer.SetActive(handle, false);
    ASSERT_TRUE(climb->Update(0.1f));
    EXPECT_EQ(mServices.mSoundPlayer.GetInstanceVolume(handle), 0.25f);
    mServices.mSoundPlayer.SetActive(handle, true);
    mServices.mGameSystem.mEffectsVolume = 1.0f;
    mServices.mTranscript.Clear();
    climb.reset();
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.StopInstance"),
              std::vector<std::string>{"GameSoundPlayer.StopInstance " + std::to_string(handle)});
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.ReleaseInstance"),
              std::vector<std::string>{"GameSoundPlayer.ReleaseInstance " + std::to_string(handle)});
    mHands.mUseAnimationCurrent = false;
    mServices.mGameSystem.mPlayers.clear();
    user->Remove();
}

// A player without a first-person view (a remote player) never starts a climb, and a climb made for one anyway ends
// at once without touching its mover.
TEST_F(LadderClimbActionTest, NoClimbWithoutAView)
{
    Ladder* ladder = MakeLadder();
    HumanoidActor* user = MakeClimber(kEntityCorwell, Vector3(0.0f, 1.25f, 0.0f), kHalfTurn, false);
    ControlState pressed;
    pressed.mUseButton.mDown = 1;
    EXPECT_EQ(ladder->InteractionHook5(user, int(Ladder::kUsableAsLadder), pressed), nullptr);
    ASSERT_NE(MoverOf(user), nullptr);
    MoverOf(user)->mMoveMode = ActorMover::kFreeOnGround;
    MoverOf(user)->mGravity = 1;
    auto climb = std::make_unique<LadderClimbAction>(user, ladder);
    EXPECT_FALSE(climb->Update(kFrame));
    climb.reset();
    EXPECT_EQ(MoverOf(user)->mMoveMode, ActorMover::kFreeOnGround);
    EXPECT_EQ(MoverOf(user)->mGravity, 1);
    user->Remove();
}

} // namespace
