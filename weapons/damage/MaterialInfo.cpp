/*
 * Loads what a surface material does under fire and underfoot, and answers which particles, sounds
 * and decals to use for it. OnInit applies the attributes to the members, and the "Ammo" attribute
 * fills the per-ammunition table through ReadBinary. That table is four arrays tied together by
 * index, so code that changes one must keep the others in step. Lookups by ammunition type scan
 * the table, while lookups for walking actors choose between two members by faction bit. Finding a
 * material and spawning its impact effects are passed on to ImpactEffects; Precache and
 * RegisterSounds hand the references to streaming and to the sound player.
 */
#include "weapons/damage/MaterialInfo.h"

#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "mesh/decal/DecalResource.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponTypes.h"
#include "weapons/damage/ImpactEffects.h"

#include <algorithm>

namespace
{

using AmmoMaterialAttribute = StructureAttribute<ZorAmmoMaterialResource, ZorAmmoMaterialResource::kFileWidth>;

constexpr float kRegisteredSoundScale = 1.0f;

// Swaps the slot's object when it is the one being replaced. An empty slot is skipped first, since
// a null oldObject would otherwise match it and fill it with newObject.
template <typename T>
void ReplaceCounted(Counted<T>& slot, CoreObject* oldObject, CoreObject* newObject)
{
    if (slot != nullptr && static_cast<CoreObject*>(slot.Get()) == oldObject)
    {
        // The static_cast is valid only for an object of class T or one derived from it, so the
        // descriptor is asked first. A null replacement, or one of another class, empties the
        // slot.
        slot = Counted<T>(newObject != nullptr && newObject->GetClassDescriptor()->IsKindOf(&T::StaticClassDescriptor)
                              ? static_cast<T*>(newObject)
                              : nullptr);
    }
}

// Slots are emptied or refilled in place and never removed, so index i still means the same table
// entry afterwards.
template <typename T>
void ReplaceAll(Array<Counted<T>>& slots, CoreObject* oldObject, CoreObject* newObject)
{
    for (Counted<T>& slot : slots)
    {
        ReplaceCounted(slot, oldObject, newObject);
    }
}

// A resource held by several slots is added once for each of them; empty slots add nothing.
template <typename T>
void CollectAll(const Array<Counted<T>>& slots, Array<CoreObject*>& list)
{
    for (const Counted<T>& slot : slots)
    {
        if (slot != nullptr)
        {
            list.Add(slot.Get());
        }
    }
}

// Scans by index and takes the first slot that is both of the type and set. With codes {3, 3} and
// resources {null, A}, type 3 skips index 0 for its empty slot and returns A from index 1.
template <typename T>
bool FindFirst(const Array<int32_t>& codes, const Array<Counted<T>>& resources, int32_t ammoType, T*& out)
{
    out = nullptr;
    // The lists can differ in length: ReadBinary sizes the resource lists up front but adds a code
    // only once an entry's name is read. If a five-entry table stops at the third name, there are
    // two codes against five slots, and only indices 0 and 1 are looked at.
    const int count = std::min(codes.GetCount(), resources.GetCount());
    for (int i = 0; i < count; ++i)
    {
        if (codes[i] == ammoType && resources[i] != nullptr)
        {
            out = resources[i].Get();
            return true;
        }
    }
    return false;
}

// Grows the list to at least count elements, the new ones empty.
template <typename T>
void GrowTo(Array<Counted<T>>& list, int count)
{
    if (list.GetCount() < count)
    {
        list.Resize(count);
    }
}

// The faction's resource of a walking actor: the player faction's first, then the enemy's.
template <typename T>
T* ByFaction(uint32_t entityFlags, const Counted<T>& player, const Counted<T>& enemy)
{
    // An entity carrying both bits gets the player's resource, because this bit is tested first.
    // The answer is null when the matching slot is empty; it does not fall through to the other
    // faction.
    if ((entityFlags & kEntityUCF) != 0)
    {
        return player.Get();
    }
    if ((entityFlags & kEntityDraskari) != 0)
    {
        return enemy.Get();
    }
    return nullptr;
}

void SubmitIfSet(StreamingRequest* request, Resource* resource)
{
    if (resource != nullptr)
    {
        request->Submit(resource);
    }
}

} // namespace

