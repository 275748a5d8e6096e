// The frame update's questions to the weapons' aim assist and the AI's threat knowledge, and the use prompt it takes
// from what the player could use.

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/ObjectMover.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AimAssistService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/entity/view/ViewHandsSupport.h"
#include "tests/support/ScriptedThreats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// A player's humanoid whose use candidate a test sets.
class UsingActor : public view_test::CharacterActor
{
    DROVMARK_DECLARE_CLASS(UsingActor)

public:
    void SetUseCandidate(Entity* candidate) { mUseCandidate.Reset(candidate); }
};

DROVMARK_DEFINE_CLASS(UsingActor, view_test::CharacterActor) {}

// Something to use: its placement hook writes the prompt and answers as the test says.
class PromptingEntity : public TestEntity
{
    DROVMARK_DECLARE_CLASS(PromptingEntity)

public:
    bool InteractionHook3(Entity*, UsePlacement& placement) override
    {
        ++mAsked;
        EXPECT_EQ(placement.mPrompt, UsePlacement::kNoPrompt);
        EXPECT_EQ(placement.mUseCode, UsePlacement::kDefaultUseCode);
        placement.mPrompt = mPrompt;
        return mAnswer;
    }

    int32_t mPrompt = 3;
    bool mAnswer = true;
    int mAsked = 0;
};

DROVMARK_DEFINE_CLASS(PromptingEntity, TestEntity) {}

// A buddy's controller with an agent.
class AgentController : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(AgentController)

public:
    CoreObject* GetAgent() const override { return mAgent; }
    CoreObject* mAgent = nullptr;
};

DROVMARK_DEFINE_CLASS(AgentController, ActorControllerImp) {}

// The weapons' assist as a test scripts it: the answer and the correction written for it, and the calls.
class ScriptedAimAssist : public AimAssistService
{
public:
    ScriptedAimAssist() { mPrevious = Install(this); }
    ~ScriptedAimAssist() override { Install(mPrevious); }

    int32_t FindTarget(Actor*, CoreObject* camera, WeaponFunctionService* fireMode, float& yaw, float& pitch) override
    {
        ++mCalls;
        mCamera = camera;
        mFireMode = fireMode;
        yaw = 0.05f;
        pitch = -0.02f;
        return mAnswer;
    }

    int32_t mAnswer = kEnemy;
    int mCalls = 0;
    CoreObject* mCamera = nullptr;
    WeaponFunctionService* mFireMode = nullptr;
    AimAssistService* mPrevious = nullptr;
};

// An action that keeps the fire buttons or lets them through.
class ButtonsAction : public view_test::GateAction
{
public:
    explicit ButtonsAction(bool buttons) { mButtons = buttons; }
};

class FirstPersonFrameQuestions : public ViewHandsWorld
{
protected:
    FirstPersonFrameQuestions()
    {
        ClassRegistry::RegisterClass(&UsingActor::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&PromptingEntity::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&AgentController::StaticClassDescriptor);
    }

    // The player as a humanoid whose use candidate the test sets, with its view.
    void MakeUsingPlayer()
    {
        AddToDatabaseCallback callback(mDatabase);
        mUser = RttiCast<UsingActor>(ClassRegistry::CreateObject(&UsingActor::StaticClassDescriptor, callback));
        mUser->SetFlags(kEntityPlayer | kEntityLocalPlayer);
        (void)mUser->SetName(String("user"));
        MsgInit init(nullptr, mDatabase);
        mUser->SendMessage(init);
        mActor = mUser;
        mView = MakeView(mUser);
    }

    // Gives the actor one controller with an agent, in place of what its stack holds.
    static AgentController* PutAgentController(Actor& actor)
    {
        // A checkpoint record of a stack with that one controller, as the stack writes it.
        CheckpointStream stream;
        const int32_t count = 1;
        stream.WriteBytes(&count, sizeof count);
        stream.WriteString(String("Actor"));
        stream.WriteString(String("AgentController"));
        const uint16_t kind = 7;
        const int32_t index = 0;
        stream.WriteBytes(&kind, sizeof kind);
        stream.WriteBytes(&index, sizeof index);
        stream.WriteString(String());
        if (!actor.GetControllers().Load(stream))
        {
            return nullptr;
        }
        return RttiCast<AgentController>(actor.GetControllers().GetTop());
    }

    UsingActor* mUser = nullptr;
};

} // namespace

