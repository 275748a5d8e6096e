/*
 * On each MsgUpdate, looks up the replicated input of the controlled actor and applies it to
 * whichever controller tops that actor's stack, so this controller's own state receives it only
 * while it is the top.
 */
#include "entity/control/NetworkControllerImp.h"

#include "core/object/ClassRegistration.h"
#include "core/object/MsgBase.h"
#include "entity/actor/Actor.h"
#include "entity/control/ReplicatedActorInput.h"
#include "entity/services/InGameNotificationsService.h"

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
    // The tests run left to right, so the lookup needs both a service and an actor; when one
    // fails, the state keeps its last values.
    if (online == nullptr || actor == nullptr || !online->FindReplicatedInput(actor, input))
    {
        return;
    }
    if (ActorControllerImp* top = actor->GetControllers().GetTop())
    {
        input.ApplyTo(top->GetControlState());
    }
}
