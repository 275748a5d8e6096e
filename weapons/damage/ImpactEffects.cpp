/*
 * Turns an impact and a material type into particles, a sound and a decal. PrepareLevel must run
 * first: it fills the sorted list of material infos that FindByType searches, and without it
 * impacts have no effect. SpawnImpactEffects then starts the sound and places the decal at once
 * but only queues the particles, which Update spawns after it has dropped finished sounds and
 * reread the bones of attach objects. The maps are keyed by raw resource pointers and their
 * entries stay until Reset, which takes instances out of the database or stops them before it lets
 * go of the maps.
 */
#include "weapons/damage/ImpactEffects.h"

#include "anim/skeletal/CollisionSkinnedObject.h"
#include "anim/skeletal/Pose.h"
#include "collision/world/CollisionResource.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/core/Entity.h"
#include "mesh/decal/DecalInstance.h"
#include "mesh/decal/DecalResource.h"
#include "sound/MuteGroup.h"
#include "sound/SoundResource.h"
#include "weapons/damage/MaterialInfo.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace
{

// Out of the database, unless it is being emptied (it lets go of everything itself then).
void RemoveFromDatabase(ObjectDatabase* database, CoreObject* object)
{
    if (object != nullptr && database != nullptr && !database->IsClearing())
    {
        database->RemoveObject(object);
    }
}

// Empties the map and gives it back its first two buckets.
template <typename Map>
void Renew(Map& map)
{
    // Destroying the map releases the counted references in its values, so whatever must still be
    // reached through them, such as removal from the database or stopping a sound, has to be done
    // before the call.
    std::destroy_at(&map);
    std::construct_at(&map, ImpactEffects::kInitialBuckets, ImpactEffects::kMaxLoadPercent);
}

// The vector must not have zero length, since the division has no guard; ImpactFrame picks its
// arguments so that this holds.
Vector3 Normalised(const Vector3& v)
{
    const float length = v.Length();
    return Vector3(v.x / length, v.y / length, v.z / length);
}

// Unloads a material info the level does not use, and what only it referenced. Every object involved is held while
// the counts are looked at, so that an object the info alone kept (one outside the database) cannot go in between;
// an object is removed when the database's reference and ours are all that is left of it.
void DropMaterialInfo(ObjectDatabase* database, Counted<ZorMaterialInfoResource> held)
{
    // The raw pointer stays good until held is emptied below, because that reference keeps the
    // info alive through its removal from the database.
    ZorMaterialInfoResource* info = held.Get();
    Array<CoreObject*> found;
    info->CollectReferences(found);
    Array<Counted<CoreObject>> references;
    for (int i = 0; i < found.GetCount(); ++i)
    {
        // Only the first occurrence of an object is held. An object listed twice would otherwise
        // get two references from us, reach a count of 3 with the database's own, and never match
        // the 2 tested below.
        if (found[i] != nullptr && found.Find(found[i]) == i)
        {
            references.Add(Counted<CoreObject>(found[i]));
        }
    }
    // The info has to be gone before the counts are read, since it holds references of its own. A
    // particle resource used by this info alone stands at 3 here (database, info and ours) and at
    // 2 once the info is destroyed; one shared with a kept info stays at 3 and survives.
    RemoveFromDatabase(database, info);
    held = nullptr;
    constexpr int kDatabaseAndOurs = 2;
    for (int i = references.GetCount() - 1; i >= 0; --i)
    {
        CoreObject* object = references[i].Get();
        // A count of 2 alone does not prove that the database is the other holder: an object
        // outside it can be held by us and by something else, and that one is left alone.
        if (object->GetReferenceCount() == kDatabaseAndOurs && database->Contains(object))
        {
            database->RemoveObject(object);
        }
    }
}

} // namespace

