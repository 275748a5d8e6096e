#pragma once

#include "core/object/ClassRegistration.h"
#include "entity/movers/HumanoidActorMover.h"

// The humanoid mover of an actor whose owner is another console: its motion is not the body's animation but the way
// from where the actor stands to where the received samples put it at the shown time (RemoteActorMotion). The
// samples are the network actor table's remote entry of the actor; an actor it does not know stays where it is.
// Registered as "RemoteHumanoidActorMover" by the online library. Main thread only.
class RemoteHumanoidActorMover : public HumanoidActorMover
{
    DROVMARK_DECLARE_CLASS(RemoteHumanoidActorMover)

public:
    RemoteHumanoidActorMover();
    ~RemoteHumanoidActorMover() override;

    void TakeMotion(Vector3& translation, Quaternion& rotation) override;
};
