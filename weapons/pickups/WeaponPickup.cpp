/*
 * Implements weapons that lie in the level, offer a resource and an array of rounds, and can be
 * taken, swapped, respawned and saved. A player's touch reaches InteractionHook5, which lets the
 * actor evaluate the offer; the deciding machine then applies the result through GiveTo, while
 * another machine only predicts it and queues an event. A null mResource means taken, and
 * mPlacedResource remembers what Update brings back through Respawn. Changes of the resource go
 * through SetResource, which keeps the sound registrations in step but leaves the rounds alone, so
 * callers set or clear mAmmo themselves.
 */
#include "weapons/pickups/WeaponPickup.h"

#include "base/math/Matrix.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/actor/Actor.h"
#include "entity/control/ControlState.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/InGameNotificationsService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/DrawList.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/WeaponTypes.h"

#include <cfloat>

namespace
{

// The AI's view of a weapon pickup: a taken one stays in the level as an entity but counts as
// invalid, because its resource is null until something is offered again.
class WeaponPickupAIObject : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override
    {
        auto* pickup = RttiCast<WeaponPickupInstance>(object);
        return pickup != nullptr && pickup->GetResource() != nullptr;
    }
};

// One stateless instance serves all weapon pickups. ForgetByAI pairs its address with the pickup
// to name the entry to remove, so an entry made with another interface object would not be the
// same pair.
WeaponPickupAIObject gWeaponPickupAIObject;

float GameTime()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetTime() : 0.0f;
}

// Without a game system this machine decides for itself, so pickups still give and respawn.
bool IsDeciding()
{
    GameSystemService* game = GameSystemService::Get();
    return game == nullptr || game->IsAuthoritative();
}

GameSoundPlayerService* SoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

// Null for anything but a player with a first-person view, so callers can pass any actor and must
// check the result.
HudState* HudOf(Entity* actor)
{
    if (actor == nullptr || (actor->GetFlags() & kEntityPlayer) == 0)
    {
        return nullptr;
    }
    FirstPerson* view = FirstPerson::FindForActor(actor);
    return view != nullptr ? view->GetHudState() : nullptr;
}

// The HUD's picked-up icon (0) or weapon prompt (1) shows the texture.
void ShowOnHud(Entity* actor, int slot, Texture* texture)
{
    HudState* hud = HudOf(actor);
    if (hud == nullptr || texture == nullptr)
    {
        return;
    }
    hud->mWeaponPickupNotices[slot].mPresent = 1;
    hud->mWeaponPickupNotices[slot].mPickup.Reset(texture);
}

// The weapon of the name the actor carries, null when none.
WeaponInstanceService* CarriedWeapon(Actor* actor, const String& name)
{
    for (int i = 0; i < actor->GetWeaponCount(); ++i)
    {
        WeaponInstanceService* weapon = actor->GetWeapon(i);
        if (weapon != nullptr && weapon->GetResourceName() == name)
        {
            return weapon;
        }
    }
    return nullptr;
}

// Whether the actor may use weapon pickups: a player whose use bits allow picking up.
bool MayPickUp(Entity* user)
{
    return user != nullptr && (user->GetFlags() & kEntityPlayer) != 0 &&
           (user->GetCanUse() & WeaponPickupInstance::kUsableAsWeaponPickup) != 0;
}

// A missing resource or streaming manager counts as resident: there is nothing to wait for, and a
// pickup must not stay blocked because of it.
bool IsResident(Resource* resource)
{
    StreamingManager* manager = gGlobalContext.mStreamingManager;
    return resource == nullptr || manager == nullptr || manager->IsResident(resource);
}

} // namespace

DROVMARK_DEFINE_CLASS(WeaponPickupResource, PickupResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_INT_ATTRIBUTE("NumPrimAmmo", mNumPrimAmmo, 0);
    DROVMARK_INT_ATTRIBUTE("NumSecAmmo", mNumSecAmmo, 0);
}

