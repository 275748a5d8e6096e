#pragma once

#include "anim/statemachine/AnimationStateManager.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/streaming/Resource.h"
#include "entity/services/WeaponFunctionService.h"
#include "mesh/skinned/SkinnedMeshResource.h"

#include <cstdint>

class Entity;
class ModelSetBinding;
struct Box;
struct StreamingRequest;
class ObjectDatabase;
class Skeleton;
struct Matrix4x4;

// A weapon resource's animation record, for full bodies or for first-person hands: the model and auxiliary resource
// of the weapon's model sets, the state machine of each mode (0 plain, 1 ladder, 2 rope, 3 peek, 4 crawl; modes 1 to 4
// may lack one), the four model-set flags, whether the first and the second fire mode reload by animation (the
// animation's events then start and end the reload), and the aim limits in degrees (greatest heading and pitch speed,
// least speed, heading range min and max, pitch range min and max).
struct WeaponAnimationRecord
{
    static constexpr int kModeCount = 5;
    static constexpr int kAngleCount = 7;

    Counted<SkinnedMeshResource> mModel;
    Counted<Resource> mAuxiliary;
    Counted<AnimationStateManager> mManagers[kModeCount];
    bool mFlags[4] = {};
    bool mReloadAnimated[2] = {};
    float mAnglesDegrees[kAngleCount] = {};
};

// The aim limits a current weapon imposes on its holder, in radians.
struct WeaponAimLimits
{
    float mMaxHeadingSpeed = 0.0f;
    float mMaxPitchSpeed = 0.0f;
    float mMinSpeed = 0.0f;
    float mHeadingRange[2] = {};
    float mPitchRange[2] = {};
};

// A carried weapon as the actor's weapon list uses it: made by class name ("ActorWeaponInstance") in the level's
// object database, set up from its resource (a "WeaponResource" found there by name) for a holder, then asked for
// its resource, its fire modes in order (the first the primary), its animation records and its aim limits. weapons/
// implements it (WeaponInstance, whose ActorWeaponInstance the list makes); the entity tests use a fake. Main thread
// only.
class WeaponInstanceService : public CoreObject
{
    DROVMARK_DECLARE_CLASS(WeaponInstanceService)

public:
    // Takes the resource (counted), names itself after it and builds its fire modes for the holder.
    virtual void Setup(CoreObject* resource, Entity* holder, ObjectDatabase* database) = 0;
    // The holder of the weapon and of each of its fire modes.
    virtual void SetOwner(Entity* holder) = 0;
    // The weapon resource; its name is the weapon's name.
    virtual CoreObject* GetResource() = 0;
    // The weapon type of the primary fire mode, 0 without fire modes.
    virtual int32_t GetWeaponType() = 0;
    virtual int GetFireModeCount() = 0;
    virtual WeaponFunctionService* GetFireMode(int index) = 0;
    // The resource's animation record for bodies (true) or hands, null when it has none.
    virtual const WeaponAnimationRecord* GetAnimationRecord(bool body) = 0;
    virtual WeaponAimLimits& GetAimLimits() = 0;
    // The seconds left of the reload the holder runs for the fire mode (-1 after set-up).
    virtual float GetReloadTimer(int fireMode) = 0;
    virtual void SetReloadTimer(int fireMode, float seconds) = 0;
    // The holder's velocity into every fire mode, once per frame.
    virtual void SetVelocity(const Vector3& velocity) = 0;
    // Binds the fire modes' muzzle and case nodes to the holder's skeleton; false when either is missing.
    virtual bool AttachToModel(Skeleton* skeleton, ModelSetBinding* binding) = 0;
    // Points the weapon and its fire modes from the holder's world matrix, an offset and three angles: the holder's
    // yaw, aim heading and aim pitch.
    virtual void UpdateFrames(const Matrix4x4& holder, const Vector3& offset, float yaw, float heading,
                              float pitch) = 0;
    // The first bone of the weapon's muzzle-bone list in the hands model, -1 when the list is empty.
    virtual int GetFirstMuzzleBone() { return -1; }
    // Submits the weapon's resources to the streaming request, placed by the holder's world matrix and bounds; the
    // first-person view asks for its hands' models (firstPerson) and for every weapon, not only the held one (all).
    virtual void SubmitToStreaming(StreamingRequest*, const Matrix4x4&, const Box&, bool /*firstPerson*/, bool /*all*/)
    {
    }

    // The weapon's name: its resource's, empty without one.
    String GetResourceName()
    {
        CoreObject* resource = GetResource();
        return resource != nullptr ? resource->GetName() : String();
    }
    // The fire mode at the index when there is one, else null.
    WeaponFunctionService* FindFireMode(int index)
    {
        return index >= 0 && index < GetFireModeCount() ? GetFireMode(index) : nullptr;
    }
};
