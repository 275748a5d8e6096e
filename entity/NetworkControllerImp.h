#pragma once

#include "entity/ActorControllerImp.h"
#include "entity/ControlState.h"

// Drives the actor of a player on another machine from the replicated input. Its kind is whatever it was configured
// with (0 until then).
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
    ControlState mControlState;
};