// The ammunition table.

DROVMARK_DEFINE_TYPE_RECORD(ZorAmmoMaterialResource, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

// These four are defined here, where the resource headers are included; the header only forward
// declares the classes that the Counted members point to.
ZorAmmoMaterialResource::ZorAmmoMaterialResource() = default;
ZorAmmoMaterialResource::ZorAmmoMaterialResource(const ZorAmmoMaterialResource& other) = default;
ZorAmmoMaterialResource& ZorAmmoMaterialResource::operator=(const ZorAmmoMaterialResource& other) = default;
ZorAmmoMaterialResource::~ZorAmmoMaterialResource() = default;

// Order counts: two tables with the same entries listed in a different order are unequal, even if
// their lookups agree.
bool ZorAmmoMaterialResource::operator==(const ZorAmmoMaterialResource& other) const
{
    return mAmmoTypes == other.mAmmoTypes && mParticles == other.mParticles && mSounds == other.mSounds &&
           mDecals == other.mDecals;
}

// Works in two phases: the count is read and checked, then the lists are sized and filled entry by
// entry. A failure in the first phase changes nothing. A failure in the second leaves the entries
// read so far, with the resource lists already at full length.
void ZorAmmoMaterialResource::ReadBinary(CoreStreamReader& reader)
{
    uint32_t count = 0;
    if (!reader.ReadWord(count))
    {
        return;
    }
    // Every entry takes at least its four words: a count the rest of the block cannot hold is refused before any
    // list is sized for it.
    if (static_cast<uint64_t>(count) * kEntryFileBytes > reader.GetRemaining())
    {
        // The product is taken in 64 bits because 0x10000000 entries of 16 bytes come to 2^32,
        // which would wrap to 0 in 32 bits and pass the test. Within range, 3 entries need 48
        // bytes, so a block with 40 left is refused here.
        reader.Fail("attribute [Weapons.Ammo]: %u entries of %u bytes run past the end of the block (%llu bytes left)",
                    count, kEntryFileBytes, static_cast<unsigned long long>(reader.GetRemaining()));
        return;
    }
    // The check above bounds the count to a sixteenth of the bytes left, so it fits an int for any
    // block smaller than 32 GiB.
    const int n = static_cast<int>(count);
    // The reference lists reach their final size before any reference is read: the reader stores the references into
    // these elements once the whole file is read, so they must not move.
    GrowTo(mParticles, n);
    GrowTo(mSounds, n);
    GrowTo(mDecals, n);
    // Codes are plain numbers that the reader keeps no address of, so they can be appended one at
    // a time; the reservation just spares repeated growth.
    mAmmoTypes.Reserve(mAmmoTypes.GetCount() + n);
    for (int i = 0; i < n; ++i)
    {
        String name;
        if (!reader.ReadStringReference(name))
        {
            // No code has been added for this entry yet, so lookups do not reach its slots or the
            // ones after it.
            return;
        }
        // An unknown name leaves code 0, the default ammunition type, and so does "Default" itself.
        int32_t code = 0;
        (void)AmmoTypeFromName(name, code);
        mAmmoTypes.Add(code);
        // GrowTo leaves elements that were already there untouched. The reader writes past
        // Counted's own assignment, so a reference still held here has to be let go first or its
        // count would never be given back.
        mParticles[i] = nullptr;
        mSounds[i] = nullptr;
        mDecals[i] = nullptr;
        // Counted holds a single pointer: the reader stores the reference, with its count, straight into it.
        reader.ReadObjectReference(reinterpret_cast<void**>(&mParticles[i]),
                                   &ParticleSystemResource::StaticClassDescriptor, nullptr, true);
        // The three reads must follow the order of the file, which is particles, sound, decal; the
        // members are declared in a different order.
        reader.ReadObjectReference(reinterpret_cast<void**>(&mSounds[i]), &SoundResource::StaticClassDescriptor,
                                   nullptr, true);
        reader.ReadObjectReference(reinterpret_cast<void**>(&mDecals[i]), &DecalResource::StaticClassDescriptor,
                                   nullptr, true);
        // One test covers the three reference reads above, whose outcome is taken from the
        // reader's failure state.
        if (reader.HasFailed())
        {
            return;
        }
    }
}

// The ammunition codes stay as they are. An entry whose resource is emptied remains in the table,
// and lookups of that kind move on to the next entry of the same type.
void ZorAmmoMaterialResource::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    ReplaceAll(mParticles, oldObject, newObject);
    ReplaceAll(mDecals, oldObject, newObject);
    ReplaceAll(mSounds, oldObject, newObject);
}

