#pragma once

#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"

class FirstPerson;

// Drives a player's own third-person body (the actor other machines and the AI see) from the input of the player's
// first-person view, once the view has configured it with kind 6: each update copies the view's top control state
// into its own, the buttons, weapon choice, stance, posture and movement. Holding the hand grenade (weapon 0 of a
// list that starts with one), the body throws when the view's grenade button is released, never on the press.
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
    // The state is the view's: a reset leaves it as it is.
    void ResetControlState() override {}
    // The view hears of its actor's death.
    void OnOwnerDied() override;
    // The view hears of every hit its actor takes.
    void OnHit(const HitInfo& hit) override;
    // The base's; kind 6 finds the actor's view.
    ActorControllerImp* Configure(int32_t kind, int32_t index, const String& name) override;
    int32_t GetKind() const override { return kKindPlayerGhost; }

    // The copy of one update from the view's state (the shared reset state for a view without controllers).
    void CopyFrom(const ControlState& source);

    CoreObject* GetActor() const { return mActor; }
    FirstPerson* GetView() const { return mView; }

private:
    void OnGhostUpdate(MsgUpdate& message);

    CoreObject* mActor = nullptr; // not counted
    FirstPerson* mView = nullptr; // the player's first-person view; not counted
    ControlState mControlState;
};
