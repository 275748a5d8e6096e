#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "entity/movers/ActorMover.h"

#include <cstdint>

class CoreObject;
class HumanoidActor;

// The actor mover of a humanoid body. On top of the actor mover it scales each move by the humanoid's speed factor
// (GetMoveSpeedScale) and by the ground it stands on, lets gravity pull it (29.43 m/s^2, until the sweep stops the
// fall and Land resets the speed), keeps the heading within the limits SetHeadingLimits gives, plays footsteps (kind
// 5) and dust every 1.85 m standing, 2.0 m sprinting and 1 m crouched or prone (prone silently), keeps one contact
// effect per ground material the body touches, carries the body along with the collision instance it stands on, and
// keeps the nearest AI waypoint up to date.
//
// The ground's materials come through MaterialInfoService and the waypoints through AINearestWaypointService; while
// either is missing that step is skipped (plain speed, no footsteps, the waypoint kept). Effects are particle
// instances in the level's database: an ended contact's effect stops emitting and stays in mEffects, with the dust,
// until its particles have died out. The platform stood on is only compared with the next move's contacts, never
// used, so it may leave the world between two moves.
//
// Attached to an object that is not a humanoid, the mover moves it as the actor mover would. Registered as
// "HumanoidActorMover". Main thread only.
class HumanoidActorMover : public ActorMover
{
    DROVMARK_DECLARE_CLASS(HumanoidActorMover)

public:
    static constexpr float kGravity = 29.43f;
    static constexpr float kMaxSlope = 30.0f;
    static constexpr float kStandingStepFactor = 1.85f;
    static constexpr float kSprintingStepFactor = 2.0f;
    static constexpr float kDustEmitTime = 0.5f;
    static constexpr int kMaxSurfaceHits = 4;
    static constexpr int kFootstepSoundKind = 5;

    // One ground material the body touches: its material information (held), where and how it was touched, and its
    // contact effect (held, or none).
    struct SurfaceContact
    {
        Counted<CoreObject> mMaterial;
        Vector3 mPoint;
        Vector3 mNormal;
        Counted<ParticleSystemInstance> mContactEffect;
        uint8_t mSeen = 0;
    };

    HumanoidActorMover() = default;
    // Unless the level's database is being torn down, the contacts' effects and the finishing effects leave it.
    ~HumanoidActorMover() override;

    // The actor mover's; a humanoid sets the mode from its flag word (remote 3, AI 2, player 1, else unchanged) and
    // gravity for modes 1 and 2. The slope limit is 30 degrees in every case.
    void AttachTo(Entity* entity) override;
    // The entity leaving (the mover manager passes it on with null) detaches the mover, or attaches it to what
    // replaces it: the mover never keeps a pointer to an entity that is gone.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // The actor mover's, then the effects whose particles have died out leave the database, last first.
    void Update(float dt) override;
    void UpdateWaypoint() override;
    // Equal minimum and maximum switch the limits off.
    void SetHeadingLimits(float minimum, float maximum, float reference) override;
    bool Move(Vector3& target, const Quaternion& rotation, float dt) override;

    // The actor mover's record, then the speed scale, the surface factor, the idle value and the step distance (4
    // bytes each). Loading drops the surface contacts and the platform: the next moves find them again. A record cut
    // short or holding a value that is not a finite number is refused and changes nothing.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    HumanoidActor* GetHumanoid() const { return mHumanoid; }
    const Array<SurfaceContact>& GetSurfaceContacts() const { return mSurfaceContacts; }
    int GetEffectCount() const { return mEffects.GetCount(); }
    ParticleSystemInstance* GetEffect(int index) const { return mEffects[index].Get(); }
    const CoreObject* GetPlatform() const { return mPlatform; }

    HumanoidActor* mHumanoid = nullptr;
    float mSpeedScale = 1.0f;
    float mSurfaceFactor = 1.0f;
    float mIdleValue = 0.0f;
    float mHeadingReference = 0.0f;
    float mHeadingMin = 0.0f;
    float mHeadingMax = 0.0f;
    float mStepDistance = 0.0f;
    Vector3 mPlatformPoint;
    Vector3 mPlatformPush;

protected:
    // The target rotation turned back to the nearer limit when its heading strays beyond it.
    Quaternion LimitHeading(const Quaternion& rotation) const;
    // Finds the materials under the body after a move, and the surface factor they give.
    void UpdateSurfaces();
    void AddContact(CoreObject* material, const Vector3& point, const Vector3& normal);
    void RemoveContact(int index);
    // Counts the distance walked and plays a footstep and its dust when it passes the interval.
    void UpdateFootsteps(const Vector3& requested);
    // The platform stood on, and its movement since the last move for the next move to add.
    void UpdatePlatform();
    // The effects leave the database (unless it is being torn down) and are released; the contacts too.
    void DropContactsAndEffects(bool leaveDatabase);

private:
    Array<SurfaceContact> mSurfaceContacts;
    Array<Counted<ParticleSystemInstance>> mEffects;
    // Compared with the next move's first contact only: never dereferenced.
    const CoreObject* mPlatform = nullptr;
};
