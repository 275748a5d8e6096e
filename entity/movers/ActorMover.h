#pragma once

#include "base/containers/Array.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "entity/core/ObjectMover.h"

#include <cstdint>

class Actor;
class CoreObject;

// Moves an actor by the root motion its animation gathered: each update takes the motion, resolves it against the
// other actors (push-out) and the collision world in one of four modes, places the actor and derives its velocity
// and turn rate. Modes: 1 slides an ellipsoid (players), 2 snaps to the ground below (AI soldiers), 3 moves freely
// and counts as grounded (remote players), 4 moves freely in the air (sentry bots). The actor is a plain pointer: an
// actor holds the mover it is attached to, and lets go of it (AttachTo null) when it leaves its database and when it
// is destroyed. Main thread only.
class ActorMover : public ObjectMover
{
    DROVMARK_DECLARE_CLASS(ActorMover)

public:
    enum MoveMode : int32_t
    {
        kSlide = 1,
        kSnapToGround = 2,
        kFreeOnGround = 3,
        kFreeInAir = 4,
    };

    ActorMover() = default;
    ~ActorMover() override;

    // An actor is taken with its placement; null detaches; any other object leaves the mover as it was.
    void AttachTo(Entity* entity) override;
    void Update(float dt) override;
    Vector3* OnTeleport(bool clearVelocity) override;
    Vector3 GetVelocity() const override { return mVelocity; }
    // Places the actor at the target resolved against the world; answers whether it moved. The target comes back as
    // the place reached.
    bool Move(Vector3& target, const Quaternion& rotation, float dt) override;
    // The root motion gathered since the last call, which it clears.
    virtual void TakeMotion(Vector3& translation, Quaternion& rotation);
    // The actor stands on the ground: falling stops.
    virtual void Land();

    // The ObjectMover record, then gravity (1), maximum slope (4), mode (4), position (12), rotation (16), yaw (4),
    // velocity (12), yaw rate (4), vertical speed (4) and fall distance (4): 68 bytes in all. LoadState changes nothing
    // unless the whole record was read, and refuses a record holding a value that is not a finite number.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    Actor* GetActor() const { return mEntity; }

    Actor* mEntity = nullptr;
    uint8_t mGravity = 0;
    float mMaxSlope = 45.0f;
    int32_t mMoveMode = kSnapToGround;
    Vector3 mPosition;
    Quaternion mRotation = Quaternion::Identity;
    float mYaw = 0.0f;
    Vector3 mVelocity;
    float mYawRate = 0.0f;
    float mVerticalSpeed = 0.0f;
    float mFallDistance = 0.0f;
    Array<CoreObject*> mContacts;
};

// Moves the displacement away from the other actors the actor would overlap at its end: each alive actor of at least
// the actor's push priority, with a collision radius, whose centre is 0.1 m or more from the end point pushes the end
// point out of their overlap, in the order the entity tree finds them. Nothing for priority 0, mode 3 or no motion.
void PushOut(Actor* actor, Vector3& delta, int32_t priority, int32_t mode);

// The displacement the mode makes of the asked one against the collision world, with whether the actor ends on the
// ground; hit objects go into contacts.
Vector3 ResolveMove(Actor* actor, const Vector3& delta, int32_t mode, Array<CoreObject*>& contacts, float dt,
                    float maxSlope, bool pushBodies, bool highStep, bool& grounded);

// Forgets the lift floor of the ground snap, which the next snap settles again from its caller's step: for runs that
// must not depend on which snap came first (tests).
void ResetSnapLiftFloor();
