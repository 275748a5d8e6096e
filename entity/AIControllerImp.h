#pragma once

#include "base/containers/Counted.h"
#include "entity/ActorControllerImp.h"
#include "entity/ControlState.h"

// Drives an AI soldier from its AI agent, which the controller owns. The agent and the state it prepares come with
// the AI; until then the controller keeps the actor it drives and its own control state.
class AIControllerImp : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(AIControllerImp)

public:
    AIControllerImp();
    ~AIControllerImp() override;

    // With null the controller lets go of its agent and actor and resets its state; otherwise the object becomes the
    // actor driven.
    void SetControlled(CoreObject* object) override;
    ControlState& GetControlState() override { return mControlState; }
    const ControlState& GetConstControlState() const override { return mControlState; }
    int32_t GetKind() const override { return kKindAI; }
    CoreObject* GetAgent() const override { return mAgent.Get(); }

    CoreObject* GetActor() const { return mActor; }

private:
    CoreObject* mActor = nullptr; // not counted
    ControlState mControlState;
    Counted<CoreObject> mAgent;
};
