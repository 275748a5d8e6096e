#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "collision/physics/PhysicsInstance.h"
#include "entity/core/Entity.h"
#include "entity/services/ExplosionBlastService.h"

#include <cstdint>

class Actor;
class CoreObject;

// An entity the sphere has still to reach, and its distance from the centre to its surface at the snapshot.
struct BlastTarget
{
    Counted<Entity> entity;
    float distance = 0.0f;
};

// A body the sphere has still to push, held counted so that a body destroyed meanwhile is never pushed: the blast
// lets go of it at the push when it has left its world.
struct BlastPhysicsContact
{
    Counted<PhysicsInstance> instance;
    Vector3 point;
};

// One blast in progress: its parameters, its age and what its snapshot found still to be reached. Its first update
// takes the snapshot (the entities that can be hurt, the bodies that can be pushed) and blinds the players who look
// at a flash-bang; every later update reaches a little further: an entity within the radius gets one blast hit
// scaled by the distance and by the share of its points the blast sees, a body one impulse.
class ExplosionBlast
{
public:
    static constexpr uint32_t kEntityMask = 0x30000301;
    static constexpr uint32_t kContactGroupMask = 0x80000000u;
    static constexpr uint32_t kObstacleGroupMask = 0x08000000u;
    static constexpr int kMaxContacts = 128;
    static constexpr float kImpulseScale = 80.0f;
    static constexpr float kFlashBangConeDegrees = 20.0f;
    static constexpr int32_t kFlashBangZone = 4;
    // A push that would fly roughly at the viewer flies straight at the viewer.
    static constexpr float kTowardsViewerCosine = 0.5f;

    explicit ExplosionBlast(const ExplosionBlastParams& params);

    // False ends the blast.
    bool Update(float dt);
    void ReplaceReference(CoreObject* oldObject, CoreObject* newObject);

    const ExplosionBlastParams& GetParams() const { return mParams; }
    float GetAge() const { return mAge; }
    bool HasCollected() const { return mCollected; }
    const Array<BlastTarget>& GetTargets() const { return mTargets; }
    const Array<BlastPhysicsContact>& GetPhysicsContacts() const { return mPhysicsContacts; }

private:
    void CollectTargets();
    void CollectPhysicsContacts();
    void DamageTargets(float radius);
    void PushPhysicsObjects(float radius);
    void ApplyFlashBang();

    ExplosionBlastParams mParams;
    float mAge = 0.0f;
    // Set by the first update: a first step of no time must not take the snapshot twice.
    bool mCollected = false;
    Array<BlastTarget> mTargets;
    Array<BlastPhysicsContact> mPhysicsContacts;
};

// Starts a blast from the parameters; nothing happens until the next UpdateExplosionBlasts. A range, speed or damage
// that is not a number, and a negative range, are refused with a report; a negative damage is taken as 0.
void StartExplosion(const ExplosionBlastParams& params);
// Every blast once; ended blasts leave the list.
void UpdateExplosionBlasts(float dt);
// Every blast names the new object wherever it named the old one (null clears it).
void ReplaceExplosionBlastReference(CoreObject* oldObject, CoreObject* newObject);
// Ends every blast at once (the game-state reset).
void ClearExplosionBlasts();
int GetExplosionBlastCount();
const ExplosionBlast& GetExplosionBlast(int index);
// The service the start-up table installs (it forwards to ReplaceExplosionBlastReference).
ExplosionBlastService& GetExplosionBlastService();

// The unit direction the actor looks in: the aim (pitch about X, then the aim heading about Z) in the actor's frame,
// then the actor's heading about Z.
Vector3 GetActorLookDirection(const Actor& actor);
