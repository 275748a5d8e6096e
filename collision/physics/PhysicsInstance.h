#pragma once

#include "base/math/Vector.h"
#include "collision/world/CollisionInstance.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

struct dxBody;
class PhysicsWorld;

// A collision instance that is also a rigid body: while it is listed in a physics world (PhysicsWorld) it owns a body
// of that world, whose place drives the node. Its mass is always that of a unit box of density "Mass" (so the mass is
// "Mass" and the inertia "Mass"/6 on each axis, whatever the shape); "Bouncyness" is the restitution of its contacts.
// Two bits of its collision group word are the physics': the active bit (the body is awake; the collision
// interface's group flag) and the in-world bit.
//
// Every change of the node pushes the node's place into the body (the rotation part only as a rotation: the library
// keeps no scale, so a scaled node loses its scale at the next write-back). A node place, velocity or impulse that is
// not finite, and a mass that is not a positive number, are refused with a report and never reach the body. Without a
// body (no physics world in its database) the velocity and impulse operations do nothing and the getters answer zero.
//
// Main thread only.
class PhysicsInstance : public CollisionInstance
{
    DROVMARK_DECLARE_CLASS(PhysicsInstance)

public:
    // The group bits that belong to physics.
    static constexpr uint32_t kGroupActive = CollisionInterface::kGroupFlag;
    static constexpr uint32_t kGroupInWorld = 0x80000000u;
    // What the sleep accumulators are set to when the instance wakes or sleeps: no window can close under it.
    static constexpr float kAccumulatorReset = 1000000.0f;

    PhysicsInstance();
    ~PhysicsInstance() override;

    // The collision instance's, then joining or leaving the database's physics world.
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The collision instance's, then the node's place into the body.
    void SetChanged() override;
    // The physics instance's group flag is its active bit: SetActive.
    void SetGroupFlag(bool on) override;

    // Sets or clears the active bit, enables or disables the body, and resets the sleep accumulators; nothing when the
    // bit already has the value.
    void SetActive(bool active);
    bool IsActive() const { return (mGroup & kGroupActive) != 0; }
    bool IsInWorld() const { return (mGroup & kGroupInWorld) != 0; }

    // Called by the world: the new body gets its mass, its enabled state and the node's place.
    void SetupBody();
    void PushTransformToBody();
    // The body's place into the node's rows 0-3; the rest of the node is kept and the node is not marked changed.
    void PullTransformFromBody();

    void SetLinearVelocity(const Vector3& velocity);
    Vector3 GetLinearVelocity() const;
    void SetAngularVelocity(const Vector3& velocity);
    Vector3 GetAngularVelocity() const;
    // The impulse j at the offset r from the centre (r in the instance's own axes, j in world axes) changes the
    // velocities as on a unit box of the instance's mass, then wakes the instance.
    void ApplyImpulse(const Vector3& offset, const Vector3& impulse);
    // As ApplyImpulse, with the offset of the world point from the node's position expressed in the node's axes.
    void ApplyImpulseAtPoint(const Vector3& point, const Vector3& impulse);

    // The attributes. "Frozen" reads and writes the inverse of the active bit.
    bool GetFrozen() const { return !IsActive(); }
    void SetFrozen(const bool& frozen, int reason);
    float GetMass() const { return mMass; }
    void SetMass(const float& mass, int reason);
    float GetBouncyness() const { return mBouncyness; }
    void SetBouncyness(const float& bouncyness, int reason);

    dxBody* GetBody() const { return mBody; }
    float GetLinearAccumulator(int window) const { return mLinearAccumulator[window]; }
    float GetAngularAccumulator(int window) const { return mAngularAccumulator[window]; }

private:
    friend class PhysicsWorld;

    void ResetAccumulators();
    // The body enabled while the active bit is set, else disabled.
    void EnableBodyAsActive();
    // The report of a refused vector; false then.
    bool CheckFinite(const Vector3& v, const char* what) const;

    dxBody* mBody = nullptr;
    float mMass = 1.0f;
    float mBouncyness = 0.4f;
    float mLinearAccumulator[2] = {};
    float mAngularAccumulator[2] = {};
};
