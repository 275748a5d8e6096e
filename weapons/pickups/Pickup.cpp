/*
 * Takes collectable items through a cycle of shown, touched, hidden and shown again. A touch comes
 * from the item's area trigger through an event function to OnTouched, where each kind checks the
 * actor. The machine that decides then hands over the amount with GiveTo; another machine queues
 * the event and empties the item. Both paths end in Collect, which hides the item and either
 * starts the respawn wait that Update watches or marks it spent. Each kind's init handler settles
 * amount and resource before Pickup::OnInit, which builds trigger and bounds from the mesh.
 */
#include "weapons/pickups/Pickup.h"

#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/actor/Actor.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/MsgTriggerEvent.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/InGameNotificationsService.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/DrawList.h"
#include "render/texture/Texture.h"
#include "weapons/WeaponTypes.h"
#include "weapons/pickups/PickupResource.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/SendEventFunction.h"
#include "weapons/triggers/SphereArea.h"
#include "weapons/triggers/TriggerManager.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

// The AI's view of a pickup: usable while it is shown.
class PickupAIObject : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override
    {
        auto* pickup = RttiCast<Pickup>(object);
        return pickup != nullptr && pickup->IsVisible();
    }
};

// One stateless helper serves every pickup; ForgetByAI pairs its address with the pickup's to name
// the entry to remove.
PickupAIObject gPickupAIObject;

float GameTime()
{
    GameSystemService* game = GameSystemService::Get();
    // Without a game system the time stays 0, so no respawn wait begun at that time ever runs out.
    return game != nullptr ? game->GetTime() : 0.0f;
}

InGameNotificationsService* Notifications()
{
    return InGameNotificationsService::Get();
}

bool IsFiniteAmount(float amount)
{
    return std::isfinite(amount);
}

} // namespace

DROVMARK_DEFINE_ABSTRACT_CLASS(Pickup, Entity)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgTriggerEvent, OnTriggerEvent);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", PickupResource, DROVMARK_MEMBER(mResource));
    DROVMARK_ATTRIBUTE_CATEGORY("Data");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Mesh Resource", StaticMeshResource,
                                          DROVMARK_ACCESSORS(GetMeshAttribute, SetMeshAttribute));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Trigger Function", SendEventFunction,
                                        DROVMARK_ACCESSORS(GetTriggerFunctionAttribute, SetTriggerFunctionAttribute));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Area Trigger", AreaTrigger,
                                        DROVMARK_ACCESSORS(GetAreaTriggerAttribute, SetAreaTriggerAttribute));
}

DROVMARK_DEFINE_CLASS(PickupHealth, Pickup)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInitHealth);
    DROVMARK_ATTRIBUTE_CATEGORY("Pickup Options");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Health", DROVMARK_ACCESSORS(GetAmountAttribute, SetAmountAttribute),
                       kDefaultAmount);
}

DROVMARK_DEFINE_CLASS(PickupAmmo, Pickup)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInitAmmo);
    DROVMARK_ATTRIBUTE_CATEGORY("Pickup Options");
    DROVMARK_INT_ATTRIBUTE("NumClips", mAmount, 0);
    DROVMARK_ENUM_ATTRIBUTE("WeaponType", DROVMARK_MEMBER(mWeaponType), "EWPT", int32_t(4), &ParseWeaponTypeAttribute,
                            &PrintWeaponTypeAttribute);
}

DROVMARK_DEFINE_CLASS(PickupHandGrenades, Pickup)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInitGrenades);
    DROVMARK_ATTRIBUTE_CATEGORY("Pickup Options");
    DROVMARK_INT_ATTRIBUTE("Amount", mAmount, 2);
}

// Pickup.

Pickup::Pickup()
{
    // Only the thing bits are replaced; the rest of the word that Entity set stays.
    mEntityFlags = (mEntityFlags & ~kEntityThingMask) | kEntityObject;
}

Pickup::~Pickup()
{
    // The AI manager is told while the object still exists, because the entry is named by its
    // address.
    ForgetByAI();
    mAreaTrigger.Reset();
    mTriggerFunction.Reset();
    mMesh.Reset();
    mResource.Reset();
}

