#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/WeaponInstanceService.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponResource.h"

#include <cstdint>

class Entity;
class ModelSetBinding;
class ObjectDatabase;
class Skeleton;
struct StreamingRequest;

// One weapon in one holder's hands: the weapon resource it was set up from (counted), the name copied from it, and
// one fire-mode instance per fire mode of the resource for that holder (the resource's "Functions", then the
// character's own list for Corwell or Kovra), each in the level's object database; a secondary fire mode that shares
// the primary's ammunition is joined to the first one built. The instance keeps its fire modes told of the holder,
// its stance and its velocity. The holder is not counted: the actor that owns the weapon list outlives it or sets
// another holder. When the weapon leaves its database (not while the database clears) its fire modes leave with it.
// Main thread only.
class WeaponInstance : public WeaponInstanceService
{
    DROVMARK_DECLARE_CLASS(WeaponInstance)

public:
    static constexpr uint32_t kClassFlags = 0;

    WeaponInstance() = default;
    ~WeaponInstance() override = default;

    // The copied name, the class name while it is empty.
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    // Takes the resource (a WeaponResource; anything else leaves the weapon without one), marks its name as an
    // identifier and takes the resource's name, removes the fire modes it had from the database and builds the
    // holder's fire modes there, then gives them the holder.
    void Setup(CoreObject* resource, Entity* holder, ObjectDatabase* database) override;
    // The resource's streaming, when there is a resource.
    virtual void SubmitStreaming(StreamingRequest* request, const Matrix4x4& transform, const Box& bounds,
                                 bool firstPerson, bool thirdPerson);
    void SetVelocity(const Vector3& velocity) override;
    void SetOwner(Entity* holder) override;
    // Every fire mode's stance code (1 prone, 2 crouched, 4 standing).
    virtual void SetStance(int32_t stance);
    // The holder lets go: a reloading fire mode completes its reload, a firing one stops, and each forgets the
    // holder.
    virtual void Deactivate();

    CoreObject* GetResource() override { return mResource.Get(); }
    WeaponResource* GetWeaponResource() const { return mResource.Get(); }
    int32_t GetWeaponType() override { return mResource != nullptr ? mResource->GetWeaponType() : 0; }
    int GetFireModeCount() override { return mFireModes.GetCount(); }
    WeaponFunctionService* GetFireMode(int index) override { return mFireModes[index].Get(); }
    WeaponFunctionInstance* GetFireModeInstance(int index) const { return mFireModes[index].Get(); }
    Entity* GetHolder() const { return mHolder; }

    // A plain weapon has no animation, aim limits of its own, reload timers or model.
    const WeaponAnimationRecord* GetAnimationRecord(bool body) override;
    WeaponAimLimits& GetAimLimits() override { return mAimLimits; }
    float GetReloadTimer(int fireMode) override;
    void SetReloadTimer(int fireMode, float seconds) override;
    bool AttachToModel(Skeleton* skeleton, ModelSetBinding* binding) override;
    void UpdateFrames(const Matrix4x4& holder, const Vector3& offset, float yaw, float heading, float pitch) override;

    // For online play: per fire mode, its clip plus its pool, 0 for one that shares the primary's.
    void GetAmmoCounts(Array<int32_t>& counts) const;
    // For online play: each listed count, when not negative, is added to the pool of the fire mode of its index, as
    // far as the pool's room for the holder goes.
    void AddAmmoCounts(const Array<int32_t>& counts);

protected:
    String mName;
    Counted<WeaponResource> mResource;
    Array<Counted<WeaponFunctionInstance>> mFireModes;
    Entity* mHolder = nullptr;
    // Filled by the holder from the third-person model set ("Aim Settings", radians); only an actor's weapon is asked.
    WeaponAimLimits mAimLimits;
};

