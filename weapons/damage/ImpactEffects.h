#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/HashMap.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "entity/services/ImpactEffectsService.h"

#include <cstdint>
#include <memory>
#include <vector>

class CoreObject;
struct DecalBoneSource;
class DecalInstance;
class Entity;
class ObjectDatabase;
class ParticleSystemInstance;
class ParticleSystemResource;
class SoundResource;
struct StreamingRequest;
class WorldNode;
class ZorMaterialInfoResource;

// One impact of a bullet, projectile or charge on a surface, as its caller fills it. The object pointers are not
// counted: the record lives only for the call that spawns its effects.
struct ImpactInfo
{
    ImpactInfo() = default;
    // The attached decal pair is copied only with an attach object.
    ImpactInfo(int32_t ammoType, WorldNode* hitObject, const Vector3& impactPoint, const Vector3& impactNormal,
               const Vector3& decalPoint, const Vector3& decalNormal, bool makeDecal, bool playSound,
               WorldNode* attachObject = nullptr, int16_t bone = -1, const Vector3& attachedDecalPoint = Vector3(),
               const Vector3& attachedDecalNormal = Vector3(0.0f, 0.0f, 1.0f));

    // Selects the entry of the material's ammunition table.
    int32_t mAmmoType = 0;
    // Where the decal goes; without it no decal is placed.
    WorldNode* mHitObject = nullptr;
    // A skinned object that carries the decal at a bone, or null.
    WorldNode* mAttachObject = nullptr;
    int16_t mBone = -1;
    // Where particles start and the sound plays, and which way the particles face.
    Vector3 mImpactPoint;
    Vector3 mImpactNormal = Vector3(0.0f, 0.0f, 1.0f);
    // The decal's place without an attach object (in the hit object's space).
    Vector3 mDecalPoint;
    Vector3 mDecalNormal = Vector3(0.0f, 0.0f, 1.0f);
    // The decal's place on the attach object, in its bone's space.
    Vector3 mAttachedDecalPoint;
    Vector3 mAttachedDecalNormal = Vector3(0.0f, 0.0f, 1.0f);
    bool mMakeDecal = false;
    bool mPlaySound = false;
};

// The level's impact effects: the material infos its collision geometry uses, and the particles, sounds and decals
// that impacts on them make. Impacts never spawn particle systems themselves: they queue requests that Update turns
// into particles once per frame; a particle resource that is single-shot throughout has one shared instance re-fired
// at each impact. Impact sounds of one resource are capped by its mute group's slots (the oldest stops); one decal
// instance per material and ammunition type holds all their decals. PrepareLevel keeps only the material infos the
// level uses (and unloads the effect resources only the others used); Reset at level end returns everything.
//
// Sounds go through the installed game sound player in the "Effect" group; without one, impacts make no sound.
// Particles and decal instances are placed in the global object database. Main thread only.
class ImpactEffects : public ImpactEffectsService
{
public:
    // Material types at or above this are never counted as used at level start.
    static constexpr int kMaterialTypeCount = 256;
    // Always kept: bullet trails report a hit on a third-person humanoid or a turret as 60 and one on the player as
    // 61, whatever the collision geometry says.
    static constexpr uint16_t kActorMaterialType = 60;
    static constexpr uint16_t kPlayerMaterialType = 61;
    // The sound groups of impact sounds, and of the movement sounds of walking actors.
    static constexpr int kEffectSoundGroup = 6;
    static constexpr int kMovementSoundGroup = 5;
    // The effect maps start with two buckets and go back to two at every reset.
    static constexpr int kInitialBuckets = 2;
    static constexpr uint16_t kMaxLoadPercent = 80;

    // The one module of the process.
    static ImpactEffects& Instance();

    ImpactEffects();
    ~ImpactEffects() override;
    ImpactEffects(const ImpactEffects&) = delete;
    ImpactEffects& operator=(const ImpactEffects&) = delete;