DROVMARK_DEFINE_CLASS(WeaponPickupInstance, Entity)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The attribute goes through accessors instead of the member, so that applying it runs
    // SetResource and registers the weapon's sounds.
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", WeaponPickupResource,
                                          DROVMARK_ACCESSORS(GetResourceAttribute, SetResourceAttribute));
}

// WeaponPickupResource.

CoreObject* WeaponPickupResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* pickup = RttiCast<WeaponPickupInstance>(
        ClassRegistry::CreateObject(&WeaponPickupInstance::StaticClassDescriptor, callback));
    if (pickup == nullptr)
    {
        return nullptr;
    }
    // Set before the pickup is added, so that it enters the database with its resource and sounds
    // already in place.
    pickup->SetResource(this);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(pickup);
    }
    return pickup;
}

// Only a successful lookup is kept. A failed one leaves mWeapon null and is repeated at the next
// call, which lets a weapon loaded later than its pickup still be found.
WeaponResource* WeaponPickupResource::GetWeapon()
{
    if (!mWeapon)
    {
        if (ObjectDatabase* database = gGlobalContext.mDatabase)
        {
            mWeapon.Reset(RttiCast<WeaponResource>(
                database->FindObject(&WeaponResource::StaticClassDescriptor, GetName(), String(), true)));
        }
    }
    return mWeapon.Get();
}

// Walks the objects in the order the database lists them and returns the first match, so of two
// resources whose names differ only in case the earlier one wins. An empty result is normal for a
// weapon that has no pickup, and callers must handle null.
WeaponPickupResource* FindWeaponPickupResource(const String& weaponName, ObjectDatabase* database)
{
    if (database == nullptr)
    {
        database = gGlobalContext.mDatabase;
    }
    if (database == nullptr)
    {
        return nullptr;
    }
    Array<CoreObject*> resources;
    database->FindAllObjectsOfClass(&WeaponPickupResource::StaticClassDescriptor, resources);
    for (CoreObject* object : resources)
    {
        auto* resource = RttiCast<WeaponPickupResource>(object);
        if (resource != nullptr && resource->GetName().EqualsNoCase(weaponName.GetText()))
        {
            return resource;
        }
    }
    return nullptr;
}

// WeaponPickupInstance.

WeaponPickupInstance::WeaponPickupInstance()
{
    mUsableAs = kUsableAsWeaponPickup;
    // The thing bits are cleared before the object bit is set, so the entity carries no other kind
    // from that mask; flags outside the mask are kept.
    mEntityFlags = (mEntityFlags & ~kEntityThingMask) | kEntityObject;
}

// Leaves the AI's knowledge first, while the pickup is still whole, and then drops its references.
WeaponPickupInstance::~WeaponPickupInstance()
{
    ForgetByAI();
    mPlacedResource.Reset();
    mAmmo.Clear(false);
    mResource.Reset();
}

// Old registrations are removed before the new weapon's are made, since the sound player files
// them under this pickup as owner and they would otherwise mix. The rounds are not touched: GiveTo
// and RestoreOffer rely on that. Null is allowed and means that nothing is offered.
void WeaponPickupInstance::SetResource(WeaponPickupResource* resource)
{
    // Set again (as the attributes are applied), the same resource keeps its registrations.
    if (resource == mResource.Get())
    {
        return;
    }
    StopOwnerSounds();
    mResource.Reset(resource);
    if (resource != nullptr)
    {
        RegisterWeaponSounds();
    }
    // The mesh comes from the resource, so the bounds change with it even though the pickup did
    // not move.
    OnTransformChanged();
}

void WeaponPickupInstance::StopOwnerSounds()
{
    if (GameSoundPlayerService* player = SoundPlayer())
    {
        player->RemoveOwner(this);
    }
}

