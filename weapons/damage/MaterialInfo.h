#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class CoreObject;
class DecalResource;
class Entity;
class MsgInit;
class ParticleSystemResource;
class SoundResource;
struct StreamingRequest;
struct ImpactInfo;

// What an impact of each ammunition type makes on one material: four parallel lists, one entry per ammunition type
// the designer listed, in the order of the object file. Lookups walk the entries from the first and take the first
// entry of the ammunition type whose resource of the kind asked for is set, so a type may be listed twice, each entry
// filling in what the other lacks.
//
// Object files store the value as a count word, then per entry the ammunition type's name (a string index) and the
// particle, sound and decal references. The count is checked against the bytes left before anything is sized, and an
// entry takes at least 16 bytes; a count the block cannot hold fails the load, leaving the table as it was. A name the
// ammunition table does not know gives code 0, the default type.
class ZorAmmoMaterialResource : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(ZorAmmoMaterialResource)

public:
    // The width the attribute declares in object files: the count word. The entries follow it.
    static constexpr uint32_t kFileWidth = 4;
    // The least an entry takes in the file: the name's index and three references of one word each.
    static constexpr uint32_t kEntryFileBytes = 16;

    ZorAmmoMaterialResource();
    ZorAmmoMaterialResource(const ZorAmmoMaterialResource& other);
    ZorAmmoMaterialResource& operator=(const ZorAmmoMaterialResource& other);
    ~ZorAmmoMaterialResource() override;

    // Codes, particles, sounds and decals compared element by element, in that order.
    bool operator==(const ZorAmmoMaterialResource& other) const;

    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;

    // The first entry of the ammunition type with a resource of that kind; out is null and the answer false when none
    // has one.
    bool FindParticles(int32_t ammoType, ParticleSystemResource*& out) const;
    bool FindDecal(int32_t ammoType, DecalResource*& out) const;
    bool FindSound(int32_t ammoType, SoundResource*& out) const;

    // Appends an entry (tests and tools build tables so).
    void AddEntry(int32_t ammoType, ParticleSystemResource* particles, SoundResource* sound, DecalResource* decal);
    int GetCount() const { return mAmmoTypes.GetCount(); }

    Array<int32_t> mAmmoTypes;
    Array<Counted<ParticleSystemResource>> mParticles;
    Array<Counted<DecalResource>> mDecals;
    Array<Counted<SoundResource>> mSounds;
};

// What one material type of the level's collision polygons means to the game: water or not, whether bullets and
// projectiles pass, how far a passing bullet is deflected, how fast characters move on it, what walking actors of
// either faction stir up and hear, and per ammunition type what an impact makes (the "Ammo" table). The kept infos
// of a level are ImpactEffects' (FindByType and FindByName look among them). Main thread only.
class ZorMaterialInfoResource : public Resource
{
    DROVMARK_DECLARE_CLASS(ZorMaterialInfoResource)

public:
    static constexpr uint32_t kClassFlags = 6;

    // The "Characteristics" flag word.
    static constexpr uint32_t kIsWater = 0x1;
    static constexpr uint32_t kBlocksBullets = 0x2;
    static constexpr uint32_t kBlocksProjectiles = 0x4;

    ZorMaterialInfoResource();
    ~ZorMaterialInfoResource() override;

    uint32_t GetMemorySize() override;
    // The attributes' references, then the ammunition table's.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& objects) override;
    void OnInit(MsgInit& message);

    // The level's kept infos (ImpactEffects): by type, falling back to the lowest kept type; by name, ignoring case.
    static ZorMaterialInfoResource* FindByType(uint16_t materialType);
    static ZorMaterialInfoResource* FindByName(const String& name);

    // The resource of the entity's faction: the "UCF" one for the player faction bit, else the "Draskari" one for the
    // enemy faction bit, else none.
    ParticleSystemResource* GetContactParticles(uint32_t entityFlags) const;
    ParticleSystemResource* GetMovementParticles(uint32_t entityFlags) const;
    SoundResource* GetMovementSound(uint32_t entityFlags) const;

    // Starts the effects of one impact on this material.
    void SpawnImpactEffects(const ImpactInfo& impact);
    // The faction particles, then the table's decals, then its particles (sounds are not streamed).
    void Precache(StreamingRequest* request);
    // The two movement sounds in the movement group, then the table's sounds in the effect group.
    void RegisterSounds(Entity* owner);

    uint16_t GetMaterialType() const { return mMaterialType; }
    bool IsWater() const { return (mCharacteristics & kIsWater) != 0; }
    bool BlocksBullets() const { return (mCharacteristics & kBlocksBullets) != 0; }
    bool BlocksProjectiles() const { return (mCharacteristics & kBlocksProjectiles) != 0; }
    float GetDeviationAngle() const { return mDeviationAngle; }
    float GetSpeedModifierStanding() const { return mSpeedModifierStanding; }
    float GetSpeedModifierCrouched() const { return mSpeedModifierCrouched; }
    float GetSpeedModifierProne() const { return mSpeedModifierProne; }
    const ZorAmmoMaterialResource& GetAmmo() const { return mAmmo; }
    ZorAmmoMaterialResource& GetAmmo() { return mAmmo; }

    uint16_t mMaterialType = 0;
    uint32_t mCharacteristics = 0;
    float mDeviationAngle = 0.0f;
    float mSpeedModifierStanding = 1.0f;
    float mSpeedModifierCrouched = 1.0f;
    float mSpeedModifierProne = 1.0f;
    Counted<ParticleSystemResource> mEnemyContactParticles;
    Counted<ParticleSystemResource> mEnemyMovementParticles;
    Counted<SoundResource> mEnemyMovementSound;
    Counted<ParticleSystemResource> mPlayerContactParticles;
    Counted<ParticleSystemResource> mPlayerMovementParticles;
    Counted<SoundResource> mPlayerMovementSound;
    ZorAmmoMaterialResource mAmmo;
};