ImpactInfo::ImpactInfo(int32_t ammoType, WorldNode* hitObject, const Vector3& impactPoint, const Vector3& impactNormal,
                       const Vector3& decalPoint, const Vector3& decalNormal, bool makeDecal, bool playSound,
                       WorldNode* attachObject, int16_t bone, const Vector3& attachedDecalPoint,
                       const Vector3& attachedDecalNormal)
    : mAmmoType(ammoType), mHitObject(hitObject), mAttachObject(attachObject), mBone(bone), mImpactPoint(impactPoint),
      mImpactNormal(impactNormal), mDecalPoint(decalPoint), mDecalNormal(decalNormal), mMakeDecal(makeDecal),
      mPlaySound(playSound)
{
    if (attachObject != nullptr)
    {
        mAttachedDecalPoint = attachedDecalPoint;
        mAttachedDecalNormal = attachedDecalNormal;
    }
}

ImpactEffects& ImpactEffects::Instance()
{
    static ImpactEffects effects;
    return effects;
}

ImpactEffects::ImpactEffects()
    : mSounds(kInitialBuckets, kMaxLoadPercent), mDecals(kInitialBuckets, kMaxLoadPercent),
      mSpawners(kInitialBuckets, kMaxLoadPercent)
{
}

ImpactEffects::~ImpactEffects() = default;

void ImpactEffects::ApplyBulletImpact(const ImpactInfo& impact, uint16_t materialType, bool& passesThrough,
                                      float& deviationAngle)
{
    // Both results are set before the lookup so that the early return leaves them defined. That
    // return is taken only when no material info is kept at all, because FindByType falls back to
    // the lowest type otherwise.
    passesThrough = false;
    deviationAngle = 0.0f;
    ZorMaterialInfoResource* material = FindByType(materialType);
    if (material == nullptr)
    {
        return;
    }
    passesThrough = !material->BlocksBullets();
    deviationAngle = material->GetDeviationAngle();
    SpawnImpactEffects(material, impact);
}

void ImpactEffects::ApplyImpact(const ImpactInfo& impact, uint16_t materialType)
{
    if (ZorMaterialInfoResource* material = FindByType(materialType))
    {
        SpawnImpactEffects(material, impact);
    }
}

void ImpactEffects::PrepareLevel(ObjectDatabase* database)
{
    if (database == nullptr)
    {
        return;
    }
    uint32_t counters[kMaterialTypeCount] = {};
    // A count above zero is what keeps an info further down, so these two types pass even if no
    // collision resource mentions them.
    ++counters[kActorMaterialType];
    ++counters[kPlayerMaterialType];
    Array<CoreObject*> objects;
    database->FindAllObjectsOfClass(&CollisionResource::StaticClassDescriptor, objects);
    for (CoreObject* object : objects)
    {
        static_cast<CollisionResource*>(object)->CountMaterialUse(counters, kMaterialTypeCount);
    }

    // The references from an earlier call go first. An info still held by this list would outlive
    // its removal in DropMaterialInfo, and the resources it references would then seem to be in
    // use.
    mUsedMaterials.Clear(false);
    database->FindAllObjectsOfClass(&ZorMaterialInfoResource::StaticClassDescriptor, objects);
    // Held while the unused ones go: unloading one must not take a later one with it.
    Array<Counted<ZorMaterialInfoResource>> infos;
    for (CoreObject* object : objects)
    {
        infos.Add(Counted<ZorMaterialInfoResource>(static_cast<ZorMaterialInfoResource*>(object)));
    }
    for (Counted<ZorMaterialInfoResource>& info : infos)
    {
        const uint16_t type = info->GetMaterialType();
        // The range test comes first because the type indexes the counters; an info with type 256
        // or above is dropped without a look at them.
        if (type < kMaterialTypeCount && counters[type] > 0)
        {
            mUsedMaterials.Add(info);
        }
        else
        {
            // The list's reference goes with it: the info must be gone when its references' counts are looked at.
            DropMaterialInfo(database, std::move(info));
        }
    }
    // FindByType does a binary search and takes the first element as its fallback, so the list
    // must be in ascending order of type. The stable sort leaves infos of equal type in the order
    // they were found, and the search returns the first of them.
    std::stable_sort(mUsedMaterials.begin(), mUsedMaterials.end(),
                     [](const Counted<ZorMaterialInfoResource>& a, const Counted<ZorMaterialInfoResource>& b)
                     { return a->GetMaterialType() < b->GetMaterialType(); });
}