void WeaponPickupInstance::RegisterWeaponSounds()
{
    GameSoundPlayerService* player = SoundPlayer();
    WeaponResource* weapon = mResource ? mResource->GetWeapon() : nullptr;
    if (player == nullptr || weapon == nullptr)
    {
        return;
    }
    for (WeaponFunctionResource* mode : weapon->GetFunctions())
    {
        if (mode == nullptr)
        {
            continue;
        }
        Array<SoundResource*> sounds;
        mode->CollectSounds(sounds, true);
        for (SoundResource* sound : sounds)
        {
            // Registered so that the pickup is heard as far as kSoundDistance, whatever the sound's own range.
            const float distance = sound->GetMaxDist();
            // The factor scales the sound's own range to kSoundDistance: a range of 30 gives 15 /
            // 30 = 0.5, a range of 5 gives 3. A range of 0 or less would make the division
            // meaningless, so it keeps factor 1.
            player->RegisterOwnerSound(this, sound, kCombatSoundGroup,
                                       distance > 0.0f ? kSoundDistance / distance : 1.0f);
        }
        // The list's references, taken by CollectSounds.
        ReleaseCounted(sounds);
    }
}

// Entry 0 belongs to the first fire mode and entry 1 to the second; GiveTo matches them by that
// index. With a null resource the array stays empty.
void WeaponPickupInstance::ResetAmmo(const WeaponPickupResource* resource)
{
    mAmmo.Clear(true);
    if (resource != nullptr)
    {
        mAmmo.Add(resource->mNumPrimAmmo);
        mAmmo.Add(resource->mNumSecAmmo);
    }
}

void WeaponPickupInstance::OnInit(MsgInit&)
{
    // The resource placed in the level is the one the pickup comes back with.
    if (!mPlacedResource)
    {
        mPlacedResource = mResource;
    }
    if (mPlacedResource.Get() != mResource.Get())
    {
        SetResource(mPlacedResource.Get());
    }
    InitPlacement();
    WeaponPickupResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return;
    }
    if (resource->mMesh)
    {
        (void)SetDrawable(true, resource->mMesh->GetResourceRenderState());
    }
    ResetAmmo(resource);
    // A copy that Take and Update use after the resource is gone. It keeps the placed resource's
    // time even when a swap makes the pickup offer something else.
    mRespawnTime = resource->mRespawnTime;
    // Once more now that the level's weapons are all loaded: the weapon may have been read after the pickup.
    StopOwnerSounds();
    // SetResource has usually registered already, so the sounds are stopped first; otherwise they
    // would be registered twice for this owner.
    RegisterWeaponSounds();
    mHeight = kBoundsHeight;
    mRadius = kBoundsRadius;
}

bool WeaponPickupInstance::HasResource()
{
    return mResource || mPlacedResource;
}

// Asks the placed resource and not the current one, so the answer stays right after a pickup has
// been taken. A time of -1, the default, means never; 0 means at the next update at which the game
// time has moved on.
bool WeaponPickupInstance::CanRespawn()
{
    return HasResource() && mPlacedResource && mPlacedResource->mRespawnTime >= 0.0f;
}

// SetResource does not fill the rounds, so ResetAmmo must follow it with the same resource.
// Visibility is set too, because LoadState hides a pickup that was restored as taken.
void WeaponPickupInstance::Respawn()
{
    SetResource(mPlacedResource.Get());
    ResetAmmo(mPlacedResource.Get());
    SetVisible(true);
    if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
    {
        notifications->SendSpawnEvent(this);
    }
}

void WeaponPickupInstance::Update(float dt)
{
    Entity::Update(dt);
    // The comparison is strict: taken at 100 with a respawn time of 30, the pickup still waits at
    // 130 and returns at the first later update. A pickup that offers something, such as a swapped
    // weapon, never respawns over it.
    if (mResource || !CanRespawn() || !(GameTime() - mCollectionTime > mRespawnTime) || !IsDeciding())
    {
        return;
    }
    Respawn();
}

void WeaponPickupInstance::ForgetByAI()
{
    if (AIManagerService* ai = AIManagerService::Get())
    {
        ai->RemoveObject(AIObjectRef(&gWeaponPickupAIObject, this));
    }
}

