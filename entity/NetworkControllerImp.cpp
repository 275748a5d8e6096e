/*
 * Feeds replicated input to the controlled actor: each MsgUpdate looks up the actor's latest input
 * and writes it into the controller on top of that actor's stack. Without a service, an actor or
 * an input, the state stays as it was.
 */
#include "entity/NetworkControllerImp.h"

#include "core/object/ClassRegistration.h"
#include "core/object/MsgBase.h"
#include "entity/Actor.h"
#include "entity/InGameNotificationsService.h"
#include "entity/ReplicatedActorInput.h"

DROVMARK_DEFINE_CLASS(NetworkControllerImp, ActorControllerImp)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnNetworkUpdate);
}

NetworkControllerImp::NetworkControllerImp()
{
    mControlState.ClearButtons();
}

NetworkControllerImp::~NetworkControllerImp() = default;

void NetworkControllerImp::ResetControlState()
{
    mControlState.Reset();
}

void NetworkControllerImp::OnNetworkUpdate(MsgUpdate&)
{
    InGameNotificationsService* online = InGameNotificationsService::Get();
    Actor* actor = RttiCast<Actor>(GetControlled());
    ReplicatedActorInput input;
    if (online == nullptr || actor == nullptr || !online->FindReplicatedInput(actor, input))
    {
        return;
    }
    // The target is the stack's top, which need not be this controller, so the input lands in the
    // state the actor is currently driven by.
    if (ActorControllerImp* top = actor->GetControllers().GetTop())
    {
        input.ApplyTo(top->GetControlState());
    }
}