ZorMaterialInfoResource* ImpactEffects::FindByType(uint16_t materialType) const
{
    if (mUsedMaterials.IsEmpty())
    {
        return nullptr;
    }
    const Counted<ZorMaterialInfoResource>* found = std::lower_bound(
        mUsedMaterials.begin(), mUsedMaterials.end(), materialType,
        [](const Counted<ZorMaterialInfoResource>& info, uint16_t type) { return info->GetMaterialType() < type; });
    // The search gives the first info whose type is not below the one asked for, which need not be
    // equal. With types 3, 60 and 61 kept, asking for 60 finds it; asking for 40 also stops at 60,
    // fails the comparison and ends with the info of type 3.
    if (found != mUsedMaterials.end() && (*found)->GetMaterialType() == materialType)
    {
        return found->Get();
    }
    // A surface whose type has no kept info behaves like the lowest kept type, not the nearest.
    return mUsedMaterials[0].Get();
}

ZorMaterialInfoResource* ImpactEffects::FindByName(const String& name) const
{
    for (const Counted<ZorMaterialInfoResource>& info : mUsedMaterials)
    {
        if (info->GetName().EqualsNoCase(name))
        {
            return info.Get();
        }
    }
    return nullptr;
}

void ImpactEffects::SpawnImpactEffects(ZorMaterialInfoResource* material, const ImpactInfo& impact)
{
    if (material == nullptr)
    {
        return;
    }
    // Particles, sound and decal are looked up separately by ammunition type, so a table that
    // lacks one of them still gives the others.
    const ZorAmmoMaterialResource& table = material->GetAmmo();

    ParticleSystemResource* particles = nullptr;
    if (table.FindParticles(impact.mAmmoType, particles))
    {
        ParticleRequest request;
        request.mPoint = impact.mImpactPoint;
        // The counted reference keeps the resource alive while the request waits for Update.
        request.mResource = Counted<ParticleSystemResource>(particles);
        request.mNormal = impact.mImpactNormal;
        mRequests.Add(request);
    }

    SoundResource* sound = nullptr;
    GameSoundPlayerService* player = GameSoundPlayerService::Get();
    if (impact.mPlaySound && player != nullptr && table.FindSound(impact.mAmmoType, sound))
    {
        Matrix4x4 place = Matrix4x4::Identity;
        place.SetRow3(3, impact.mImpactPoint);
        // A handle of -1 is listed too; the next update drops it.
        const int handle = player->CreateInstance(nullptr, place, sound, kEffectSoundGroup, true);
        bool inserted = false;
        Array<int>* handles = mSounds.FindOrInsert(sound, Array<int>(), &inserted);
        handles->Add(handle);
        // The oldest impact sound of the resource stops once its mute group's slots are exceeded.
        if (!inserted && sound->mMuteGroup != nullptr && sound->mMuteGroup->mSlots < handles->GetCount())
        {
            // Each impact adds one handle, so stopping one is enough to get back to the limit.
            // With 3 slots, the fourth handle makes the count 4, the handle at index 0 is stopped,
            // and 3 remain.
            player->DestroyInstance((*handles)[0]);
            handles->RemoveAt(0);
        }
    }

    DecalResource* decal = nullptr;
    if (impact.mMakeDecal && impact.mHitObject != nullptr && table.FindDecal(impact.mAmmoType, decal))
    {
        Array<AmmoDecal>* decals = mDecals.FindOrInsert(material, Array<AmmoDecal>());
        DecalInstance* instance = nullptr;
        for (const AmmoDecal& entry : *decals)
        {
            if (entry.mAmmoType == impact.mAmmoType)
            {
                instance = entry.mInstance.Get();
                break;
            }
        }
        if (instance == nullptr)
        {
            ObjectDatabase* database = gGlobalContext.mDatabase;
            const Counted<CoreObject> made(decal->CreateInstance(database, true));
            instance = RttiCast<DecalInstance>(made.Get());
            if (instance == nullptr)
            {
                // Nothing was added to the list yet, so the next impact with this ammunition type
                // tries to create the instance again.
                RemoveFromDatabase(database, made.Get());
                return;
            }
            AmmoDecal entry;
            entry.mAmmoType = impact.mAmmoType;
            entry.mInstance = Counted<DecalInstance>(instance);
            decals->Add(entry);
        }
        // A decal on a skinned attach object sits in its bone's space and follows the bone as the pose moves it.
        const DecalBoneSource* bones =
            impact.mAttachObject != nullptr ? FindAttachBones(impact.mAttachObject) : nullptr;
        // An attach object that is not skinned or has no pose gives no bones. The decal then uses
        // the plain point and normal with bone -1, because the attached pair is only meaningful in
        // a bone's space.
        if (bones != nullptr)
        {
            instance->AddDecal(impact.mHitObject, impact.mAttachedDecalPoint, impact.mAttachedDecalNormal, bones,
                               impact.mBone, 0.0f);
        }
        else
        {
            instance->AddDecal(impact.mHitObject, impact.mDecalPoint, impact.mDecalNormal, nullptr, -1, 0.0f);
        }
    }
}