// Releases the resource, so a caller must finish with its sound and texture first unless it holds
// a reference of its own.
void WeaponPickupInstance::Take()
{
    mAmmo.Clear(false);
    SetResource(nullptr);
    if (mRespawnTime >= 0.0f)
    {
        mCollectionTime = GameTime();
    }
    ForgetByAI();
}

void WeaponPickupInstance::MarkTaken()
{
    mAmmo.Clear(false);
    SetResource(nullptr);
    // CanRespawn reads the placed resource, so it still answers correctly after the line above has
    // cleared the current one.
    if (CanRespawn())
    {
        mCollectionTime = GameTime();
    }
}

void WeaponPickupInstance::GiveTo(Entity* entity, int result)
{
    auto* actor = RttiCast<Actor>(entity);
    WeaponPickupResource* resource = mResource.Get();
    if (actor == nullptr || resource == nullptr)
    {
        return;
    }
    // Kept as a separate string because the resource it comes from may be released before the
    // giving is finished.
    const String name = resource->GetName();
    switch (result)
    {
        case kResultAmmo:
        {
            WeaponInstanceService* weapon = CarriedWeapon(actor, name);
            if (weapon == nullptr)
            {
                return;
            }
            WeaponResource* weaponResource = resource->GetWeapon();
            WeaponFunctionResource* first = weaponResource != nullptr && weaponResource->GetFunctions().GetCount() != 0
                                                ? weaponResource->GetFunctions()[0]
                                                : nullptr;
            bool left = false;
            // Stops at the shorter of the weapon's fire modes and the pickup's entries. Only what
            // a mode accepts is deducted: with 30 rounds offered and 20 accepted, 10 stay in the
            // pickup.
            for (int i = 0; i < weapon->GetFireModeCount() && i < mAmmo.GetCount(); ++i)
            {
                WeaponFunctionService* mode = weapon->GetFireMode(i);
                const int32_t taken = mode != nullptr && mAmmo[i] > 0 ? mode->AddSpareAmmo(mAmmo[i]) : 0;
                if (taken > 0)
                {
                    mAmmo[i] -= taken;
                    if (HudState* hud = HudOf(actor))
                    {
                        // There is one notice per HUD, so when both modes accept rounds it ends up
                        // showing the type and count of the later one, with the icon of the
                        // weapon's first function.
                        hud->mPickupNotice.mShown = 1;
                        hud->mPickupNotice.mPickup.Reset(first != nullptr ? first->mSmallIcon.Get() : nullptr);
                        hud->mPickupNotice.mWeaponType = mode->GetType();
                        hud->mPickupNotice.mCount = taken;
                    }
                }
            }
            // Checks every entry, including those the weapon has no fire mode for: rounds left
            // anywhere keep the pickup in the level.
            for (int32_t rounds : mAmmo)
            {
                left = left || rounds > 0;
            }
            if (!left)
            {
                Take();
            }
            return;
        }
        case kResultNewWeapon:
        {
            if (resource->mPickupSound)
            {
                actor->PlaySound(resource->mPickupSound.Get(), kEffectSoundGroup);
            }
            Array<int32_t> dropped;
            (void)actor->TakeWeapon(name, mAmmo, dropped);
            // Sound, rounds and texture are used before Take, which empties the array and lets go
            // of the resource.
            ShowOnHud(actor, 0, resource->mHudTexture.Get());
            Take();
            return;
        }
        case kResultSwap:
        {
            // The pickup keeps its reference while it changes: it now offers the weapon the actor let go.
            Counted<WeaponPickupResource> old(resource);
            if (old->mPickupSound)
            {
                actor->PlaySound(old->mPickupSound.Get(), kEffectSoundGroup);
            }
            // Clears the offer but not the rounds, which TakeWeapon still needs below. The pickup
            // then receives the rounds of the dropped weapon: a player who lets go of one with 12
            // and 3 leaves 12 and 3 here.
            SetResource(nullptr);
            Array<int32_t> dropped;
            const String droppedName = actor->TakeWeapon(name, mAmmo, dropped);
            mAmmo = dropped;
            WeaponPickupResource* offered = FindWeaponPickupResource(droppedName);
            if (offered != old.Get())
            {
                SetResource(offered);
            }
            ShowOnHud(actor, 0, old->mHudTexture.Get());
            return;
        }
        default:
            return;
    }
}

