#include "level/use/PlayAnimAction.h"
#include "level/use/PlayAnimAreaInstance.h"
#include "level/use/PlayAnimAreaResource.h"

#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/script/CoreScript.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "level/use/Heading.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The level script that traces the play-animation messages it finds in the queue.
class PlayAnimTraceScript : public CoreScript
{
    DROVMARK_DECLARE_CLASS(PlayAnimTraceScript)
};

DROVMARK_DEFINE_CLASS(PlayAnimTraceScript, CoreScript) {}

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// An area "Bench" at (2, 0, 1), yaw 0, playing the sequence "Sit" whose state machine knows "Speed" and "a"; a user
// wearing the loaded model set "Soldier" of its own entity resource.
class PlayAnimAreaTest : public LevelObjectFixture
{
protected:
    PlayAnimAreaTest() { ClassRegistry::RegisterClass(&PlayAnimTraceScript::StaticClassDescriptor); }

    PlayAnimAreaResource* MakeResource(bool withManager = true)
    {
        auto* resource = Make<PlayAnimAreaResource>("Sit");
        if (withManager)
        {
            auto* manager = new AnimationStateManager();
            Array<String> names;
            names.Add(String("Speed"));
            names.Add(String("a"));
            manager->SetVariableNames(names);
            resource->mAnimationManager.Reset(manager);
        }
        return resource;
    }
    PlayAnimAreaInstance* MakeArea(PlayAnimAreaResource* resource)
    {
        auto* area = RttiCast<PlayAnimAreaInstance>(resource->CreateInstance(mDatabase, true));
        area->SetName(String("Bench"));
        (void)area->Teleport(Vector3(2.0f, 0.0f, 1.0f), Quaternion::Identity, true);
        Init(area);
        return area;
    }
    HumanoidActor* MakeUser(const Vector3& position = Vector3(2.0f, 0.2f, 1.0f), bool loaded = true)
    {
        auto* resource = Make<EntityResource>("UserResource");
        ModelSet own;
        own.mName = String("Soldier");
        if (loaded)
        {
            own.mModel.Reset(new SkinnedMeshResourcePS2());
        }
        EXPECT_TRUE(resource->AddModelSet(own));
        auto* user = Make<ThirdPersonHumanoidActor>("User");
        user->SetCanUse(PlayAnimAreaInstance::kUsableAsPlayAnim);
        (void)user->Teleport(position, RotationAboutVertical(1.0f), true);
        user->SetBinding(std::make_unique<ModelSetBinding>(user));
        user->GetBinding()->SetResource(resource);
        return user;
    }
    static ControlState Press(bool fresh)
    {
        ControlState control;
        control.mUseButton.mDown = 1;
        control.mUseButton.mWasDown = fresh ? 0 : 1;
        return control;
    }
    std::unique_ptr<PlayAnimAction> Start(PlayAnimAreaInstance* area, HumanoidActor* user)
    {
        ControlState fresh = Press(true);
        ActorAction* action = area->InteractionHook5(user, int(PlayAnimAreaInstance::kUsableAsPlayAnim), fresh);
        return std::unique_ptr<PlayAnimAction>(static_cast<PlayAnimAction*>(action));
    }
    static void Wear(HumanoidActor* user, const String& name)
    {
        bool stateKept = false;
        bool skeletonChanged = false;
        ASSERT_TRUE(user->GetBinding()->ActivateModelSetByName(name, true, stateKept, skeletonChanged));
    }
};

TEST(PlayAnimVariableLineTest, ALineIsANameAnEqualsSignAndWhollyANumber)
{
    struct Case
    {
        const char* mLine;
        bool mParsed;
        const char* mName;
        float mValue;
    };
    const Case cases[] = {
        {"Speed = 1.5", true, "Speed", 1.5f},
        {"a==2", true, "a", 2.0f},
        // Only the blanks after the name go: one before it stays part of it (and names no listed variable).
        {"\tTurn\t=\t-0.25 ", true, "\tTurn", -0.25f},
        {"Turn\t=\t-0.25 ", true, "Turn", -0.25f},
        {"x=1e2", true, "x", 100.0f},
        {"a=1=2", false, "", 0.0f},
        {"abc", false, "", 0.0f},
        {"", false, "", 0.0f},
        {"a=", false, "", 0.0f},
        {"=5", false, "", 0.0f},
        {" =5", false, "", 0.0f},
        {"a=1.5x", false, "", 0.0f},
        {"a=1 2", false, "", 0.0f},
        {"a=0x10", false, "", 0.0f},
        {"a=nan", false, "", 0.0f},
        {"a=1e999", false, "", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLine);
        String name("untouched");
        float value = -7.0f;
        EXPECT_EQ(ParseVariableAssignment(String(c.mLine), name, value), c.mParsed);
        if (c.mParsed)
        {
            EXPECT_STREQ(name.GetText(), c.mName);
            EXPECT_EQ(value, c.mValue);
        }
        else
        {
            EXPECT_EQ(name, "untouched");
            EXPECT_EQ(value, -7.0f);
        }
    }
}

