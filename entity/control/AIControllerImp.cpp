#include "entity/control/AIControllerImp.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/actor/ActorAction.h"
#include "entity/control/AIAgentService.h"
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

// The individual resource of that name in the level's database; null while the AI's classes are not registered.
CoreObject* FindAgentResource(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    ClassDescriptor* resourceClass = ClassRegistry::FindClass(String(AIControllerImp::kAgentResourceClassName));
    if (database == nullptr || resourceClass == nullptr || name.GetLength() == 0)
    {
        return nullptr;
    }
    return database->FindObject(resourceClass, name, String(), true);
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
    if (mAgent == nullptr)
    {
        return;
    }
    // Held until the AI has let go of it: the manager's list may hold the other reference.
    const Counted<CoreObject> agent = mAgent;
    mAgent = nullptr;
    if (AIAgentService* agents = AIAgentService::Get())
    {
        agents->RemoveAgent(agent.Get());
    }
}

void AIControllerImp::CreateAgent()
{
    ReleaseAgent();
    AIAgentService* agents = AIAgentService::Get();
    if (mActor == nullptr || agents == nullptr)
    {
        return;
    }
    // A name no resource has leaves the soldier without an agent, as the level asked for none it has.
    CoreObject* resource = FindAgentResource(GetConfiguredName());
    if (resource == nullptr)
    {
        return;
    }
    mAgent = agents->CreateAgent(resource);
    if (mAgent != nullptr)
    {
        agents->AttachAgent(mAgent.Get(), RttiCast<Actor>(mActor), true);
    }
}

void AIControllerImp::OnAIUpdate(MsgUpdate& message)
{
    AIAgentService* agents = AIAgentService::Get();
    if (mAgent == nullptr || agents == nullptr)
    {
        return;
    }
    // Held: the body update may end the soldier's life and with it the agent.
    const Counted<CoreObject> agent = mAgent;
    agents->UpdateAgentBody(agent.Get(), message.mTime, message.mDelta);
    if (const ControlState* body = agents->GetBodyState(agent.Get()))
    {
        TakeBodyState(*body);
    }
}

void AIControllerImp::OnHit(const HitInfo& hit)
{
    AIAgentService* agents = AIAgentService::Get();
    if (mAgent != nullptr && agents != nullptr)
    {
        agents->OnAgentHit(mAgent.Get(), hit);
    }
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
    AIAgentService* agents = AIAgentService::Get();
    const bool follows = mAgent != nullptr && agents != nullptr;
    const uint8_t flag = follows ? kAgentFollows : 0;
    stream.WriteBytes(&flag, sizeof flag);
    if (follows)
    {
        agents->SaveAgent(mAgent.Get(), stream);
    }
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
    if (flag == 0)
    {
        return;
    }
    CreateAgent();
    AIAgentService* agents = AIAgentService::Get();
    if (mAgent == nullptr || agents == nullptr)
    {
        // Its bytes cannot be passed over without an agent to read them.
        (void)stream.FailRead("Corrupt save game, the AI controller of '%s' holds an agent record no agent reads",
                              GetConfiguredName().GetText());
        return;
    }
    if (!agents->LoadAgent(mAgent.Get(), stream))
    {
        // The agent reported what was spoilt; a half-read agent is not kept.
        ReleaseAgent();
        return;
    }
    agents->AttachAgent(mAgent.Get(), RttiCast<Actor>(mActor), false);
}

void AIControllerImp::CheckState(CheckpointStream& stream) const
{
    ActorControllerImp::CheckState(stream);
    uint8_t flag = 0;
    if (!stream.ReadBytes(&flag, sizeof flag) || flag == 0)
    {
        return;
    }
    // The record is read into an agent of its own, made from the same resource, which is then let go of.
    AIAgentService* agents = AIAgentService::Get();
    CoreObject* resource = FindAgentResource(GetConfiguredName());
    Counted<CoreObject> scratch =
        agents != nullptr && resource != nullptr ? agents->CreateAgent(resource) : Counted<CoreObject>();
    if (scratch == nullptr)
    {
        (void)stream.FailRead("Corrupt save game, the AI controller of '%s' holds an agent record no agent reads",
                              GetConfiguredName().GetText());
        return;
    }
    (void)agents->LoadAgent(scratch.Get(), stream);
    agents->RemoveAgent(scratch.Get());
}
