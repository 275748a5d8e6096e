#include "entity/control/AIControllerImp.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistration.h"
#include "core/object/MsgBase.h"
#include "entity/actor/Actor.h"
#include "entity/actor/ActorAction.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

DROVMARK_DEFINE_CLASS(AIControllerImp, ActorControllerImp)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnAIUpdate);
}

namespace
{

// The checkpoint's agent flag: an agent record follows.
constexpr uint8_t kAgentFollows = 1;

// The running action of the soldier when it is exactly a third-person humanoid (the bodies the AI drives).
ActorAction* ActionOf(CoreObject* actor)
{
    if (actor == nullptr ||
        actor->GetClassDescriptor()->GetNameHash() != ThirdPersonHumanoidActor::StaticClassDescriptor.GetNameHash())
    {
        return nullptr;
    }
    return static_cast<ThirdPersonHumanoidActor*>(actor)->GetAction();
}

} // namespace

AIControllerImp::AIControllerImp()
{
    mControlState.ClearButtons();
}

AIControllerImp::~AIControllerImp()
{
    ReleaseAgent();
}

void AIControllerImp::SetControlled(CoreObject* object)
{
    ActorControllerImp::SetControlled(object);
    if (object == nullptr)
    {
        ReleaseAgent();
        mControlState.Reset();
        mActor = nullptr;
        return;
    }
    mActor = object;
}

void AIControllerImp::OnOwnerDied()
{
    ResetControlState();
    ReleaseAgent();
    mControlState.Reset();
}

ActorControllerImp* AIControllerImp::Configure(int32_t kind, int32_t index, const String& name)
{
    ActorControllerImp::Configure(kind, index, name);
    if (kind == kKindPad)
    {
        return CreateInLevel(&JoystickControllerAIActorImp::StaticClassDescriptor);
    }
    if (kind == kKindAI)
    {
        CreateAgent();
    }
    return nullptr;
}

void AIControllerImp::ReleaseAgent()
{
    // The AI manager that would forget the agent comes with the agents; letting go of the reference is all there is.
    mAgent = nullptr;
}

void AIControllerImp::CreateAgent()
{
    ReleaseAgent();
    // Agents are made by the AI's individual resources (kAgentResourceClassName), which come with the AI: until then
    // no template makes one and the soldier stays without an agent, as with a name no resource has.
}

void AIControllerImp::OnAIUpdate(MsgUpdate&)
{
    // Without an agent nothing happens and the state keeps its values. An agent's think hands its body's state to
    // TakeBodyState.
}

void AIControllerImp::TakeBodyState(const ControlState& body)
{
    const int32_t oldStance = mControlState.mWantedStance;
    mControlState = body;
    ActorAction* action = ActionOf(mActor);
    if (action == nullptr)
    {
        return;
    }
    // The gates as the pad controller reads them: buttons for the fire buttons, weapon selection for reloading, the
    // move stick for movement and turning for looking.
    if (!action->AllowsControl())
    {
        mControlState.Reset();
        mControlState.mWantedStance = oldStance;
    }
    else
    {
        if (!action->AllowsButtons())
        {
            mControlState.mPrimaryFire.Clear();
            mControlState.mSecondaryFire.Clear();
            mControlState.mGrenadeThrow.Clear();
            mControlState.mSpecialItem.Clear();
        }
        if (!action->AllowsWeaponSelect())
        {
            mControlState.mReload.Clear();
            mControlState.mSecondaryReload.Clear();
        }
        if (!action->AllowsMoveStick())
        {
            mControlState.mMoving.Clear();
        }
        if (!action->AllowsTurning())
        {
            mControlState.mTurn = 0.0f;
            mControlState.mTurnToHeading = 0;
            mControlState.mTargetHeading = 0.0f;
        }
        if (!action->AllowsStanceChange())
        {
            mControlState.mWantedStance = oldStance;
        }
    }
    mControlState.mWeaponIndex = action->GetWantedWeaponIndex();
}

void AIControllerImp::TakeOver(const ControlState& previous)
{
    mControlState = previous;
    if (const Actor* actor = RttiCast<Actor>(mActor))
    {
        mControlState.mWeaponIndex = actor->GetCurrentWeaponIndex();
    }
}

void AIControllerImp::SaveState(CheckpointStream& stream)
{
    ActorControllerImp::SaveState(stream);
    // No agent exists to write its record yet, so none follows.
    const uint8_t flag = mAgent != nullptr ? kAgentFollows : 0;
    stream.WriteBytes(&flag, sizeof flag);
}

void AIControllerImp::LoadState(CheckpointStream& stream)
{
    ActorControllerImp::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    ReleaseAgent();
    mControlState.Reset();
    uint8_t flag = 0;
    if (!stream.ReadBytes(&flag, sizeof flag))
    {
        return;
    }
    if (flag != 0)
    {
        CreateAgent();
        if (mAgent == nullptr)
        {
            (void)stream.FailRead("Corrupt save game, the AI controller of '%s' holds an agent record no agent reads",
                                  GetConfiguredName().GetText());
        }
    }
}

void AIControllerImp::CheckState(CheckpointStream& stream) const
{
    ActorControllerImp::CheckState(stream);
    uint8_t flag = 0;
    if (stream.ReadBytes(&flag, sizeof flag) && flag != 0)
    {
        (void)stream.FailRead("Corrupt save game, the AI controller of '%s' holds an agent record no agent reads",
                              GetConfiguredName().GetText());
    }
}