// Must cover the same lists as ReplaceReferences, so that a reference reported here can also be
// replaced there.
void ZorAmmoMaterialResource::CollectReferences(Array<CoreObject*>& list)
{
    CollectAll(mParticles, list);
    CollectAll(mDecals, list);
    CollectAll(mSounds, list);
}

// Each kind of resource is searched on its own. If a type is listed twice, first with particles
// only and then with a decal only, FindParticles answers from the first entry and FindDecal from
// the second.
bool ZorAmmoMaterialResource::FindParticles(int32_t ammoType, ParticleSystemResource*& out) const
{
    return FindFirst(mAmmoTypes, mParticles, ammoType, out);
}

bool ZorAmmoMaterialResource::FindDecal(int32_t ammoType, DecalResource*& out) const
{
    return FindFirst(mAmmoTypes, mDecals, ammoType, out);
}

bool ZorAmmoMaterialResource::FindSound(int32_t ammoType, SoundResource*& out) const
{
    return FindFirst(mAmmoTypes, mSounds, ammoType, out);
}

// Adds to all four lists at once to keep the indices aligned; a null resource still takes its
// slot. Types are not checked for duplicates, so where two entries of a type both have a resource,
// the one added earlier wins.
void ZorAmmoMaterialResource::AddEntry(int32_t ammoType, ParticleSystemResource* particles, SoundResource* sound,
                                       DecalResource* decal)
{
    mAmmoTypes.Add(ammoType);
    mParticles.Add(Counted<ParticleSystemResource>(particles));
    mSounds.Add(Counted<SoundResource>(sound));
    mDecals.Add(Counted<DecalResource>(decal));
}

// The material info.

DROVMARK_DEFINE_CLASS(ZorMaterialInfoResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(UInt16Attribute, "MaterialType", DROVMARK_MEMBER(mMaterialType), uint16_t(0));
    DROVMARK_ATTRIBUTE_CATEGORY("Characteristics");
    // Three flags share one word, each with its own mask and its default as the last argument. The
    // defaults combine to 0x2 | 0x4 = 0x6, meaning not water but stopping bullets and projectiles,
    // whereas the constructor starts the word at 0.
    DROVMARK_BIT_FLAG_ATTRIBUTE("Is water", DROVMARK_MEMBER(mCharacteristics), kIsWater, 0u);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Blocks bullets", DROVMARK_MEMBER(mCharacteristics), kBlocksBullets, kBlocksBullets);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Blocks projectiles", DROVMARK_MEMBER(mCharacteristics), kBlocksProjectiles,
                                kBlocksProjectiles);
    DROVMARK_FLOAT_ATTRIBUTE("Deviation angle", mDeviationAngle, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Speed Modifier");
    DROVMARK_FLOAT_ATTRIBUTE("Stance.Stand", mSpeedModifierStanding, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Stance.Crouch", mSpeedModifierCrouched, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Stance.Prone", mSpeedModifierProne, 1.0f);
    // The same three attribute names occur again under "UCF", so the category is what tells the
    // enemy's set from the player's.
    DROVMARK_ATTRIBUTE_CATEGORY("Draskari");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Contact Particles", ParticleSystemResource,
                                          DROVMARK_MEMBER(mEnemyContactParticles));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Movement Particles", ParticleSystemResource,
                                          DROVMARK_MEMBER(mEnemyMovementParticles));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Movement Sound", SoundResource, DROVMARK_MEMBER(mEnemyMovementSound));
    DROVMARK_ATTRIBUTE_CATEGORY("UCF");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Contact Particles", ParticleSystemResource,
                                          DROVMARK_MEMBER(mPlayerContactParticles));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Movement Particles", ParticleSystemResource,
                                          DROVMARK_MEMBER(mPlayerMovementParticles));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Movement Sound", SoundResource, DROVMARK_MEMBER(mPlayerMovementSound));
    DROVMARK_ATTRIBUTE_CATEGORY("Weapons");
    DROVMARK_ATTRIBUTE(AmmoMaterialAttribute, "Ammo", DROVMARK_MEMBER(mAmmo), ZorAmmoMaterialResource());
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

