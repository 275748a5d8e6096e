#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/actor/Actor.h"
#include "entity/services/AIObjectRef.h"
#include "entity/vehicles/MountPoint.h"

#include <cstdint>

class HumanoidActor;
class VehicleBaseResource;
class AIDangerArea;
struct AIStimulus;

// The actor of every vehicle: a hull with two damage zones (3 the chassis, 10 the main gun; every other zone takes
// nothing), named mount points on which other objects ride and follow it, soldiers lined up inside it (hidden,
// immortal, without mover) that its animation state machine sends out one at a time through the dismount area at a
// mount point, an optional crew kept with its checkpoint, a presence for the AI (a sight and a sound stimulus, a danger
// area ahead of it while it moves, a claim on the waypoints under it), a pad rumble while it exists, a body that sways
// with the spline it drives along, and a destruction that swaps it once for its debris.
//
// Script and state machine talk through the animation words: "OpenDoor" raises the door request, "DeploySoldiers"
// the door and deploy requests; conditions 11 and 10 acknowledge them (they go at the end of that phase 0) and
// condition 8 answers whether it moves; the text events "Activate n", "Deactivate n" and "Dismount n" (any case)
// switch the dismount area of line-up n - 1 and send its last soldier out.
//
// Declarations from the resource are checked one by one: one without its two "key=value" parts, one without its
// attached object, or one whose object cannot be made is skipped with a report. Its checkpoint record is the actor's,
// then a crew byte (0 none, 1 the crew's own record follows); a record naming a crew the vehicle does not have, or a
// byte other than 0 or 1, is refused as corrupt and changes nothing of the vehicle's own part.
//
// Registered as "VehicleBase"; a VehicleBaseResource makes it. Main thread only.
class VehicleBase : public Actor
{
    DROVMARK_DECLARE_CLASS(VehicleBase)

public:
    static constexpr uint32_t kClassFlags = 3;
    // The hit zones.
    static constexpr int kZoneChassis = 3;
    static constexpr int kZoneMainGun = 10;
    // The animation words' bits: requests (mAnimationSignals) and the state word's moving bit.
    static constexpr uint32_t kRequestDoor = 0x20000;
    static constexpr uint32_t kRequestDeploy = 0x100000;
    static constexpr uint32_t kStateMoving = 0x1;
    // The conditions the vehicle answers, and the one-character expression texts that ask for ammunition.
    static constexpr int kConditionMoving = 8;
    static constexpr int kConditionDeploy = 10;
    static constexpr int kConditionDoor = 11;
    static constexpr char kExpressionHasAmmo = 21;
    static constexpr char kExpressionHasAmmoToo = 22;
    // The animation variables the sway writes.
    static constexpr int kSwayTurnVariable = 25;
    static constexpr int kSwayAccelerationVariable = 26;
    // The rumble's tag, the actors' collision class a vehicle takes, and the sounds' group and range scale.
    static constexpr uint8_t kRumbleTag = 3;
    static constexpr int32_t kVehicleCollisionClass = 3;
    static constexpr int kSoundGroupEffect = 6;
    static constexpr float kSoundRangeScale = 1.25f;
    // A claim is renewed when the vehicle moved more than this (squared) from where it last claimed; the box around
    // it grows by the margin.
    static constexpr float kClaimDistanceSquared = 0.25f;
    static constexpr float kClaimMargin = 0.5f;
    // The sound stimulus's outer range.
    static constexpr float kSoundStimulusRange = 60.0f;

    VehicleBase();
    // The line-ups, the mount-point records, the crew, the AI body and the debris go; then the actor.
    ~VehicleBase() override;