void Pickup::SetResource(PickupResource* resource)
{
    mResource.Reset(resource);
    // A null resource leaves the current mesh in place.
    if (resource != nullptr)
    {
        mMesh = resource->mMesh;
    }
}

void Pickup::SetMesh(StaticMeshResource* mesh)
{
    mMesh.Reset(mesh);
    OnTransformChanged();
}

void Pickup::SetTriggerFunctionAttribute(SendEventFunction* function)
{
    mTriggerFunction.Reset(function);
}

void Pickup::SetAreaTriggerAttribute(AreaTrigger* trigger)
{
    mAreaTrigger.Reset(trigger);
}

bool Pickup::IsDeciding()
{
    GameSystemService* game = GameSystemService::Get();
    // With no game system this machine decides for itself, so pickups still work.
    return game == nullptr || game->IsAuthoritative();
}

void Pickup::OnInit(MsgInit& message)
{
    ObjectDatabase* database = message.mTargetDatabase != nullptr ? message.mTargetDatabase : gGlobalContext.mDatabase;
    InitPlacement();
    if (PickupResource* resource = mResource.Get())
    {
        // The resource's mesh wins over one assigned through the attribute.
        mMesh = resource->mMesh;
    }
    if (StaticMeshResource* mesh = mMesh.Get())
    {
        (void)SetDrawable(true, mesh->GetResourceRenderState());
    }
    else
    {
        // A missing mesh is reported but does not stop initialisation: the trigger is still set
        // up, and the bounds become zero.
        const char* className = GetClassDescriptor()->GetName().GetText();
        ReportUnder((String("Error: Pickup creation for ") + className).GetText(), "%s",
                    (String("Could not find mesh resource with name ") + className + "\n" +
                     "Either the modelname / location has changed, or the file was not preloaded !" + "\n")
                        .GetText());
    }
    if (!mAreaTrigger)
    {
        CreateAreaTrigger(database);
    }
    // A trigger from the level keeps the area it has; only a trigger without one gets a sphere.
    // Teleport later moves and sizes sphere areas alone.
    if (AreaTrigger* trigger = mAreaTrigger.Get(); trigger != nullptr && trigger->GetArea() == nullptr)
    {
        AddToDatabaseCallback callback(database);
        Counted<SphereArea> area(
            RttiCast<SphereArea>(ClassRegistry::CreateObject(&SphereArea::StaticClassDescriptor, callback)));
        trigger->SetArea(area.Get());
    }
    SetupAreaTrigger();
    // An assigned function is used as it is. Only FindTriggerFunction connects the trigger and the
    // receiver.
    if (!mTriggerFunction)
    {
        FindTriggerFunction(database);
    }
    if (SendEventFunction* function = mTriggerFunction.Get())
    {
        function->mSendEventToInstigator = false;
    }
    if (PickupResource* resource = mResource.Get())
    {
        mRespawnTime = resource->mRespawnTime;
    }
    // Both steps need the mesh and the area settled above. Teleporting to the pickup's own place
    // serves to fit the trigger's sphere around the mesh.
    ComputeBounds();
    (void)Teleport(GetPosition(), GetRotation(), true);
}

void Pickup::CreateAreaTrigger(ObjectDatabase* database)
{
    AddToDatabaseCallback callback(database);
    mAreaTrigger.Reset(
        RttiCast<AreaTrigger>(ClassRegistry::CreateObject(&AreaTrigger::StaticClassDescriptor, callback)));
    // A trigger made here joined the trigger manager with the database.
    mTriggerListed = mAreaTrigger && TriggerManager::GetCurrent() != nullptr;
}

void Pickup::SetupAreaTrigger()
{
    AreaTrigger* trigger = mAreaTrigger.Get();
    if (trigger == nullptr)
    {
        return;
    }
    // The old faction bits are cleared first, so a trigger from the level does not keep its own
    // choice of sides; its other bits stay.
    uint32_t mask = (trigger->mMask & ~uint32_t(kEntityFactionMask)) | uint32_t(AreaTrigger::kByPlayer);
    GameSystemService* game = GameSystemService::Get();
    if (game != nullptr && game->GetGameType() != 0)
    {
        // Online games let every actor of every side collect; the story only its players.
        mask |= uint32_t(AreaTrigger::kByFriendly | AreaTrigger::kByEnemy | AreaTrigger::kByNeutral);
    }
    trigger->mMask = mask;
    trigger->mAllowedActivationCount = 0;
    trigger->mToggleMode = false;
}