void WeaponPickupInstance::RestoreOffer(WeaponPickupResource* resource, const Array<int32_t>& ammo)
{
    SetResource(resource);
    mAmmo = ammo;
}

bool WeaponPickupInstance::IsWeaponResident()
{
    WeaponResource* weapon = mResource ? mResource->GetWeapon() : nullptr;
    if (weapon == nullptr)
    {
        return true;
    }
    // Either model set may be absent and is then skipped; a single model that is not resident is
    // enough to answer false.
    for (WeaponModelSetResource* set : {weapon->GetThirdPersonModelSet(), weapon->GetFirstPersonModelSet()})
    {
        if (set != nullptr && !IsResident(set->mModel.Get()))
        {
            return false;
        }
    }
    return true;
}

// Runs the whole touch and always returns null, since no action is started. The resource and actor
// are checked first because the evaluation needs both; a taken pickup therefore does nothing.
ActorAction* WeaponPickupInstance::InteractionHook5(Entity* user, int, ControlState& state)
{
    auto* actor = RttiCast<Actor>(user);
    WeaponPickupResource* resource = mResource.Get();
    if (resource == nullptr || actor == nullptr)
    {
        return nullptr;
    }
    const bool deciding = IsDeciding();
    bool ready = true;
    if (deciding)
    {
        // A player of another machine may take the weapon only once its models are at hand here.
        GameSystemService* game = GameSystemService::Get();
        for (int i = 0; game != nullptr && i < game->GetPlayerCount(); ++i)
        {
            const GamePlayerEntry entry = game->GetPlayerEntry(i);
            // Entries with net id -1 are passed over, so ready stays true for them. Off the
            // deciding machine the check is not made at all.
            if (entry.mActor == user && entry.mNetId != -1)
            {
                ready = IsWeaponResident();
            }
        }
    }
    int result = kResultNothing;
    const bool ok = actor->EvaluateWeaponPickup(this, resource->GetName(), mAmmo, state, result);
    // Ammunition needs no new models, so it is given even while the weapon is still streaming; a
    // new weapon or a swap waits for a later touch.
    if (ok && (result == kResultAmmo || ready))
    {
        if (deciding)
        {
            GiveTo(actor, result);
            if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
            {
                notifications->SendWeaponPickupEvent(actor, this, result);
            }
        }
        else
        {
            if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
            {
                // Queued before the resource and rounds are cleared below, while the pickup still
                // holds the offer that RestoreOffer may have to bring back.
                notifications->QueueWeaponPickupEvent(this, actor, result);
            }
            if (result == kResultNewWeapon || result == kResultSwap)
            {
                if (resource->mPickupSound)
                {
                    actor->PlaySound(resource->mPickupSound.Get(), kEffectSoundGroup);
                }
                SetResource(nullptr);
            }
            // For ammunition too the prediction empties the rounds, but the resource stays, so the
            // weapon remains visible until the host's event settles how much was really taken.
            mAmmo.Clear(false);
            ForgetByAI();
        }
    }
    // Reads mResource again instead of the local pointer, because the branches above may have
    // cleared or replaced it. The prompt appears only if nothing was given and the actor lacks
    // this weapon.
    if (result == kResultNothing && ready && mResource && CarriedWeapon(actor, mResource->GetName()) == nullptr)
    {
        ShowOnHud(actor, 1, mResource->mHudTexture.Get());
    }
    return nullptr;
}