ZorMaterialInfoResource::ZorMaterialInfoResource() = default;
ZorMaterialInfoResource::~ZorMaterialInfoResource() = default;

// Counts the object itself; the storage of the table's arrays and the resources referred to are
// not included.
uint32_t ZorMaterialInfoResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

// The base class deals with the references that are attributes in their own right. Those inside
// the ammunition table sit in a structure, so they are passed on separately; CollectReferences
// below has the same two steps.
void ZorMaterialInfoResource::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Resource::ReplaceReferences(oldObject, newObject);
    mAmmo.ReplaceReferences(oldObject, newObject);
}

void ZorMaterialInfoResource::CollectReferences(Array<CoreObject*>& objects)
{
    Resource::CollectReferences(objects);
    mAmmo.CollectReferences(objects);
}

void ZorMaterialInfoResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
}

// This class keeps no registry of its own; both finders ask the ImpactEffects instance.
ZorMaterialInfoResource* ZorMaterialInfoResource::FindByType(uint16_t materialType)
{
    return ImpactEffects::Instance().FindByType(materialType);
}

ZorMaterialInfoResource* ZorMaterialInfoResource::FindByName(const String& name)
{
    return ImpactEffects::Instance().FindByName(name);
}

// Null is an ordinary answer here and in the two getters below, both for an entity of neither
// faction and for a slot the designer left empty.
ParticleSystemResource* ZorMaterialInfoResource::GetContactParticles(uint32_t entityFlags) const
{
    return ByFaction(entityFlags, mPlayerContactParticles, mEnemyContactParticles);
}

ParticleSystemResource* ZorMaterialInfoResource::GetMovementParticles(uint32_t entityFlags) const
{
    return ByFaction(entityFlags, mPlayerMovementParticles, mEnemyMovementParticles);
}

SoundResource* ZorMaterialInfoResource::GetMovementSound(uint32_t entityFlags) const
{
    return ByFaction(entityFlags, mPlayerMovementSound, mEnemyMovementSound);
}

void ZorMaterialInfoResource::SpawnImpactEffects(const ImpactInfo& impact)
{
    ImpactEffects::Instance().SpawnImpactEffects(this, impact);
}

// Walks each slot, so a resource used by several entries is submitted once per use.
void ZorMaterialInfoResource::Precache(StreamingRequest* request)
{
    if (request == nullptr)
    {
        return;
    }
    SubmitIfSet(request, mEnemyContactParticles.Get());
    SubmitIfSet(request, mEnemyMovementParticles.Get());
    SubmitIfSet(request, mPlayerContactParticles.Get());
    SubmitIfSet(request, mPlayerMovementParticles.Get());
    for (const Counted<DecalResource>& decal : mAmmo.mDecals)
    {
        SubmitIfSet(request, decal.Get());
    }
    for (const Counted<ParticleSystemResource>& particles : mAmmo.mParticles)
    {
        SubmitIfSet(request, particles.Get());
    }
}

void ZorMaterialInfoResource::RegisterSounds(Entity* owner)
{
    // Without a sound player nothing is registered, and nothing is remembered for a later attempt.
    GameSoundPlayerService* player = GameSoundPlayerService::Get();
    if (player == nullptr)
    {
        return;
    }
    // A movement sound that is not set is passed on all the same; the player ignores it.
    player->RegisterOwnerSound(owner, mEnemyMovementSound.Get(), ImpactEffects::kMovementSoundGroup,
                               kRegisteredSoundScale);
    player->RegisterOwnerSound(owner, mPlayerMovementSound.Get(), ImpactEffects::kMovementSoundGroup,
                               kRegisteredSoundScale);
    for (const Counted<SoundResource>& sound : mAmmo.mSounds)
    {
        // Entries without a sound are skipped here, before the player is called.
        if (sound != nullptr)
        {
            player->RegisterOwnerSound(owner, sound.Get(), ImpactEffects::kEffectSoundGroup, kRegisteredSoundScale);
        }
    }
}