Matrix4x4 ImpactEffects::ImpactFrame(const Vector3& point, const Vector3& normal)
{
    // A zero normal has no frame: impacts face up then, the default surface normal.
    const Vector3 n = normal.LengthSquared() > 0.0f ? normal : Vector3(0.0f, 0.0f, 1.0f);
    // Both candidates are perpendicular to n, and the comparison picks one that cannot be zero: in
    // the first case n.z is not 0, and in the second n.x or n.y is not. For n = (0, 0, 1) the
    // first is taken and a is (-1, 0, 0).
    const Vector3 a =
        std::fabs(n.y) < std::fabs(n.z) ? Normalised(Vector3(-n.z, 0.0f, n.x)) : Normalised(Vector3(-n.y, n.x, 0.0f));
    // The cross product of n and a, which is as long as n because a has unit length. For n = (0,
    // 0, 1) and a = (-1, 0, 0) it is (0, -1, 0).
    const Vector3 b(n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x);
    Matrix4x4 frame = Matrix4x4::Identity;
    frame.SetRow3(0, a);
    frame.SetRow3(1, b);
    frame.SetRow3(2, n);
    frame.SetRow3(3, point);
    return frame;
}

namespace
{

// The object's bone matrices as its pose holds them now; false, and an empty source, when it has none.
bool ReadBones(const WorldNode* object, DecalBoneSource& bones)
{
    auto* skinned = object != nullptr ? RttiCast<CollisionSkinnedObject>(const_cast<WorldNode*>(object)) : nullptr;
    const Pose* pose = skinned != nullptr ? skinned->GetPose() : nullptr;
    // A pose without matrices counts as no pose, and pointer and count are set together, so a
    // source never pairs a null pointer with a count above zero.
    const bool posed = pose != nullptr && pose->GetMatrices() != nullptr;
    bones.mBoneMatrices = posed ? pose->GetMatrices() : nullptr;
    bones.mBoneCount = posed ? pose->GetMatrixCount() : 0;
    return posed;
}

} // namespace

const DecalBoneSource* ImpactEffects::FindAttachBones(const WorldNode* object)
{
    // Read before the search, so an object without bones adds no entry. Success also means that
    // object is not null, so entries whose object RemoveDecalsOfObject has set to null cannot
    // match below.
    DecalBoneSource bones;
    if (!ReadBones(object, bones))
    {
        return nullptr;
    }
    for (AttachBones& entry : mAttachBones)
    {
        if (entry.mObject == object)
        {
            *entry.mSource = bones;
            return entry.mSource.get();
        }
    }
    AttachBones& entry = mAttachBones.emplace_back();
    entry.mObject = object;
    // The source has its own allocation because decals keep its address: when the vector grows,
    // the entries move but the sources stay in place.
    entry.mSource = std::make_unique<DecalBoneSource>(bones);
    return entry.mSource.get();
}

// Reads through the stored raw object pointers, so RemoveDecalsOfObject has to be called for an
// attach object before it is destroyed.
void ImpactEffects::RefreshAttachBones()
{
    // A pose may move its matrices when its skeleton changes; an object that went keeps its source empty.
    for (AttachBones& entry : mAttachBones)
    {
        (void)ReadBones(entry.mObject, *entry.mSource);
    }
}