void Pickup::FindTriggerFunction(ObjectDatabase* database)
{
    if (database == nullptr)
    {
        return;
    }
    // Pickups share one function, found by its name; the first pickup to find none creates it.
    // Since the function then has many triggers and many receivers, a pickup can be told of a
    // touch on another one, which is why IsOwnTouchByActor compares triggers.
    auto* function = RttiCast<SendEventFunction>(
        database->FindObject(&SendEventFunction::StaticClassDescriptor, String(kTriggerFunctionName), String(), true));
    if (function == nullptr)
    {
        AddToDatabaseCallback callback(database);
        function = RttiCast<SendEventFunction>(
            ClassRegistry::CreateObject(&SendEventFunction::StaticClassDescriptor, callback));
        if (function == nullptr)
        {
            return;
        }
        (void)function->SetName(String(kTriggerFunctionName));
        function->mEventName = String(kEventName);
    }
    mTriggerFunction.Reset(function);
    function->AddInputTrigger(mAreaTrigger.Get());
    // Keeps the pickup in the receivers once, so one touch does not reach it twice.
    if (function->mReceivers.Find(this) < 0)
    {
        function->mReceivers.Add(this);
    }
}

void Pickup::ComputeBounds()
{
    const Box* box = GetLocalBounds();
    // A minimum above the maximum marks an empty box.
    if (box == nullptr || box->mMin.x > box->mMax.x)
    {
        mHeight = 0.0f;
        mRadius = 0.0f;
        return;
    }
    // Unlike SetScenerySize, the height here is half the z extent and the radius includes z. An
    // extent of 6 by 4 by 12 gives halves 3, 2 and 6, so height 6 and radius sqrt(9 + 4 + 36) = 7.
    const Vector3 half = (box->mMax - box->mMin) * 0.5f;
    mHeight = half.z;
    mRadius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
}

Vector3* Pickup::Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity)
{
    // The base call comes first because the sphere's matrix starts from the world transform it
    // updates.
    Vector3* result = Entity::Teleport(position, rotation, clearVelocity);
    Matrix4x4 matrix = GetWorldTransform();
    if (StaticMeshResource* mesh = mMesh.Get())
    {
        const Box* box = mesh->GetLocalBounds();
        if (box != nullptr && box->mMin.x <= box->mMax.x)
        {
            // Half the box diagonal plus the margin: an extent of 6 by 4 by 12 gives 7 plus
            // kTriggerMargin. The sphere's size travels in the three axis rows of its matrix, and
            // row 3, the position, is not scaled. Without a usable box the rows keep their length.
            const float s = 0.5f * (box->mMax - box->mMin).Length() + kTriggerMargin;
            for (int row = 0; row < 3; ++row)
            {
                matrix.SetRow3(row, matrix.GetRow3(row) * s);
            }
        }
    }
    AreaTrigger* trigger = mAreaTrigger.Get();
    if (auto* sphere = trigger != nullptr ? RttiCast<SphereArea>(trigger->GetArea()) : nullptr)
    {
        sphere->SetLocalTransform(matrix);
        sphere->SetChanged();
    }
    return result;
}

void Pickup::OnTriggerEvent(MsgTriggerEvent& message)
{
    (void)OnTouched(message);
}

bool Pickup::OnTouched(MsgTriggerEvent&)
{
    // The base version accepts any touch without a check; the kinds below override it with their
    // own tests.
    Collect();
    return true;
}

bool Pickup::IsOwnTouchByActor(MsgTriggerEvent& message) const
{
    // The trigger comparison rejects touches meant for other pickups on the shared function. The
    // overrides cast the instigator to Actor and use it without a null test, so they depend on
    // this having returned true.
    return message.mTrigger != nullptr && message.mTrigger == mAreaTrigger.Get() && message.mInstigator != nullptr &&
           (message.mInstigator->GetFlags() & kEntityActor) != 0 && RttiCast<Actor>(message.mInstigator) != nullptr;
}