    // Spawns the impact's effects on the material of the type; passesThrough is set when the material does not block
    // bullets and deviationAngle to its "Deviation angle" (false and 0.0 without a material info).
    void ApplyBulletImpact(const ImpactInfo& impact, uint16_t materialType, bool& passesThrough, float& deviationAngle);
    // Spawns the impact's effects on the material of the type (projectiles and charges).
    void ApplyImpact(const ImpactInfo& impact, uint16_t materialType);
    // At level start, after the level's objects have received MsgInit: keeps the material infos the level's collision
    // resources use (and 60 and 61), removes the others with the resources only they referenced.
    void PrepareLevel(ObjectDatabase* database);
    // Once per frame: drops finished sounds, spawns the queued particles, removes particle instances that went
    // inactive.
    void Update();
    // The decals stuck to the object vanish from every impact decal instance.
    void RemoveDecalsOf(Entity* entity) override;
    void RemoveDecalsOfObject(const WorldNode* object);
    // Submits the used materials' particles and decals (sounds are not streamed).
    void PrecacheAll(StreamingRequest* request);
    // Records the used materials' movement and impact sounds with the owner's sounds (plays nothing).
    void RegisterSounds(Entity* owner) override;
    // At level end: releases every material info, decal, particle instance and sound handle.
    void Reset();

    // The kept info of the type; a type without one gives the kept info of the lowest type; null when none is kept.
    ZorMaterialInfoResource* FindByType(uint16_t materialType) const;
    // The first kept info whose name equals the name regardless of case; null when none.
    ZorMaterialInfoResource* FindByName(const String& name) const;
    // Starts the effects of one impact on the material (called by the material info).
    void SpawnImpactEffects(ZorMaterialInfoResource* material, const ImpactInfo& impact);

    // The frame particles of an impact are spawned with: the first axis across the normal, the third the normal
    // (not normalised), the translation the point.
    static Matrix4x4 ImpactFrame(const Vector3& point, const Vector3& normal);

    // For tests and benchmarks.
    const Array<Counted<ZorMaterialInfoResource>>& GetUsedMaterials() const { return mUsedMaterials; }
    int GetPendingParticleCount() const { return mRequests.GetCount(); }
    // The handles started by impacts of the sound; null when it has none listed.
    const Array<int>* GetSoundHandles(SoundResource* sound) const;
    // The decal instance of the material and ammunition type; null when there is none yet.
    DecalInstance* GetDecalInstance(ZorMaterialInfoResource* material, int32_t ammoType) const;
    // The shared instance of a single-shot resource and the instances spawned one per impact for the others.
    ParticleSystemInstance* GetSharedParticles(ParticleSystemResource* resource) const;
    const Array<Counted<ParticleSystemInstance>>* GetSpawnedParticles(ParticleSystemResource* resource) const;
    int GetDecalMaterialCount() const { return mDecals.GetCount(); }
    int GetSpawnerCount() const { return mSpawners.GetCount(); }
    int GetSoundResourceCount() const { return mSounds.GetCount(); }
    int GetSoundBucketCount() const { return mSounds.GetCapacity(); }

private:
    struct AmmoDecal
    {
        int32_t mAmmoType = 0;
        Counted<DecalInstance> mInstance;
    };
    struct ParticleSpawner
    {
        Counted<ParticleSystemResource> mResource;
        Counted<ParticleSystemInstance> mShared;
        Array<Counted<ParticleSystemInstance>> mInstances;
    };
    struct ParticleRequest
    {
        Vector3 mPoint;
        Counted<ParticleSystemResource> mResource;
        Vector3 mNormal;
    };

    // The bone matrices of a skinned attach object as its decals read them. The record stays where it is until the
    // level ends, since the decal groups on it point at it; an object that goes leaves it empty.
    struct AttachBones
    {
        const WorldNode* mObject = nullptr;
        std::unique_ptr<DecalBoneSource> mSource;
    };

    // The bones of the attach object, kept up to date with its pose; null when it is not skinned or not posed.
    const DecalBoneSource* FindAttachBones(const WorldNode* object);
    void RefreshAttachBones();
    void SpawnParticles(const ParticleRequest& request);
    void DropFinishedParticles();
    void DropFinishedSounds();
    void ClearDecals();
    void ClearParticles();
    void ClearSounds();

    Array<Counted<ZorMaterialInfoResource>> mUsedMaterials;
    // A reset makes them anew with two buckets (a map allocates its block at its first insertion).
    HashMap<SoundResource*, Array<int>> mSounds;
    HashMap<ZorMaterialInfoResource*, Array<AmmoDecal>> mDecals;
    HashMap<ParticleSystemResource*, ParticleSpawner> mSpawners;
    Array<ParticleRequest> mRequests;
    std::vector<AttachBones> mAttachBones;
};
