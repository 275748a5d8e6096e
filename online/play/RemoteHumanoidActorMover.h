#pragma once

#include "core/object/ClassRegistration.h"
#include "entity/movers/HumanoidActorMover.h"

class Entity;
struct RemoteActorSamples;

// The humanoid mover of an actor whose owner is another console: its motion is not the body's animation but the way
// from where the actor stands to where the received samples put it at the shown time (RemoteActorMotion). The
// samples come from the online game's table of remote actors; an actor it does not know stays where it is.
// Registered as "RemoteHumanoidActorMover" by the online library. Main thread only.
class RemoteHumanoidActorMover : public HumanoidActorMover
{
    DROVMARK_DECLARE_CLASS(RemoteHumanoidActorMover)

public:
    using SamplesOfActorFunction = const RemoteActorSamples* (*)(const Entity* actor);
    using SessionSecondsFunction = float (*)();

    RemoteHumanoidActorMover();
    ~RemoteHumanoidActorMover() override;

    void TakeMotion(Vector3& translation, Quaternion& rotation) override;

    // Where the movers find an actor's samples and the session clock (null: none, and the network system's clock).
    static void SetLookups(SamplesOfActorFunction samplesOfActor, SessionSecondsFunction sessionSeconds);
};