// The assist is asked with the camera and the first fire mode only when the fire mode is ready in hand, unzoomed,
// without a grenade in hand and without an action that keeps the fire buttons; an enemy's correction is taken, a
// friend's is not, and when it is not asked the frame has no target and no correction.
TEST_F(FirstPersonFrameQuestions, TheAimAssistIsAskedOnlyWithAReadyFireModeInHandAndOnlyAnEnemyCorrects)
{
    ScriptedAimAssist assist;
    Counted<WorldNode> camera(new WorldNode());
    enum Setup
    {
        kReady,
        kFriend,
        kNothingFound,
        kZoomed,
        kReloading,
        kActionKeepsButtons,
        kActionLetsButtons,
        kGrenadeInHand,
        kNoWeapon,
    };
    struct Case
    {
        Setup mSetup;
        bool mAsked;
        int32_t mTarget;
        float mYaw;
    };
    const Case cases[] = {
        {kReady, true, 1, 0.05f},
        {kFriend, true, 2, 0.0f},
        {kNothingFound, true, 0, 0.0f},
        {kZoomed, false, 0, 0.0f},
        {kReloading, false, 0, 0.0f},
        {kActionKeepsButtons, false, 0, 0.0f},
        {kActionLetsButtons, true, 1, 0.05f},
        {kGrenadeInHand, false, 0, 0.0f},
        {kNoWeapon, false, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mSetup));
        MakeUsingPlayer();
        mView->SetCamera(camera.Get(), 60.0f, 1.0f);
        assist.mAnswer = c.mSetup == kFriend         ? AimAssistService::kFriend
                         : c.mSetup == kNothingFound ? AimAssistService::kNothing
                                                     : AimAssistService::kEnemy;
        actor_test::TestFireMode* held = nullptr;
        if (c.mSetup == kGrenadeInHand)
        {
            held = GiveWeapon("Grenade", 13);
        }
        else if (c.mSetup != kNoWeapon)
        {
            held = GiveWeapon("Rifle", 4);
        }
        if (c.mSetup != kNoWeapon)
        {
            ASSERT_NE(held, nullptr);
            mView->GetControlState().mWeaponIndex = 0;
        }
        if (c.mSetup == kZoomed)
        {
            mUser->SetViewMode(2);
        }
        if (c.mSetup == kReloading)
        {
            held->mReloading = true;
        }
        if (c.mSetup == kActionKeepsButtons || c.mSetup == kActionLetsButtons)
        {
            mUser->SetAction(std::make_unique<ButtonsAction>(c.mSetup == kActionLetsButtons));
        }
        // A correction left from an earlier frame never survives a frame that does not ask.
        mView->SetAimAssist(0.3f, 0.3f);
        assist.mCalls = 0;
        mView->Update(kFrame);
        EXPECT_EQ(assist.mCalls, c.mAsked ? 1 : 0);
        EXPECT_EQ(mView->GetAimAssistTarget(), c.mTarget);
        if (c.mAsked)
        {
            EXPECT_EQ(assist.mCamera, camera.Get());
            EXPECT_EQ(assist.mFireMode, static_cast<WeaponFunctionService*>(held));
        }
        // The correction reaches the hands' lag through the next aim step: the frame's values are read back here.
        EXPECT_FLOAT_EQ(mView->GetAimAssistYaw(), c.mYaw);
        EXPECT_FLOAT_EQ(mView->GetAimAssistPitch(), c.mYaw != 0.0f ? -0.02f : 0.0f);
    }
    mUser->SetAction(nullptr);
}

TEST_F(FirstPersonFrameQuestions, WithoutTheWeaponsAssistNothingIsEverUnderTheView)
{
    MakeUsingPlayer();
    ASSERT_NE(GiveWeapon("Rifle", 4), nullptr);
    mView->GetControlState().mWeaponIndex = 0;
    mView->SetAimAssist(0.3f, 0.3f);
    mView->Update(kFrame);
    EXPECT_EQ(mView->GetAimAssistTarget(), 0);
    EXPECT_EQ(mView->GetAimAssistYaw(), 0.0f);
    EXPECT_EQ(mView->GetAimAssistPitch(), 0.0f);
}

// What the player could use lowers the frame's action prompt to what its placement hook wrote, whatever the hook
// answers; while an action runs, or with nothing to use, the prompt stays none.
TEST_F(FirstPersonFrameQuestions, TheUseCandidatesPromptLowersTheHudsActionPromptUnlessAnActionRuns)
{
    MakeUsingPlayer();
    AddToDatabaseCallback callback(mDatabase);
    auto* usable =
        RttiCast<PromptingEntity>(ClassRegistry::CreateObject(&PromptingEntity::StaticClassDescriptor, callback));
    struct Case
    {
        bool mCandidate;
        bool mAction;
        bool mAnswer;
        int32_t mHeld;
        int32_t mExpected;
    };
    const Case cases[] = {
        {true, false, true, HudState::kNoPrompt, 3},
        {true, false, false, HudState::kNoPrompt, 3},
        {true, false, true, 2, 2},
        {true, true, true, HudState::kNoPrompt, HudState::kNoPrompt},
        {false, false, true, HudState::kNoPrompt, HudState::kNoPrompt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mCandidate << c.mAction << c.mAnswer << c.mHeld);
        mUser->SetUseCandidate(c.mCandidate ? usable : nullptr);
        mUser->SetAction(c.mAction ? std::make_unique<ButtonsAction>(true) : nullptr);
        usable->mAnswer = c.mAnswer;
        usable->mAsked = 0;
        mView->GetHudState()->Reset();
        (void)mView->GetHudState()->SetActionPrompt(c.mHeld);
        mView->Update(kFrame);
        EXPECT_EQ(mView->GetHudState()->mActionPrompt, c.mExpected);
        EXPECT_EQ(usable->mAsked, c.mCandidate && !c.mAction ? 1 : 0);
    }
    mUser->SetAction(nullptr);
    mUser->SetUseCandidate(nullptr);
}

