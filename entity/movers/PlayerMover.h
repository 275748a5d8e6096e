#pragma once

#include "core/object/ClassRegistration.h"
#include "entity/movers/HumanoidActorMover.h"

class FirstPerson;

// The humanoid mover of a local player: it slides (mode 1) with a slope limit of 45 degrees, and its motion is the
// root motion the player's first-person view gathered, which it takes and clears, instead of the body animation's.
// Without a view (none found when attached) the player's body does not move by itself. The view is a plain pointer,
// found again at each attach. Registered as "PlayerMover". Main thread only.
class PlayerMover : public HumanoidActorMover
{
    DROVMARK_DECLARE_CLASS(PlayerMover)

public:
    static constexpr float kPlayerMaxSlope = 45.0f;

    PlayerMover() = default;
    ~PlayerMover() override;

    void AttachTo(Entity* entity) override;
    // The humanoid mover's; a view that goes is forgotten.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void TakeMotion(Vector3& translation, Quaternion& rotation) override;

    FirstPerson* GetView() const { return mView; }

    FirstPerson* mView = nullptr;
};