bool WeaponPickupInstance::InteractionHook3(Entity* user, UsePlacement& placement)
{
    auto* actor = RttiCast<Actor>(user);
    if (!mResource || actor == nullptr || !MayPickUp(user) || CarriedWeapon(actor, mResource->GetName()) != nullptr)
    {
        return false;
    }
    const Box* box = GetWorldBounds();
    placement.mPrompt = UsePlacement::kNoPrompt;
    placement.mRequiredHeading = 0.0f;
    placement.mHeadingTolerance = UsePlacement::kAnyHeading;
    // An empty box has its minimum above its maximum. In that case the place is the pickup's
    // position with no extent; otherwise a box from 0 to 2 on an axis gives centre 1 and half size
    // 1.
    const bool boxed = box != nullptr && box->mMin.x <= box->mMax.x;
    placement.SetPlace(boxed ? (box->mMin + box->mMax) * 0.5f : GetPosition(), Quaternion::Identity,
                       boxed ? (box->mMax - box->mMin) * 0.5f : Vector3::Zero);
    return true;
}

// Unlike InteractionHook3 this does not refuse a player who already carries the weapon, so such a
// player can still collect its ammunition.
bool WeaponPickupInstance::InteractionHook4(Entity* user, int)
{
    if (!mResource || !MayPickUp(user))
    {
        return false;
    }
    const Box* box = GetWorldBounds();
    if (box == nullptr || box->mMin.x > box->mMax.x)
    {
        return false;
    }
    // The user's capsule: the box around its feet and the two spheres that end it.
    const Vector3 p = user->GetPosition();
    const float r = user->GetRadius();
    const float h = user->GetHeight();
    const Vector3 up(0.0f, 0.0f, 1.0f);
    Box capsule(p, p);
    // With radius 0.5 and height 2 the sphere centres lie 0.5 and 1.5 above the feet, and the box
    // reaches from 0 to 2 upwards and 0.5 to each side.
    for (const Vector3& centre : {p + up * r, p + up * (h - r)})
    {
        capsule.Extend(Box(centre - Vector3(r, r, r), centre + Vector3(r, r, r)));
    }
    // The boxes must overlap on all three axes, and merely touching counts. This compares boxes,
    // so a user near a corner can pass although the round capsule would miss.
    return capsule.mMin.x <= box->mMax.x && capsule.mMax.x >= box->mMin.x && capsule.mMin.y <= box->mMax.y &&
           capsule.mMax.y >= box->mMin.y && capsule.mMin.z <= box->mMax.z && capsule.mMax.z >= box->mMin.z;
}

void WeaponPickupInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // The sound player keeps the registrations by owner: none may outlive the pickup.
    StopOwnerSounds();
    Entity::OnRemovedFromDatabase(database);
}

StaticMeshResource* WeaponPickupInstance::GetMesh() const
{
    return mResource ? mResource->mMesh.Get() : nullptr;
}

float WeaponPickupInstance::GetDrawDistance()
{
    StaticMeshResource* mesh = GetMesh();
    if (mesh == nullptr)
    {
        return 0.0f;
    }
    const float distance = mesh->GetMaximumVisibleDistance();
    // These two values mark a mesh without a limit and must come back unchanged; scaled, they
    // would no longer compare equal to their markers. An ordinary 40 with a scale of 1.5 becomes
    // 60.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return distance;
    }
    return distance * DrawList::GetDistanceScale();
}

void WeaponPickupInstance::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    StaticMeshResource* mesh = GetMesh();
    if (mesh == nullptr || !IsVisible())
    {
        return;
    }
    const Box* bounds = GetWorldBounds();
    mesh->AddToDrawList(view, GetWorldTransform(), bounds != nullptr ? *bounds : Box::Empty, records,
                        &drawable.GetLightInfo(), nullptr);
}

const Box* WeaponPickupInstance::GetLocalBounds()
{
    StaticMeshResource* mesh = GetMesh();
    return mesh != nullptr ? mesh->GetLocalBounds() : &Box::Empty;
}