void Pickup::Collect()
{
    PickupResource* resource = mResource.Get();
    GameSoundPlayerService* player =
        GameSystemService::Get() != nullptr ? GameSystemService::Get()->GetSoundPlayer() : nullptr;
    if (resource != nullptr && resource->mPickupSound && player != nullptr)
    {
        Matrix4x4 place = Matrix4x4::Identity;
        place.SetRow3(3, GetPosition());
        int handle = player->CreateInstance(nullptr, place, resource->mPickupSound.Get(), kEffectSoundGroup, true);
        // The handle is given back at once: the pickup keeps no hold on the sound and does not
        // stop it later.
        player->ReleaseInstance(&handle);
    }
    // A positive respawn time keeps the pickup alive while it is hidden: collected at time 100
    // with a wait of 30, it returns on the first deciding update after 130. Otherwise it is spent
    // for good, which IsRemovable reads through mAlive.
    if (mRespawnTime > 0.0f)
    {
        mCollectionTime = GameTime();
        ListTrigger(false);
    }
    else
    {
        mAlive = false;
    }
    SetVisible(false);
    ForgetByAI();
}

// Hides the pickup as if collected, but plays no sound, keeps its amount and leaves it alive. With
// a positive respawn time Update brings it back after the full wait.
void Pickup::Withdraw()
{
    mCollectionTime = GameTime();
    ListTrigger(false);
    SetVisible(false);
    ForgetByAI();
}

void Pickup::ListTrigger(bool listed)
{
    TriggerManager* manager = TriggerManager::GetCurrent();
    AreaTrigger* trigger = mAreaTrigger.Get();
    // mTriggerListed mirrors whether the manager holds the trigger, so repeated calls neither add
    // nor remove it twice. Without a manager the flag stays unchanged, and a later call can still
    // do the work.
    if (manager == nullptr || trigger == nullptr || listed == mTriggerListed)
    {
        return;
    }
    if (listed)
    {
        manager->AddFunction(trigger);
    }
    else
    {
        manager->RemoveFunction(trigger);
    }
    mTriggerListed = listed;
}

// The kinds refill their amount first and then call this, so the trigger is listed again only once
// there is something to collect.
void Pickup::Respawn()
{
    ListTrigger(true);
    SetVisible(true);
}

bool Pickup::CanRespawn()
{
    // A time of 0 passes here, so a spent pickup with that time does not count as removable; a
    // negative time or no resource makes it so.
    return mResource && mResource->mRespawnTime >= 0.0f;
}

void Pickup::Update(float dt)
{
    Entity::Update(dt);
    // The wait must be exceeded, not just reached. A machine that does not decide never respawns a
    // pickup from here.
    if (IsVisible() || !(mRespawnTime > 0.0f) || !(GameTime() - mCollectionTime > mRespawnTime) || !IsDeciding())
    {
        return;
    }
    Respawn();
    // Clients learn of a health pickup's return from its replicated amount.
    if (RttiCast<PickupHealth>(this) == nullptr)
    {
        if (InGameNotificationsService* notifications = Notifications())
        {
            notifications->SendSpawnEvent(this);
        }
    }
}

void Pickup::ForgetByAI()
{
    if (AIManagerService* ai = AIManagerService::Get())
    {
        ai->RemoveObject(AIObjectRef(&gPickupAIObject, this));
    }
}