    // CoreObject and entity.
    // The animated entity's rewiring, then the line-ups (old soldiers dropped) and the mount points (old replaced).
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // Leaving the level: the actor's, the waypoint claim, the mount points, the debris's decals, the rumble, and the
    // stimuli given back at once.
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The actor's requests and the debris's resource.
    void Precache(StreamingRequest* request) override;
    // Dead, owned by nothing, and its debris (if any) removable too.
    bool IsRemovable() override;
    float GetDamageMultiplier(int zone) override;
    // A dead vehicle ignores hits; one that a hit kills kills and disowns what rides on it.
    bool ReceiveHit(const HitInfo& hit) override;
    AIObjectRef GetAIObjectRef() override { return mAIRef; }
    // The actor's placement with the velocity always cleared, then the waypoint claim when it moved far enough.
    Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity) override;
    // The actor's, then the stimuli, the sleeping line-ups, the danger area and the stimuli's place.
    void Update(float dt) override;
    // Nothing without a model; the actor's, and in phase 3 the riders follow.
    void UpdatePhase(int phase, float dt) override;
    // The body sway while a spline mover drives the vehicle.
    void LateUpdate(float dt) override;
    // The actor's; the first set bound gives the observer bone and the target points.
    void SetResource(EntityResource* resource) override;
    // The actor's reset, the sounds registered again and the line-ups emptied.
    void StopAllSounds() override;
    // The condition test and event handler of the state machine (Actor's for the rest).
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // Actor.
    void ComputeEyeInfo() override;
    CoreObject* GetAIBody() override { return mAIBody.Get(); }
    // Every bone is the chassis unless the model defines zones of its own.
    void SetupHitZones() override;
    void OnDeath() override;
    // The observer bone, and the gun base and chassis as the points others aim at.
    void OnModelSetChanged(ModelSetBinding* binding) override;
    // Every fire mode may be used.
    bool CanUseFireMode(int) { return true; }
    // The actor's weapon aim, then the weapon nodes turned along the vehicle's heading and aim (as a turret's).
    void UpdateWeaponAim() override;

    // The vehicle's own operation, also its script method: health 0, then once the debris in its place.
    virtual void Destruct();

    // The body sway of one update from the spline mover's signed speed, smoothed speed change and smoothed turn
    // rate: the moving bit from the velocity, the acceleration sway decaying by dt and stepping at most 100 dt
    // towards the speed change, kept in [-10, 10], written with the turn into animation variables 26 and 25.
    void UpdateSway(float dt, float moverSpeed, float moverSpeedChange, float moverYawRate);

    // Mount points.
    MountPoint* FindMountPoint(const String& name) const;
    bool DeclareMountPointByName(const String& name, const String& attachmentPoint);
    bool AttachToMountPointByName(CoreObject* object, const String& name, bool align);
    bool DetachFromMountPointByName(CoreObject* object, const String& name);
    void ClearMountPoints();
    bool IsAttached(const Entity* entity) const;
    static Entity* AsAttachedEntity(const MountPoint& mountPoint);
    void ProcessMountPointDeclares(VehicleBaseResource& resource);
    void UpdateAttachedObjects();
    // Lines the soldier up at the mount point: hidden, immortal, without mover, its AI asleep.
    bool LineUpSoldier(HumanoidActor* soldier, const char* mountPoint);
    bool SetDismountAreaActive(int lineUp, bool active);
    bool DismountSoldier(int lineUp);
    bool EvaluateAnimationQuery(int condition, const String& expression);
    int HandleAnimationText(const String& text);

    // Script methods.
    void OpenDoor() { mAnimationSignals |= kRequestDoor; }
    void DeploySoldiers() { mAnimationSignals |= kRequestDeploy | kRequestDoor; }
    void DeclareMountPointScript(const char* name, const char* attachmentPoint);
    void AttachToMountPointScript(CoreObject* object, const char* name, bool align);
    void DetachFromMountPointScript(CoreObject* object, const char* name);
    CoreObject* GetCrew() const { return mCrew.Get(); }
    void SetCrew(CoreObject* crew);

    // Sounds of the resource registered with the sound player for the vehicle, or all of them taken back.
    void RegisterResourceSounds();
    void UnregisterSounds();

    // The resource as a vehicle's; null for another resource.
    VehicleBaseResource* GetVehicleResource();
    bool IsDestroyed() const { return mDestroyed != 0; }
    Entity* GetDestroyedObject() const { return mDestroyedObject.Get(); }
    int GetRumbleHandle() const { return mRumbleHandle; }
    AIStimulus* GetSightStimulus() const { return mSightStimulus; }
    AIStimulus* GetSoundStimulus() const { return mSoundStimulus; }
    AIDangerArea* GetDangerArea() const { return mDangerArea; }
    float GetAccelerationSway() const { return mAccelerationSway; }
    void SetAccelerationSway(float sway) { mAccelerationSway = sway; }
    int32_t GetObserverBone() const { return mObserverBone; }
    float GetChassisModifier() const { return mChassisModifier; }
    // A modifier that is no finite number is refused with a report and the modifier keeps its value.
    void SetDamageModifiers(float chassis, float mainGun);
    float GetMainGunModifier() const { return mMainGunModifier; }
    const Array<MountPoint*>& GetMountPoints() const { return mMountPoints; }
    const Array<String>& GetLineUpNames() const { return mLineUpNames; }
    const Array<Array<Counted<HumanoidActor>>>& GetLineUps() const { return mLineUps; }
    const Vector3& GetLastClaimPosition() const { return mLastClaimPosition; }

protected:
    // The MsgInit handler: the actor's, the declarations, the rumble, the collision class, the sounds, the AI
    // reference and body.
    void OnInit(MsgInit& message);
    // The spline mover's speed, speed change and turn rate; false while the vehicle's mover is no spline mover.
    bool GetSplineMotion(float& speed, float& speedChange, float& yawRate) const;
    // The resource's stimulus strength, or the default when it is no finite number (reported); 0 without one.
    float StimulusStrength(bool visual);
    // The stimuli and danger area of one frame.
    void UpdateAIPresence();
    void KeepLineUpsAsleep();
    // The model-space translation of the bone in the current pose; the origin before the pose has matrices.
    Vector3 GetBoneTranslation(int bone) const;
    void StopRumble();
    // Both stimuli given back after the duration (0: at once) and forgotten.
    void ExpireStimuli(float duration);
    void ReleaseLineUps();
    // The decals shot into the debris go; the debris itself stays held.
    void ReleaseDestroyedObject();
    // Gives the previously attached entity up and holds the object at the mount point.
    void SetAttached(MountPoint& mountPoint, CoreObject* object);

    int32_t mDestroyed = 0;
    AIStimulus* mSightStimulus = nullptr;
    AIStimulus* mSoundStimulus = nullptr;
    Counted<Entity> mDestroyedObject;
    int32_t mRumbleHandle = -1;
    AIObjectRef mAIRef;
    Counted<CoreObject> mAIBody;
    float mAccelerationSway = 0.0f;
    int32_t mObserverBone = -1;
    float mChassisModifier = 1.0f;
    float mMainGunModifier = 1.0f;
    Counted<CoreObject> mCrew;
    Array<MountPoint*> mMountPoints;
    Array<Array<Counted<HumanoidActor>>> mLineUps;
    Array<String> mLineUpNames;
    AIDangerArea* mDangerArea = nullptr;
    // Far outside any level, so that the first placement of a claiming vehicle claims.
    Vector3 mLastClaimPosition = Vector3(1e18f, 1e18f, 1e18f);
};