void WeaponPickupInstance::Precache(StreamingRequest* request)
{
    WeaponPickupResource* resource = mResource.Get();
    // A resource without a mesh requests nothing, not even its sound or HUD texture.
    if (resource == nullptr || request == nullptr || !resource->mMesh)
    {
        return;
    }
    resource->RequestStreaming(request);
    if (resource->mHudTexture)
    {
        request->Submit(resource->mHudTexture.Get());
    }
}

String WeaponPickupInstance::GetCollectableName()
{
    return mResource ? mResource->GetName() : String();
}

void WeaponPickupInstance::GetCollectableBounds(Box& bounds)
{
    const Vector3 position = GetPosition();
    const Vector3 half(kCollectableHalfSize, kCollectableHalfSize, kCollectableHalfSize);
    bounds = Box(position - half, position + half);
}

// The list is emptied first, so a taken pickup or a name that is no weapon type yields no names
// instead of leftovers from the caller.
void WeaponPickupInstance::GetFireModeNames(Array<String>& names)
{
    names.Clear(false);
    int32_t type = 0;
    AIWeaponTypesService* types = AIWeaponTypesService::Get();
    if (types != nullptr && WeaponTypeFromName(GetCollectableName(), type))
    {
        types->GetFireModeNames(type, names);
    }
}

// The order and the 4-byte sizes must match LoadState. A taken pickup writes the id of a null
// resource. The placed resource and the collection time are not written here, so loading relies on
// the placed one being set already.
void WeaponPickupInstance::SaveState(CheckpointStream& stream)
{
    Entity::SaveState(stream);
    stream.WriteObjectId(mResource.Get());
    const int32_t count = mAmmo.GetCount();
    stream.WriteBytes(&count, 4);
    for (int32_t rounds : mAmmo)
    {
        stream.WriteBytes(&rounds, 4);
    }
}

void WeaponPickupInstance::LoadState(CheckpointStream& stream)
{
    // The entity's part is applied as it is read: a spoilt remainder puts it back, so the record counts whole or not
    // at all.
    CheckpointStream before;
    Entity::SaveState(before);
    before.StartReading();
    Entity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    // Reports a failure only if the stream has not failed already, so the first reason is kept,
    // and then puts back the entity's part from the snapshot.
    const auto refuse = [&](const char* what)
    {
        if (!stream.HasReadFailed())
        {
            (void)stream.FailRead("Corrupt save game, weapon pickup '%s': %s", GetName().GetText(), what);
        }
        Entity::LoadState(before);
    };
    CoreObject* object = stream.ReadObjectId();
    auto* resource = object != nullptr ? RttiCast<WeaponPickupResource>(object) : nullptr;
    int32_t count = 0;
    // A null object is valid and means the pickup was taken; an object of another class is
    // refused.
    if (stream.HasReadFailed() || (object != nullptr && resource == nullptr) || !stream.ReadBytes(&count, 4))
    {
        refuse("no weapon pickup resource");
        return;
    }
    // Checked before the loop, so a damaged count such as -1 or 9 never drives the reading.
    if (count < 0 || count > kMaxRestoredAmmoEntries)
    {
        refuse("impossible count of ammunition entries");
        return;
    }
    Array<int32_t> ammo;
    for (int i = 0; i < count; ++i)
    {
        int32_t rounds = 0;
        if (!stream.ReadBytes(&rounds, 4) || rounds < 0 || rounds > kMaxRestoredRounds)
        {
            refuse("impossible ammunition");
            return;
        }
        ammo.Add(rounds);
    }
    // From here nothing can be refused: the rounds were gathered in a local array, so the pickup's
    // own offer changes only after the whole record has passed.
    SetResource(resource);
    mAmmo = ammo;
    SetVisible(resource != nullptr);
    if (resource == nullptr && CanRespawn())
    {
        // When it was taken is not saved: it waits a whole respawn time from now.
        mCollectionTime = GameTime();
    }
}
