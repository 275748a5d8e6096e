#pragma once

#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"

// Drives the actor of a player on another machine from the replicated input: each update the online game's record
// of the actor (InGameNotificationsService::FindReplicatedInput) is written into the control state of the top
// controller of the actor's stack, which for a remote player's actor is this one's. Without the service or a record
// nothing is written. Its kind is whatever it was configured with (0 until then).
class NetworkControllerImp : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(NetworkControllerImp)

public:
    NetworkControllerImp();
    ~NetworkControllerImp() override;

    ControlState& GetControlState() override { return mControlState; }
    const ControlState& GetConstControlState() const override { return mControlState; }
    void ResetControlState() override;

private:
    void OnNetworkUpdate(MsgUpdate& message);

    ControlState mControlState;
};