// The use record needs the ability 0x800; the box is fixed whatever "Extents" says and a tenth larger for the test,
// strictly inside; crouched or standing; "Enabled" plays no part.
TEST_F(PlayAnimAreaTest, UsableInsideTheFixedBoxWithTheAbilityCrouchedOrStanding)
{
    PlayAnimAreaResource* resource = MakeResource();
    auto* area = RttiCast<PlayAnimAreaInstance>(resource->CreateInstance(mDatabase, true));
    area->mExtents = Vector3(5.0f, 5.0f, 5.0f);
    (void)area->Teleport(Vector3(2.0f, 0.0f, 1.0f), Quaternion::Identity, true);
    Init(area);
    EXPECT_EQ(area->mExtents, Vector3(0.4f, 0.35f, 1.0f));
    struct Case
    {
        const char* mWhat;
        Vector3 mPosition;
        uint32_t mCanUse;
        int32_t mStance;
        bool mEnabled;
        bool mRecord;
        bool mUsable;
    };
    const Case cases[] = {
        {"inside", Vector3(2.0f, 0.3f, 0.0f), 0x800, HumanoidActor::kStanceStand, true, true, true},
        {"crouched", Vector3(2.0f, 0.3f, 0.0f), 0x800, HumanoidActor::kStanceCrouch, true, true, true},
        {"prone", Vector3(2.0f, 0.3f, 0.0f), 0x800, HumanoidActor::kStanceProne, true, true, false},
        {"disabled", Vector3(2.0f, 0.3f, 0.0f), 0x800, HumanoidActor::kStanceStand, false, true, true},
        {"without the ability", Vector3(2.0f, 0.3f, 0.0f), 0x400, HumanoidActor::kStanceStand, true, false, false},
        {"just inside the tenth more", Vector3(2.43f, 0.0f, 1.0f), 0x800, HumanoidActor::kStanceStand, true, true,
         true},
        {"beyond it", Vector3(2.45f, 0.0f, 1.0f), 0x800, HumanoidActor::kStanceStand, true, true, false},
        {"where the designer's extents would reach", Vector3(4.0f, 0.0f, 1.0f), 0x800, HumanoidActor::kStanceStand,
         true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        HumanoidActor* user = MakeUser(c.mPosition);
        user->SetCanUse(c.mCanUse);
        user->SetStance(c.mStance);
        area->SetEnabled(c.mEnabled);
        UsePlacement placement;
        EXPECT_EQ(area->InteractionHook3(user, placement), c.mRecord);
        if (c.mRecord)
        {
            EXPECT_EQ(placement.mHeadingTolerance, UsePlacement::kAnyHeading);
            EXPECT_EQ(placement.mUseCode, PlayAnimAreaInstance::kCrouchedOrStanding);
            EXPECT_NEAR((placement.mUseBox.mHalfExtents - Vector3(0.44f, 0.385f, 1.1f)).Length(), 0.0f, 1e-6f);
        }
        EXPECT_EQ(area->InteractionHook4(user, int(PlayAnimAreaInstance::kUsableAsPlayAnim)), c.mUsable);
        user->Remove();
    }
}

// Only a fresh press starts a use; a held one, a use kind of 0 or a user without the ability does not. An area whose
// resource lacks a state machine loses it at MsgInit and its use ends at once, posting nothing.
TEST_F(PlayAnimAreaTest, OnlyAFreshPressStartsAndAnAreaWithoutAStateMachineEndsAtOnce)
{
    PlayAnimAreaInstance* area = MakeArea(MakeResource());
    HumanoidActor* user = MakeUser();
    ControlState held = Press(false);
    EXPECT_EQ(area->InteractionHook5(user, int(PlayAnimAreaInstance::kUsableAsPlayAnim), held), nullptr);
    ControlState fresh = Press(true);
    EXPECT_EQ(area->InteractionHook5(user, 0, fresh), nullptr);
    user->SetCanUse(0);
    EXPECT_EQ(area->InteractionHook5(user, int(PlayAnimAreaInstance::kUsableAsPlayAnim), fresh), nullptr);
    user->SetCanUse(PlayAnimAreaInstance::kUsableAsPlayAnim);
    PlayAnimAreaInstance* bare = MakeArea(MakeResource(false));
    EXPECT_EQ(bare->GetResource(), nullptr);
    std::unique_ptr<PlayAnimAction> use = Start(bare, user);
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->GetSequenceState(), PlayAnimAction::kEnded);
    EXPECT_FALSE(use->Update(kFrame));
    EXPECT_TRUE(ScriptMessages().empty());
}