void Pickup::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // The pickup leaves the shared function before the emptiness test further down, which could
    // not pass while this trigger or receiver was still listed.
    if (SendEventFunction* function = mTriggerFunction.Get())
    {
        function->RemoveInputTrigger(mAreaTrigger.Get());
        const int index = function->mReceivers.Find(this);
        if (index >= 0)
        {
            function->mReceivers.RemoveAt(index);
        }
    }
    // Holds the area through SetArea(nullptr), which could otherwise drop the last reference
    // before the area is taken out of the database.
    Counted<Area> area;
    if (AreaTrigger* trigger = mAreaTrigger.Get())
    {
        area.Reset(trigger->GetArea());
        trigger->SetArea(nullptr);
    }
    // While the database is being cleared, this pickup takes nothing out of it.
    if (database != nullptr && !database->IsClearing())
    {
        if (area && database->Contains(area.Get()))
        {
            database->RemoveObject(area.Get());
        }
        if (mAreaTrigger && database->Contains(mAreaTrigger.Get()))
        {
            database->RemoveObject(mAreaTrigger.Get());
        }
        // No other pickup uses the function any more once it has neither triggers nor receivers left. (Its reference
        // count says nothing here: the trigger manager holds the functions of the level too.)
        if (mTriggerFunction && mTriggerFunction->GetInputTriggers().IsEmpty() &&
            mTriggerFunction->mReceivers.IsEmpty() && database->Contains(mTriggerFunction.Get()))
        {
            database->RemoveObject(mTriggerFunction.Get());
        }
        ForgetByAI();
    }
    Entity::OnRemovedFromDatabase(database);
}

float Pickup::GetDrawDistance()
{
    StaticMeshResource* mesh = mMesh.Get();
    if (mesh == nullptr)
    {
        return 0.0f;
    }
    const float distance = mesh->GetMaximumVisibleDistance();
    // The unlimited marks are returned unscaled, since scaling would turn them into ordinary or
    // infinite distances.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return distance;
    }
    return distance * DrawList::GetDistanceScale();
}

void Pickup::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    StaticMeshResource* mesh = mMesh.Get();
    if (mesh == nullptr || !IsVisible() || !mAlive)
    {
        return;
    }
    const Box* bounds = GetWorldBounds();
    mesh->AddToDrawList(view, GetWorldTransform(), bounds != nullptr ? *bounds : Box::Empty, records,
                        &drawable.GetLightInfo(), nullptr);
}

const Box* Pickup::GetLocalBounds()
{
    StaticMeshResource* mesh = mMesh.Get();
    return mesh != nullptr ? mesh->GetLocalBounds() : &Box::Empty;
}

void Pickup::Precache(StreamingRequest* request)
{
    if (PickupResource* resource = mResource.Get())
    {
        resource->RequestStreaming(request);
    }
    else if (StaticMeshResource* mesh = mMesh.Get(); mesh != nullptr && request != nullptr)
    {
        request->Submit(mesh);
    }
}

bool Pickup::IsRemovable()
{
    return !mAlive && !CanRespawn();
}

void Pickup::GetCollectableBounds(Box& bounds)
{
    // A cube of fixed size around the position, independent of the mesh and of the trigger's
    // sphere.
    const Vector3 position = GetPosition();
    const Vector3 half(kCollectableHalfSize, kCollectableHalfSize, kCollectableHalfSize);
    bounds = Box(position - half, position + half);
}

void Pickup::UseDefaultMesh(ObjectDatabase* database, const char* meshName)
{
    // The named mesh is a last resort, so a resource or an assigned mesh prevents the search. The
    // kinds call this before OnInit, which reports a mesh that is still missing.
    if (mMesh || mResource || database == nullptr)
    {
        return;
    }
    mMesh.Reset(RttiCast<StaticMeshResource>(
        database->FindObject(&StaticMeshResource::StaticClassDescriptor, String(meshName), String(), true)));
}

void Pickup::SaveState(CheckpointStream& stream)
{
    Entity::SaveState(stream);
}

void Pickup::LoadState(CheckpointStream& stream)
{
    Entity::LoadState(stream);
    if (!stream.HasReadFailed())
    {
        AfterRestore();
    }
}

void Pickup::SaveAmount(CheckpointStream& stream, const void* amount)
{
    Entity::SaveState(stream);
    // Four raw bytes follow the entity's part, for a float or an int32_t alike. LoadAmount reads
    // them in the same order, so both must change together.
    stream.WriteBytes(amount, 4);
}