void ImpactEffects::Update()
{
    DropFinishedSounds();
    RefreshAttachBones();
    // Taken out of the list first: what spawning a system makes the level ask for waits for the next frame.
    Array<ParticleRequest> requests(std::move(mRequests));
    for (const ParticleRequest& request : requests)
    {
        SpawnParticles(request);
    }
    // Comes after the spawning, so an instance that is already inactive by now leaves in the same
    // update.
    DropFinishedParticles();
    requests.Clear(true);
    // If spawning queued new requests, the list already has a buffer with those in it and must not
    // be overwritten; the old buffer is let go instead.
    if (mRequests.IsEmpty())
    {
        // The buffer serves the next frame's impacts.
        mRequests = std::move(requests);
    }
}

void ImpactEffects::DropFinishedSounds()
{
    GameSoundPlayerService* player = GameSoundPlayerService::Get();
    for (auto& entry : mSounds)
    {
        Array<int>& handles = entry.GetValue();
        // Walks backwards because a dropped handle is replaced by the last one, which has been
        // checked already. With handles 7, 8 and 9 where 8 has finished, 9 moves to index 1, the
        // count falls to 2, and the walk goes on with 7.
        for (int i = handles.GetCount() - 1; i >= 0; --i)
        {
            // Without a player no handle can be playing, so all of them are forgotten.
            if (player == nullptr || !player->IsInstanceActive(handles[i]))
            {
                if (player != nullptr)
                {
                    player->DestroyInstance(handles[i]);
                }
                handles[i] = handles.GetLast();
                handles.RemoveAt(handles.GetCount() - 1);
            }
        }
        if (handles.IsEmpty())
        {
            handles.Clear(false);
        }
    }
}

void ImpactEffects::SpawnParticles(const ParticleRequest& request)
{
    ParticleSystemResource* resource = request.mResource.Get();
    if (resource == nullptr)
    {
        return;
    }
    ParticleSpawner* spawner = mSpawners.Find(resource);
    if (spawner == nullptr)
    {
        ParticleSpawner made;
        // The map's key is a raw pointer; this reference keeps the resource alive for as long as
        // the entry exists.
        made.mResource = request.mResource;
        // A resource that only bursts is fired again at each impact on one instance for the whole level.
        if (ParticleSystemResource::IsFinite(resource))
        {
            // The identity matrix is only a placeholder, since ActivateAt gives the place and
            // normal at every impact, the first included.
            made.mShared = Counted<ParticleSystemInstance>(
                ParticleSystemInstance::Spawn(resource, Matrix4x4::Identity, true, true, false, true));
        }
        spawner = mSpawners.FindOrInsert(resource, made);
    }
    // A finite resource whose shared instance could not be made has null here too, and its impacts
    // go on to spawn one instance each.
    if (spawner->mShared != nullptr)
    {
        spawner->mShared->ActivateAt(request.mPoint, request.mNormal);
        return;
    }
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(resource, ImpactFrame(request.mPoint, request.mNormal), true, true, true, true));
    if (instance != nullptr)
    {
        spawner->mInstances.Add(instance);
    }
}

void ImpactEffects::DropFinishedParticles()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    for (auto& entry : mSpawners)
    {
        Array<Counted<ParticleSystemInstance>>& instances = entry.GetValue().mInstances;
        int i = 0;
        while (i < instances.GetCount())
        {
            // The index advances only past active instances. A removed one is replaced by the
            // last, which has not been checked yet: with A, B and C where A has ended, C moves to
            // index 0 and is looked at next. The shared instance is not in this list and stays for
            // later impacts.
            if (instances[i]->IsActive())
            {
                ++i;
                continue;
            }
            RemoveFromDatabase(database, instances[i].Get());
            instances[i] = instances.GetLast();
            instances.RemoveAt(instances.GetCount() - 1);
        }
        if (instances.IsEmpty())
        {
            instances.Clear(false);
        }
    }
}

void ImpactEffects::RemoveDecalsOf(Entity* entity)
{
    RemoveDecalsOfObject(entity);
}

