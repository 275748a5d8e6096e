#pragma once

#include "entity/ActorControllerImp.h"
#include "entity/ControlState.h"

// Drives a player's own third-person body (the actor other machines and the AI see) from the input of the player's
// first-person view, once the view has configured it with kind 6.
class PlayerGhostControllerImp : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(PlayerGhostControllerImp)

public:
    PlayerGhostControllerImp();
    ~PlayerGhostControllerImp() override;

    // The object becomes the actor driven; the view is forgotten until the next configuration finds it.
    void SetControlled(CoreObject* object) override;
    ControlState& GetControlState() override { return mControlState; }
    const ControlState& GetConstControlState() const override { return mControlState; }
    int32_t GetKind() const override { return kKindPlayerGhost; }

    CoreObject* GetActor() const { return mActor; }
    CoreObject* GetView() const { return mView; }

private:
    CoreObject* mActor = nullptr; // not counted
    CoreObject* mView = nullptr;  // the player's first-person view; not counted
    ControlState mControlState;
};