bool Pickup::LoadAmount(CheckpointStream& stream, void* amount, bool (*isSound)(const void* amount))
{
    // The entity's part is applied as it is read; a spoilt amount puts it back, so the record is taken whole or not
    // at all.
    CheckpointStream before;
    // The snapshot must be taken before the stream is read, because Entity::LoadState overwrites
    // what it would record.
    Entity::SaveState(before);
    before.StartReading();
    Entity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return false;
    }
    uint8_t bytes[4] = {};
    // The caller's amount is written only after the test passes. A short read has already marked
    // the stream as failed, so FailRead is called only for bytes that were read but hold an
    // impossible value.
    if (!stream.ReadBytes(bytes, 4) || !isSound(bytes))
    {
        if (!stream.HasReadFailed())
        {
            (void)stream.FailRead("Corrupt save game, pickup '%s' holds an impossible amount", GetName().GetText());
        }
        Entity::LoadState(before);
        return false;
    }
    std::memcpy(amount, bytes, 4);
    AfterRestore();
    return true;
}

void Pickup::AfterRestore()
{
    // Which pickups wait is not saved: a shown pickup looks for actors again, a hidden one that can come back waits a
    // whole respawn time from now.
    if (IsVisible())
    {
        ListTrigger(true);
    }
    else if (mRespawnTime > 0.0f)
    {
        ListTrigger(false);
        mCollectionTime = GameTime();
    }
}

// PickupHealth.

PickupHealth::PickupHealth() = default;

void PickupHealth::SetAmount(float amount)
{
    // Initialisation and loading write mAmount directly and send nothing; collecting and
    // respawning come through here, so the notification service learns the new value.
    mAmount = amount;
    if (InGameNotificationsService* notifications = Notifications())
    {
        notifications->SetHealthPickupAmount(mNetworkIndex, amount);
    }
}

void PickupHealth::OnInitHealth(MsgInit& message)
{
    ObjectDatabase* database = message.mTargetDatabase != nullptr ? message.mTargetDatabase : gGlobalContext.mDatabase;
    // An assigned resource overrides the attribute's amount. Without one, the search runs the
    // other way: the first resource whose health equals the amount exactly is taken and then
    // supplies mesh, sound and respawn time.
    if (auto* resource = RttiCast<HealthPickupResource>(mResource.Get()))
    {
        mAmount = resource->mHealth;
    }
    else if (database != nullptr)
    {
        Array<CoreObject*> resources;
        database->FindAllObjectsOfClass(&HealthPickupResource::StaticClassDescriptor, resources);
        for (CoreObject* object : resources)
        {
            auto* candidate = RttiCast<HealthPickupResource>(object);
            if (candidate != nullptr && candidate->mHealth == mAmount)
            {
                mResource.Reset(candidate);
                break;
            }
        }
    }
    UseDefaultMesh(database, "HealthPickup");
    OnInit(message);
}

bool PickupHealth::OnTouched(MsgTriggerEvent& message)
{
    // A pickup waiting to respawn is still alive, so mAlive does not reject touches then; taking
    // its trigger off the manager's list covers that time.
    if (!IsOwnTouchByActor(message) || !mAlive)
    {
        return false;
    }
    auto* actor = RttiCast<Actor>(message.mInstigator);
    // An actor that wants no health leaves the pickup shown for the next one.
    if (!actor->WantsHealth())
    {
        return false;
    }
    InGameNotificationsService* notifications = Notifications();
    if (IsDeciding())
    {
        // GiveTo also empties and hides the pickup, so its amount is already 0 when the event is
        // sent.
        GiveTo(actor);
        if (notifications != nullptr)
        {
            notifications->SendHealthPickupEvent(actor, this);
        }
        return false;
    }
    if (notifications != nullptr)
    {
        // The amount is queued before SetAmount clears it. The actor's health is not changed on
        // this path.
        notifications->QueueHealthPickupEvent(this, actor, mAmount);
    }
    SetAmount(0.0f);
    Collect();
    ForgetByAI();
    return false;
}

void PickupHealth::GiveTo(Entity* entity)
{
    if (auto* actor = RttiCast<Actor>(entity))
    {
        // The amount is a percentage of the actor's maximum: 25 with a maximum of 200 adds 50.
        actor->SetHealth(actor->GetHealth() + actor->GetMaxHealth() * mAmount * 0.01f);
    }
    SetAmount(0.0f);
    Collect();
}