// A whole sequence: the glide (0.25 s and one update) one unit below the area, the load, "PlayAnimArea_Start" with
// the variables set, "Animation End", the user's own model set back and "PlayAnimArea_End"; immune and unable to
// fire throughout. A Lua level script reads both messages with their area and actor from the queue.
TEST_F(PlayAnimAreaTest, ASequenceGlidesPlaysAndPostsStartAndEndToTheLevelScript)
{
    PlayAnimAreaResource* resource = MakeResource();
    resource->mVariableAssignments.Add(String("Speed = 1.5"));
    resource->mVariableAssignments.Add(String("a=1=2"));
    resource->mVariableAssignments.Add(String("Unlisted = 4"));
    resource->mVariableAssignments.Add(String("abc"));
    PlayAnimAreaInstance* area = MakeArea(resource);
    HumanoidActor* user = MakeUser();
    std::unique_ptr<PlayAnimAction> use = Start(area, user);
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->GetModelSetName(), "Sequence.Sit.Soldier");
    EXPECT_EQ(use->GetSequenceState(), PlayAnimAction::kApproaching);
    int glide = 0;
    while (use->GetSequenceState() == PlayAnimAction::kApproaching && glide < 100)
    {
        EXPECT_FALSE(use->AllowsDamage(false));
        EXPECT_FALSE(use->AllowsFiring(0));
        ASSERT_TRUE(use->Update(kFrame));
        if (use->GetSequenceState() == PlayAnimAction::kApproaching)
        {
            EXPECT_TRUE(area->IsStarting());
        }
        ++glide;
    }
    EXPECT_NEAR(glide, 16, 1);
    EXPECT_TRUE(area->IsInUse());
    EXPECT_NEAR((user->GetPosition() - Vector3(2.0f, 0.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(HeadingGap(user->GetYaw(), 0.0f), 0.0f, 1e-5f);
    EXPECT_TRUE(ScriptMessages().empty());
    SystemReportCapture capture;
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_EQ(use->GetSequenceState(), PlayAnimAction::kPlaying);
    EXPECT_EQ(use->GetAnimationSetName(), "Sequence.Sit.");
    EXPECT_EQ(ScriptMessages(), std::vector<std::string>{"PlayAnimArea_Start User"});
    // The sequence's state machine takes over, and its variables come with it: the bad lines are skipped with a
    // report, the unlisted name silently.
    Wear(user, String("Sequence.Sit.Soldier"));
    ASSERT_TRUE(use->Update(kFrame));
    AnimationStateMachine* machine = user->GetBinding()->GetStateMachine();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetVariable(0), 1.5f);
    EXPECT_EQ(machine->GetVariable(1), 0.0f);
    EXPECT_TRUE(SystemReportCapture::Contains("\"a=1=2\""));
    EXPECT_TRUE(SystemReportCapture::Contains("\"abc\""));
    EXPECT_FALSE(SystemReportCapture::Contains("Unlisted"));
    EXPECT_TRUE(use->HandleAnimationEvent(String("Animation End"), false));
    EXPECT_EQ(use->GetAnimationSetName(), "");
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_EQ(area->GetUseState(), PlayAnimAreaInstance::kEnding);
    Wear(user, String("Soldier"));
    EXPECT_FALSE(use->Update(kFrame));
    EXPECT_TRUE(area->IsIdle());
    EXPECT_FALSE(use->AllowsDamage(false));
    // The level script's handler.
    auto* script = Make<PlayAnimTraceScript>("Mission");
    ASSERT_TRUE(LoadScriptSource(script->GetContext(), R"(
trace = ""
function OnMessages(queue)
    local i = 0
    while i < queue:GetMessageCount() do
        local message = queue:GetMessage(i)
        trace = trace .. message:GetID() .. " " .. message:GetSenderName() .. " " .. message:GetObjectName() .. ";"
        i = i + 1
    end
end
function get() return trace end
)"));
    ASSERT_TRUE(script->GetContext().CallFunctionWithArgs("OnMessages", "o", mQueue.Get()));
    const char* trace = nullptr;
    ASSERT_TRUE(script->GetContext().CallFunctionWithResult("get", 's', &trace));
    EXPECT_STREQ(trace, "PlayAnimArea_Start Bench User;PlayAnimArea_End Bench User;");
}

// A sequence model set that never loads ends the use after the safety time-out, posting "PlayAnimArea_End" and
// freeing the area; until then the user waits.
TEST_F(PlayAnimAreaTest, ASequenceThatNeverLoadsGivesUpAfterTheSafetyTimeOut)
{
    PlayAnimAreaInstance* area = MakeArea(MakeResource());
    HumanoidActor* user = MakeUser(Vector3(2.0f, 0.2f, 1.0f), false);
    std::unique_ptr<PlayAnimAction> use = Start(area, user);
    while (use->GetSequenceState() == PlayAnimAction::kApproaching)
    {
        ASSERT_TRUE(use->Update(kFrame));
    }
    SystemReportCapture capture;
    int waited = 0;
    while (use->Update(0.5f) && waited < 100)
    {
        ++waited;
    }
    EXPECT_EQ(waited, 20);
    EXPECT_TRUE(SystemReportCapture::Contains("gives up"));
    EXPECT_EQ(ScriptMessages(), std::vector<std::string>{"PlayAnimArea_End User"});
    EXPECT_TRUE(area->IsIdle());
}

// The reservation: one agent at a time, a busy area only for the agent holding it, let go when that agent is
// forgotten or its object goes (the reference replaced by none), never compared with a freed address.
TEST_F(PlayAnimAreaTest, AReservationIsOneAgentsAndGoesWithTheAgent)
{
    PlayAnimAreaInstance* area = MakeArea(MakeResource());
    AIOrderedObject& ordered = *area;
    LevelBoxEntity* first = MakeEntity("First", 0, Vector3());
    LevelBoxEntity* second = MakeEntity("Second", 0, Vector3());
    EXPECT_TRUE(ordered.Reserve(first));
    EXPECT_TRUE(ordered.Reserve(first));
    EXPECT_FALSE(ordered.Reserve(second));
    EXPECT_TRUE(ordered.IsReservedBy(first));
    EXPECT_EQ(ordered.Release(second), first);
    EXPECT_TRUE(ordered.IsReserved());
    area->SetUseState(PlayAnimAreaInstance::kPlaying);
    EXPECT_TRUE(ordered.Reserve(first));
    EXPECT_FALSE(ordered.Reserve(second));
    EXPECT_EQ(ordered.Release(first), first);
    EXPECT_FALSE(ordered.Reserve(first)) << "a busy area is reserved only by its holder";
    area->SetUseState(PlayAnimAreaInstance::kIdle);
    ASSERT_TRUE(ordered.Reserve(second));
    ordered.ForgetAgent(first);
    EXPECT_TRUE(ordered.IsReservedBy(second));
    ordered.ForgetAgent(second);
    EXPECT_FALSE(ordered.IsReserved());
    // The entity manager's removal of an object hands every entity the replacement of its references by none.
    ASSERT_TRUE(ordered.Reserve(second));
    area->ReplaceReferences(first, nullptr);
    EXPECT_TRUE(ordered.IsReservedBy(second));
    area->ReplaceReferences(second, nullptr);
    EXPECT_FALSE(ordered.IsReserved());
    Box bounds;
    ordered.GetOrderedBounds(bounds);
    EXPECT_EQ(bounds.mMin, Vector3(0.0f, -2.0f, -1.0f));
    EXPECT_EQ(bounds.mMax, Vector3(4.0f, 2.0f, 3.0f));
    EXPECT_EQ(ordered.GetOrderedEntity(), area);
    EXPECT_EQ(ordered.GetOrderedName(), "Bench");
}

} // namespace