// Where each fire mode's shots, muzzle flash and cases leave a weapon in an actor's hands, by named bones of the
// holder's model: for a fire mode of bone prefix P, "P_bullet_eject" or "bullet_eject", "P_case_eject" or "case_eject",
// "P_muzzle_flash" or "muzzle_flash" (letter case ignored, the prefixed name first). UpdateFrames computes their world
// frames every frame from the holder's world matrix; without a model or bones the shots leave from the frame of the
// holder's angles (ComputeFallbackFrame). It registers its fire modes' sounds with the game's sound player for the
// holder, and keeps per fire mode the timer of a reload the actor runs itself. The model binding is the holder's and
// is not counted: the actor attaches it again whenever its model changes. Frames are row vectors: a point p is carried
// to p times the matrix, rows right, forward, up, position.
class ActorWeaponInstance : public WeaponInstance
{
    DROVMARK_DECLARE_CLASS(ActorWeaponInstance)

public:
    static constexpr uint32_t kClassFlags = 1;
    // Bone indexes from 0 below this are looked up.
    static constexpr int32_t kMaxBoneIndex = 1024;
    // Squared lengths below this leave a muzzle-flash axis as it is.
    static constexpr float kMinAxisLengthSquared = 1e-12f;
    // The sound groups and range factor of weapon sounds.
    static constexpr int kSoundGroupCombatPlayer = 3;
    static constexpr int kSoundGroupCombat = 4;
    static constexpr float kSoundRangeScale = 1.1f;

    // Per fire mode, the bones its frames come from; -1 none.
    struct BoneFrameRecord
    {
        int32_t mMuzzleFlashBone = -1;
        int32_t mBulletEjectBone = -1;
        int32_t mCaseEjectBone = -1;
    };

    ActorWeaponInstance() = default;
    ~ActorWeaponInstance() override = default;

    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    // The weapon's set-up, then its sounds are registered, the bone records emptied and one reload timer of -1 made
    // per fire mode.
    void Setup(CoreObject* resource, Entity* holder, ObjectDatabase* database) override;
    // Registers (add) or forgets every sound of the fire modes of "Functions" for the holder: all of them for a
    // first-person holder (flag 0x2, group 3), else the third-person ones (group 4). Nothing without a sound player,
    // resource, fire mode or holder.
    void RegisterSounds(bool add);
    // Binds the fire modes to the holder's bones; false, with no model, when either is missing.
    bool AttachToModel(Skeleton* skeleton, ModelSetBinding* binding) override;
    // The frames of every fire mode for this frame: from the bones where they exist, else from the angles.
    void UpdateFrames(const Matrix4x4& holder, const Vector3& offset, float yaw, float heading, float pitch) override;

    // The third-person (body) or first-person model set's record, null without that set.
    const WeaponAnimationRecord* GetAnimationRecord(bool body) override;
    float GetReloadTimer(int fireMode) override;
    void SetReloadTimer(int fireMode, float seconds) override;

    ModelSetBinding* GetModel() const { return mModel; }
    const Array<BoneFrameRecord>& GetBoneRecords() const { return mBoneRecords; }

private:
    ModelSetBinding* mModel = nullptr;
    Array<BoneFrameRecord> mBoneRecords;
    Array<float> mReloadTimers;
    // What GetAnimationRecord answers, refreshed from the model set on every call.
    WeaponAnimationRecord mBodyRecord;
    WeaponAnimationRecord mHandsRecord;
};

// The first bone of the skeleton named like the first name, else like the second (letter case ignored); -1 when
// neither is there.
int32_t FindBoneIndex(const Skeleton& skeleton, const String& firstName, const String& secondName);
// A bone's frame in the world: the bone's model-space matrix with the offset added to its position, each axis row
// turned by the holder matrix as a direction and the position row carried as a point.
Matrix4x4 ComputeBoneFrame(const Matrix4x4& boneMatrix, const Matrix4x4& holder, const Vector3& offset);
Matrix4x4 ComputeBoneFrame(const ModelSetBinding& binding, int32_t bone, const Matrix4x4& holder,
                           const Vector3& offset);
// The frame of the holder's angles (radians): axis rows Rz(heading) Rx(pitch) Rz(yaw) (a direction turned first by
// Rz(heading), then Rx(pitch), then Rz(yaw)); position the holder's plus the offset turned by Rz(yaw). The holder
// matrix's axes are not used.
Matrix4x4 ComputeFallbackFrame(const Matrix4x4& holder, const Vector3& offset, float yaw, float heading, float pitch);