void PickupHealth::Respawn()
{
    if (auto* resource = RttiCast<HealthPickupResource>(mResource.Get()))
    {
        // Collecting left the amount at 0, so it has to be refilled before the pickup is shown.
        SetAmount(resource->mHealth);
    }
    Pickup::Respawn();
}

void PickupHealth::SaveState(CheckpointStream& stream)
{
    SaveAmount(stream, &mAmount);
}

void PickupHealth::LoadState(CheckpointStream& stream)
{
    float amount = 0.0f;
    if (LoadAmount(stream, &amount,
                   [](const void* bytes)
                   {
                       // The bytes are copied rather than cast, because a byte buffer need not be
                       // aligned for a float. NaN, negative and oversized values are refused.
                       float value = 0.0f;
                       std::memcpy(&value, bytes, 4);
                       return IsFiniteAmount(value) && value >= 0.0f && value <= kMaxRestoredAmount;
                   }))
    {
        mAmount = amount;
    }
}

// PickupAmmo.

void PickupAmmo::OnInitAmmo(MsgInit& message)
{
    ObjectDatabase* database = message.mTargetDatabase != nullptr ? message.mTargetDatabase : gGlobalContext.mDatabase;
    // An assigned resource sets both count and weapon type. One found by type leaves the
    // attribute's count in place until the first respawn, which takes the resource's: a count of 5
    // with a resource of 2 gives 5 once and 2 afterwards.
    if (auto* resource = RttiCast<AmmoPickupResource>(mResource.Get()))
    {
        mAmount = resource->mNumAmmo;
        mWeaponType = resource->mWeaponType;
    }
    else if (AmmoPickupResource* found = FindResourceForType(database))
    {
        mResource.Reset(found);
    }
    UseDefaultMesh(database, "AmmoPickup");
    OnInit(message);
}

AmmoPickupResource* PickupAmmo::FindResourceForType(ObjectDatabase* database) const
{
    if (database == nullptr)
    {
        return nullptr;
    }
    Array<CoreObject*> resources;
    database->FindAllObjectsOfClass(&AmmoPickupResource::StaticClassDescriptor, resources);
    for (CoreObject* object : resources)
    {
        auto* candidate = RttiCast<AmmoPickupResource>(object);
        // The first resource of the same weapon type wins; its count is not compared.
        if (candidate != nullptr && candidate->mWeaponType == mWeaponType)
        {
            return candidate;
        }
    }
    return nullptr;
}

bool PickupAmmo::OnTouched(MsgTriggerEvent& message)
{
    if (!IsOwnTouchByActor(message) || !mAlive)
    {
        return false;
    }
    auto* actor = RttiCast<Actor>(message.mInstigator);
    if (!actor->WantsAmmo(mWeaponType))
    {
        return false;
    }
    InGameNotificationsService* notifications = Notifications();
    if (IsDeciding())
    {
        GiveTo(actor);
        if (notifications != nullptr)
        {
            notifications->SendAmmoPickupEvent(actor, this);
        }
        return false;
    }
    if (notifications != nullptr)
    {
        // The count is queued before it is cleared; the actor gets no ammunition on this path.
        notifications->QueueAmmoPickupEvent(this, actor, mAmount);
    }
    mAmount = 0;
    Collect();
    ForgetByAI();
    return false;
}

void PickupAmmo::GiveTo(Entity* entity)
{
    if (auto* actor = RttiCast<Actor>(entity))
    {
        // The icon comes from the resource, so a pickup without one passes null.
        actor->TakeAmmo(mWeaponType, mAmount, mResource ? mResource->mHudTexture.Get() : nullptr);
    }
    mAmount = 0;
    Collect();
}

void PickupAmmo::Respawn()
{
    if (auto* resource = RttiCast<AmmoPickupResource>(mResource.Get()))
    {
        mAmount = resource->mNumAmmo;
        mWeaponType = resource->mWeaponType;
    }
    Pickup::Respawn();
}

void PickupAmmo::GetFireModeNames(Array<String>& names)
{
    // The list is emptied first, so without the service the caller gets no names rather than old
    // ones.
    names.Clear(false);
    if (AIWeaponTypesService* types = AIWeaponTypesService::Get())
    {
        types->GetFireModeNames(mWeaponType, names);
    }
}