void ImpactEffects::RemoveDecalsOfObject(const WorldNode* object)
{
    // Entries emptied by an earlier call have a null object, so null must not reach the comparison
    // below.
    if (object == nullptr)
    {
        return;
    }
    for (auto& entry : mDecals)
    {
        for (AmmoDecal& decal : entry.GetValue())
        {
            if (decal.mInstance != nullptr)
            {
                decal.mInstance->RemoveDecalsOf(object);
            }
        }
    }
    for (AttachBones& entry : mAttachBones)
    {
        if (entry.mObject == object)
        {
            // The entry is kept but cut off from the object: RefreshAttachBones finds no bones for
            // it, and a later object at the same address gets an entry of its own.
            entry.mObject = nullptr;
            (void)ReadBones(nullptr, *entry.mSource);
        }
    }
}

void ImpactEffects::PrecacheAll(StreamingRequest* request)
{
    for (const Counted<ZorMaterialInfoResource>& info : mUsedMaterials)
    {
        info->Precache(request);
    }
}

void ImpactEffects::RegisterSounds(Entity* owner)
{
    if (GameSoundPlayerService::Get() == nullptr)
    {
        return;
    }
    for (const Counted<ZorMaterialInfoResource>& info : mUsedMaterials)
    {
        info->RegisterSounds(owner);
    }
}

void ImpactEffects::Reset()
{
    // From here on the raw material keys of mDecals may point at infos that are gone; ClearDecals
    // reads only the values.
    mUsedMaterials.Clear(false);
    ClearDecals();
    ClearParticles();
    ClearSounds();
}

void ImpactEffects::ClearDecals()
{
    for (auto& entry : mDecals)
    {
        for (AmmoDecal& decal : entry.GetValue())
        {
            if (decal.mInstance != nullptr)
            {
                // Emptied explicitly because dropping our reference need not end the instance: the
                // database can still hold it.
                decal.mInstance->Clear();
            }
        }
    }
    Renew(mDecals);
    // Goes after the decals are cleared, since decals on attach objects read the sources that this
    // frees.
    mAttachBones.clear();
}

void ImpactEffects::ClearParticles()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    for (auto& entry : mSpawners)
    {
        ParticleSpawner& spawner = entry.GetValue();
        // The shared instance is null for resources that are not finite, which the helper accepts.
        // Removal has to precede Renew, which drops the pointers needed for it.
        RemoveFromDatabase(database, spawner.mShared.Get());
        for (const Counted<ParticleSystemInstance>& instance : spawner.mInstances)
        {
            RemoveFromDatabase(database, instance.Get());
        }
    }
    Renew(mSpawners);
    // Impacts that were still waiting for an Update are discarded, and their resources are
    // released.
    mRequests.Clear(false);
}

void ImpactEffects::ClearSounds()
{
    // Without a player there is nothing to stop, and the handles are simply forgotten with the
    // map.
    if (GameSoundPlayerService* player = GameSoundPlayerService::Get())
    {
        for (auto& entry : mSounds)
        {
            for (int handle : entry.GetValue())
            {
                player->DestroyInstance(handle);
            }
        }
    }
    Renew(mSounds);
}

// The array belongs to the map: impacts and Update change it, and Reset destroys it, so the
// pointer should not be kept.
const Array<int>* ImpactEffects::GetSoundHandles(SoundResource* sound) const
{
    return mSounds.Find(sound);
}

DecalInstance* ImpactEffects::GetDecalInstance(ZorMaterialInfoResource* material, int32_t ammoType) const
{
    if (const Array<AmmoDecal>* decals = mDecals.Find(material))
    {
        for (const AmmoDecal& decal : *decals)
        {
            if (decal.mAmmoType == ammoType)
            {
                return decal.mInstance.Get();
            }
        }
    }
    return nullptr;
}

// Null has two meanings here: no particles of the resource have been spawned yet, or it has no
// shared instance.
ParticleSystemInstance* ImpactEffects::GetSharedParticles(ParticleSystemResource* resource) const
{
    const ParticleSpawner* spawner = mSpawners.Find(resource);
    return spawner != nullptr ? spawner->mShared.Get() : nullptr;
}

// A resource that fires its shared instance still has an entry, so the result is then an empty
// array and not null.
const Array<Counted<ParticleSystemInstance>>* ImpactEffects::GetSpawnedParticles(ParticleSystemResource* resource) const
{
    const ParticleSpawner* spawner = mSpawners.Find(resource);
    return spawner != nullptr ? &spawner->mInstances : nullptr;
}