// Once per threat interval the AI brings the player's knowledge up to date, the first buddy's squad hears of every
// confirmed threat the player has just perceived (a denormal time counting as none), and the alert level follows.
TEST_F(FirstPersonFrameQuestions, ABuddysSquadHearsOfTheConfirmedThreatsThePlayerHasJustPerceived)
{
    MakeUsingPlayer();
    ScriptedThreats ai;
    Actor* buddy = MakeActor("buddy");
    AgentController* controller = PutAgentController(*buddy);
    ASSERT_NE(controller, nullptr);
    TestEntity agent;
    TestEntity squad;
    ai.mAgent = &agent;
    ai.mSquad = &squad;
    controller->mAgent = &agent;
    (void)mView->AddBuddy(buddy);

    TestEntity threats[6];
    const uint32_t confirmed = AIThreatReport::kValid | AIThreatReport::kConfirmed;
    const float denormal = std::numeric_limits<float>::denorm_min();
    const struct
    {
        uint32_t mFlags;
        float mTime;
        bool mDead;
        bool mReported;
    } records[] = {
        {confirmed, 0.0f, false, true}, {confirmed, denormal, false, true},           {confirmed, 0.1f, false, false},
        {confirmed, 0.0f, true, false}, {AIThreatReport::kValid, 0.0f, false, false}, {confirmed, -0.0f, false, true},
    };
    std::vector<CoreObject*> expected;
    for (size_t i = 0; i < std::size(records); ++i)
    {
        AIThreatReport report;
        report.mObject.mObject = &threats[i];
        report.mFlags = records[i].mFlags;
        report.mTimeSincePerceived = records[i].mTime;
        ai.mRecords.push_back(report);
        if (records[i].mDead)
        {
            ai.mDead = &threats[i];
        }
        if (records[i].mReported)
        {
            expected.push_back(&threats[i]);
        }
    }
    EXPECT_TRUE(mView->UpdateThreats(kFrame));
    EXPECT_EQ(ai.mLog, (std::vector<std::string>{"update", "alert"}));
    EXPECT_EQ(ai.mView, mView);
    EXPECT_EQ(ai.mOwner, mUser);
    EXPECT_FLOAT_EQ(ai.mDt, kFrame);
    EXPECT_EQ(ai.mReported, expected);

    // Not again before the interval is up.
    EXPECT_FALSE(mView->UpdateThreats(kFrame));
    EXPECT_EQ(ai.mLog.size(), 2u);

    // A buddy whose agent has no squad, or no agent at all, hears nothing; the knowledge still follows.
    ai.mReported.clear();
    ai.mSquad = nullptr;
    EXPECT_TRUE(mView->UpdateThreats(FirstPerson::kThreatInterval));
    controller->mAgent = nullptr;
    ai.mSquad = &squad;
    EXPECT_TRUE(mView->UpdateThreats(FirstPerson::kThreatInterval));
    EXPECT_TRUE(ai.mReported.empty());
    EXPECT_EQ(ai.mLog.size(), 6u);

    // An entity that leaves the world leaves the player's knowledge; the view's going ends it.
    mView->ForgetEntity(&threats[0]);
    EXPECT_EQ(ai.mRemoved, &threats[0]);
    mView->RemoveBuddy(buddy);
    FirstPerson* view = mView;
    mServices.mGameSystem.mPlayers.clear();
    mDatabase->RemoveObject(view);
    EXPECT_EQ(ai.mForgotten, std::vector<CoreObject*>{view});
}

// The player's actor tells the AI's area tracker where it stands each frame while it has a waypoint.
TEST_F(FirstPersonFrameQuestions, ThePlayerIsFiledAtItsWaypointEachFrameWhileItHasOne)
{
    MakeUsingPlayer();
    ScriptedThreats ai;
    mView->Update(kFrame);
    EXPECT_TRUE(ai.mWaypoints.empty());
    mUser->EnsureMover();
    ASSERT_NE(mUser->GetMover(), nullptr);
    mUser->GetMover()->mNavWaypoint = 17;
    mView->Update(kFrame);
    mView->Update(kFrame);
    EXPECT_EQ(ai.mWaypoints, (std::vector<uint16_t>{17, 17}));
}