void PickupAmmo::SaveState(CheckpointStream& stream)
{
    SaveAmount(stream, &mAmount);
}

void PickupAmmo::LoadState(CheckpointStream& stream)
{
    int32_t amount = 0;
    if (LoadAmount(stream, &amount,
                   [](const void* bytes)
                   {
                       int32_t value = 0;
                       std::memcpy(&value, bytes, 4);
                       return value >= 0 && value <= kMaxRestoredAmount;
                   }))
    {
        // Only the count is restored; the weapon type stays as initialisation set it.
        mAmount = amount;
    }
}

// PickupHandGrenades.

void PickupHandGrenades::OnInitGrenades(MsgInit& message)
{
    ObjectDatabase* database = message.mTargetDatabase != nullptr ? message.mTargetDatabase : gGlobalContext.mDatabase;
    if (auto* resource = RttiCast<HandGrenadePickupResource>(mResource.Get()))
    {
        mAmount = resource->mNumGrenades;
    }
    else if (database != nullptr)
    {
        Array<CoreObject*> resources;
        database->FindAllObjectsOfClass(&HandGrenadePickupResource::StaticClassDescriptor, resources);
        for (CoreObject* object : resources)
        {
            auto* candidate = RttiCast<HandGrenadePickupResource>(object);
            // The count must match exactly, and the first such resource wins.
            if (candidate != nullptr && candidate->mNumGrenades == mAmount)
            {
                mResource.Reset(candidate);
                break;
            }
        }
    }
    UseDefaultMesh(database, "GrenadePickup");
    OnInit(message);
}

bool PickupHandGrenades::OnTouched(MsgTriggerEvent& message)
{
    // A grenade pickup does not ask whether it is alive: an empty one never reacts.
    if (mAmount == 0 || !IsOwnTouchByActor(message))
    {
        return false;
    }
    auto* actor = RttiCast<Actor>(message.mInstigator);
    if (!actor->WantsHandGrenades())
    {
        return false;
    }
    InGameNotificationsService* notifications = Notifications();
    if (IsDeciding())
    {
        GiveTo(actor);
        if (notifications != nullptr)
        {
            notifications->SendGrenadePickupEvent(actor, this);
        }
        return false;
    }
    if (notifications != nullptr)
    {
        // Queued before the count drops to 0, which would lose the number taken.
        notifications->QueueGrenadePickupEvent(this, actor, mAmount);
    }
    mAmount = 0;
    Collect();
    ForgetByAI();
    return false;
}

void PickupHandGrenades::GiveTo(Entity* entity)
{
    if (auto* actor = RttiCast<Actor>(entity))
    {
        actor->TakeHandGrenades(mAmount, mResource ? mResource->mHudTexture.Get() : nullptr);
    }
    // A count of 0 is also what makes OnTouched refuse later touches.
    mAmount = 0;
    Collect();
}

void PickupHandGrenades::Respawn()
{
    if (auto* resource = RttiCast<HandGrenadePickupResource>(mResource.Get()))
    {
        // Refilling the count is what lets OnTouched accept touches again.
        mAmount = resource->mNumGrenades;
    }
    Pickup::Respawn();
}

void PickupHandGrenades::GetFireModeNames(Array<String>& names)
{
    names.Clear(false);
    if (AIWeaponTypesService* types = AIWeaponTypesService::Get())
    {
        // Grenades have no weapon type of their own, so a fixed one is asked for.
        types->GetFireModeNames(kGrenadeWeaponType, names);
    }
}

void PickupHandGrenades::SaveState(CheckpointStream& stream)
{
    SaveAmount(stream, &mAmount);
}

void PickupHandGrenades::LoadState(CheckpointStream& stream)
{
    int32_t amount = 0;
    if (LoadAmount(stream, &amount,
                   [](const void* bytes)
                   {
                       int32_t value = 0;
                       std::memcpy(&value, bytes, 4);
                       // Zero is a valid count: a pickup saved while it was collected loads as
                       // empty.
                       return value >= 0 && value <= kMaxRestoredAmount;
                   }))
    {
        mAmount = amount;
    }
}
