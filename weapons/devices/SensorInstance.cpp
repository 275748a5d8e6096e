/*
 * Common base of the placed sensors: a resource with shared settings, and an entity that moves
 * between switched off, switched on, armed, set off and spent. State changes go through SetState,
 * which keeps the animation, mAlive and the sound registration in step. An armed sensor is set off
 * by Trigger, which posts a script message and activates the charge; Update then runs the charge
 * until it has exploded and the sensor is spent. Detection, hits and scripts all feed that path.
 * Without a resource, Setup leaves the sensor spent.
 */
#include "weapons/devices/SensorInstance.h"

#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/HitInfo.h"
#include "entity/core/MsgTriggerEvent.h"
#include "entity/services/GameSystemService.h"
#include "mesh/drawable/MeshResource.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/DrawList.h"
#include "sound/SoundResource.h"
#include "weapons/devices/Explosive.h"
#include "weapons/projectiles/ProjectileInstance.h"

#include <cfloat>
#include <cmath>

namespace
{

constexpr const char* kSensorMessage = "OnSensor";
constexpr const char* kToggleEvent = "Toggle";
// Kill's forced hit: ammunition type 3, zone 3, an impact.
constexpr int32_t kKillAmmoType = 3;
constexpr int32_t kKillZone = 3;
// The zone a shot reports for a sensor.
constexpr int32_t kRayHitZone = 3;

Vector3 PositionOf(CoreObject* object)
{
    WorldNode* node = object != nullptr ? RttiCast<WorldNode>(object) : nullptr;
    return node != nullptr ? node->GetWorldTransform().GetTranslation() : Vector3();
}

} // namespace

DROVMARK_DEFINE_CLASS(SensorResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Explosive", ExplosiveResource, DROVMARK_MEMBER(mExplosive));
    // The six flags share one mask, one bit each. By default Corwell, Kovra and Velnir are
    // admitted; Yrsel, Draskari and Ucf are not.
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByCorwell", DROVMARK_MEMBER(mTriggerMask), kByCorwell, kByCorwell);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByKovra", DROVMARK_MEMBER(mTriggerMask), kByKovra, kByKovra);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByYrsel", DROVMARK_MEMBER(mTriggerMask), kByYrsel, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByVelnir", DROVMARK_MEMBER(mTriggerMask), kByVelnir, kByVelnir);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByDraskari", DROVMARK_MEMBER(mTriggerMask), kByDraskari, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByUcf", DROVMARK_MEMBER(mTriggerMask), kByUcf, 0);
    DROVMARK_BOOL_ATTRIBUTE("On", mOn, true);
    DROVMARK_FLOAT_ATTRIBUTE("Health", mHealth, kDefaultHealth);
    DROVMARK_ATTRIBUTE_CATEGORY("Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Model", MeshResource, DROVMARK_MEMBER(mModel));
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Active animation", SkeletonBaseAnimationResource,
                                          DROVMARK_MEMBER(mActiveAnimation));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Deactive animation", SkeletonBaseAnimationResource,
                                          DROVMARK_MEMBER(mDeactiveAnimation));
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Humming", SoundResource, DROVMARK_MEMBER(mHumming));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Activation", SoundResource, DROVMARK_MEMBER(mActivation));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Deactivation", SoundResource, DROVMARK_MEMBER(mDeactivation));
}

SensorResource::SensorResource() = default;

SensorResource::~SensorResource() = default;

CoreObject* SensorResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* sensor =
        RttiCast<SensorInstance>(ClassRegistry::CreateObject(&SensorInstance::StaticClassDescriptor, callback));
    if (sensor == nullptr)
    {
        return nullptr;
    }
    sensor->Setup(database, this);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(sensor);
    }
    return sensor;
}

void SensorResource::OnInit(MsgInit&)
{
    (void)Validate();
}

bool SensorResource::Validate()
{
    // Infinity is refused together with NaN and replaced by the default, while a negative value
    // such as -5 becomes 0.
    if (!std::isfinite(mHealth))
    {
        ReportUnder("Weapons", "Sensor \"%s\": \"Health\" is no number; %g is used", GetName().GetText(),
                    double(kDefaultHealth));
        mHealth = kDefaultHealth;
        return false;
    }
    if (mHealth < 0.0f)
    {
        ReportUnder("Weapons", "Sensor \"%s\": \"Health\" %g is below 0; 0 is used", GetName().GetText(),
                    double(mHealth));
        mHealth = 0.0f;
        return false;
    }
    return true;
}

void SensorResource::RequestStreaming(StreamingRequest* request)
{
    if (request == nullptr)
    {
        return;
    }
    request->Submit(this);
    if (mModel != nullptr)
    {
        request->Submit(mModel.Get());
    }
}

// A plain mesh or a single missing animation makes this false, and the sensor then draws mModel
// itself in place of an animated child.
bool SensorResource::HasAnimations() const
{
    return mActiveAnimation != nullptr && mDeactiveAnimation != nullptr && mModel != nullptr &&
           RttiCast<SkinnedMeshResource>(mModel.Get()) != nullptr;
}

DROVMARK_DEFINE_CLASS(SensorInstance, Entity)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgTriggerEvent, OnTriggerEvent);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", SensorResource, DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Explosive", ExplosiveInstance, DROVMARK_ACCESSORS(GetExplosive, SetExplosive));
    DROVMARK_INT_ATTRIBUTE("GroupID", mGroupId, 0);
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Animation", SimpleAnimatingSkinnedMeshInstance,
                                        DROVMARK_ACCESSORS(GetAnimation, SetAnimationAttribute));
    DROVMARK_SCRIPT_METHOD(SwitchOn, "b", "");
    DROVMARK_SCRIPT_METHOD(SwitchOnGroup, "bi", "");
    DROVMARK_SCRIPT_METHOD(IsSwitchedOn, "", "b");
    DROVMARK_SCRIPT_METHOD(TriggerOn, "b", "");
}

SensorInstance::SensorInstance()
{
    // Bullets find entities by their kind and faction bits, and an object has no kind: like the scenery that can be
    // shot, a sensor is hostile to nobody, so that shooting it can set it off. No trigger mask holds that bit, so
    // no sensor detects another.
    mEntityFlags = (mEntityFlags & ~(kEntityThingMask | kEntityFactionMask)) | kEntityObject | kEntityFriend;
}

// The charge and the animated child are database objects of their own, so they are taken out along
// with the sensor. A database that is being cleared is not touched; only the references are
// dropped.
SensorInstance::~SensorInstance()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database != nullptr && !database->IsClearing())
    {
        if (mExplosive != nullptr)
        {
            database->RemoveObject(mExplosive.Get());
        }
        if (mAnimation != nullptr)
        {
            database->RemoveObject(mAnimation.Get());
        }
    }
    mAnimation.Reset(nullptr);
    mExplosive.Reset(nullptr);
    mResource.Reset(nullptr);
}

void SensorInstance::SetResource(SensorResource* const& resource, int)
{
    mResource.Reset(resource);
}

void SensorInstance::SetExplosive(ExplosiveInstance* const& charge, int)
{
    mExplosive.Reset(charge);
}

void SensorInstance::SetAnimationAttribute(SimpleAnimatingSkinnedMeshInstance* const& animation, int)
{
    mAnimation.Reset(animation);
}

void SensorInstance::OnInit(MsgInit& message)
{
    InitPlacement();
    // mResource has to be set by now, through the attribute or an earlier Setup; a null one leaves
    // the sensor spent.
    Setup(message.mTargetDatabase != nullptr ? message.mTargetDatabase : gGlobalContext.mDatabase, mResource.Get());
}

// Starts the sensor from a resource, and can run again on the same one. A repeat keeps the charge
// and only places it anew, and as SetState ignores an unchanged state, the sounds are not
// registered twice. The resource is stored first because SetState and CreateExplosive read it.
void SensorInstance::Setup(ObjectDatabase* database, SensorResource* resource)
{
    mResource.Reset(resource);
    mHealth = 0.0f;
    mLocalBounds = Box::Empty;
    mAnimation.Reset(nullptr);
    if (resource == nullptr)
    {
        SetState(kSpent);
        return;
    }
    mHealth = resource->mHealth;
    MeshResource* model = resource->mModel.Get();
    if (resource->HasAnimations())
    {
        AddToDatabaseCallback callback(database);
        mAnimation.Reset(RttiCast<SimpleAnimatingSkinnedMeshInstance>(
            ClassRegistry::CreateObject(&SimpleAnimatingSkinnedMeshInstance::StaticClassDescriptor, callback)));
        if (mAnimation != nullptr)
        {
            SimpleAnimatingSkinnedMeshInstance* animation = mAnimation.Get();
            SkinnedMeshResource* mesh = RttiCast<SkinnedMeshResource>(model);
            animation->SetResource(mesh, kAttributeReasonDefault);
            // Chosen here because SetState changes the animation for kSwitchedOff and kArmed but
            // not for kSwitchedOn.
            animation->SetAnimation(resource->mOn ? resource->mActiveAnimation.Get()
                                                  : resource->mDeactiveAnimation.Get());
            (void)animation->SetHierarchyParent(this);
            MsgInit init(this, database);
            animation->SendMessage(init);
            if (const Box* box = animation->GetLocalBounds())
            {
                mLocalBounds = *box;
            }
        }
    }
    else if (model != nullptr)
    {
        if (const Box* box = model->GetLocalBounds())
        {
            mLocalBounds = *box;
        }
    }
    // A sensor without a model has nothing to show and keeps its empty bounds.
    if (model != nullptr)
    {
        (void)SetDrawable(true, model->GetResourceRenderState());
    }
    SetChanged();
    // An enabled sensor starts as kSwitchedOn and not as kArmed; in the laser and proximity kinds
    // the first visible update does the arming.
    SetState(resource->mOn ? kSwitchedOn : kSwitchedOff);
    CreateExplosive(database);
}

// Makes a charge only while there is none, but places it every time, so Setup and Teleport can
// both call it. Once a charge exists, the database is not used.
void SensorInstance::CreateExplosive(ObjectDatabase* database)
{
    SensorResource* resource = mResource.Get();
    if (mExplosive == nullptr && resource != nullptr && resource->mExplosive != nullptr)
    {
        ExplosiveResource* explosive = resource->mExplosive.Get();
        mExplosive.Reset(RttiCast<ExplosiveInstance>(explosive->CreateInstance(database, true)));
        if (mExplosive != nullptr)
        {
            mExplosive->SetResource(explosive);
            MsgInit init(this, database);
            mExplosive->SendMessage(init);
        }
    }
    if (mExplosive != nullptr)
    {
        Matrix4x4 placement = GetLocalTransform();
        Vector3 lifted = placement.GetTranslation();
        // The lift is added to the translation, so it goes along z of the space the local
        // transform is given in and not along the sensor's own Z axis.
        lifted.z += kChargeLift;
        placement.SetRow3(3, lifted);
        mExplosive->SetLocalTransform(placement);
        mExplosive->SetChanged();
    }
}

// Changes the state and what is tied to it; setting the current state again does nothing. Sounds
// follow the spent state alone: leaving it registers the resource's sounds for this owner, and
// entering it removes the owner.
void SensorInstance::SetState(int32_t state)
{
    if (state == mState)
    {
        return;
    }
    SensorResource* resource = mResource.Get();
    if (mAnimation != nullptr && resource != nullptr)
    {
        // The other states keep the running animation: a sensor going from off to switched on
        // still shows the inactive one until it is armed.
        if (state == kSwitchedOff)
        {
            mAnimation->SetAnimation(resource->mDeactiveAnimation.Get());
        }
        else if (state == kArmed)
        {
            mAnimation->SetAnimation(resource->mActiveAnimation.Get());
        }
    }
    const int32_t previous = mState;
    mState = state;
    mAlive = state != kSpent;
    GameSoundPlayerService* sounds = GameSoundPlayerService::Get();
    if (sounds == nullptr)
    {
        return;
    }
    if (previous == kSpent && resource != nullptr)
    {
        for (SoundResource* sound :
             {resource->mHumming.Get(), resource->mActivation.Get(), resource->mDeactivation.Get()})
        {
            if (sound != nullptr)
            {
                sounds->RegisterOwnerSound(this, sound, kSoundGroup, kSoundDistanceFactor);
            }
        }
    }
    else if (state == kSpent)
    {
        sounds->RemoveOwner(this);
    }
}

// Sets an armed sensor off once. It leaves kArmed before anything else, so a second hit or another
// frame with the beam broken posts no second message. The triggerer may be null, and the message
// is posted even without a charge.
void SensorInstance::Trigger(Entity* triggerer)
{
    if (mState != kArmed)
    {
        return;
    }
    SetState(kSetOff);
    GameSystemService* game = GameSystemService::Get();
    ScriptMessageQueue* queue = game != nullptr ? game->GetScriptMessageQueue() : nullptr;
    if (queue != nullptr)
    {
        queue->PostMessage(String(kSensorMessage), this, triggerer, String());
    }
    if (mExplosive != nullptr)
    {
        mExplosive->mOwner = mOwner;
        mExplosive->SetActive(true);
    }
}

// Binds the sensor to an object, or unbinds it on null, which leaves the state alone. The object's
// present position becomes the base from which Update measures later moves, so attaching does not
// itself shift the sensor.
void SensorInstance::AttachTo(CoreObject* object)
{
    mAttachedObject = nullptr;
    mAttachedEntity = nullptr;
    if (object == nullptr)
    {
        return;
    }
    mAttachedObject = object;
    mAttachedEntity = RttiCast<Entity>(object);
    mAttachedPosition = PositionOf(object);
    SetState(kSwitchedOn);
}

void SensorInstance::SetExplosiveMaterial(int32_t material)
{
    if (mExplosive != nullptr)
    {
        mExplosive->mMaterialType = material;
    }
}

// Switching on works from kSwitchedOff alone, so an armed or set off sensor is not restarted.
// Switching off works from every other state; from kSetOff it also stops Update from running the
// charge.
void SensorInstance::ApplySwitch(bool on)
{
    if (mState == kSwitchedOff && on)
    {
        SetState(kSwitchedOn);
    }
    else if (mState != kSwitchedOff && !on)
    {
        SetState(kSwitchedOff);
    }
}

void SensorInstance::SwitchOn(bool on)
{
    ApplySwitch(on);
}

// Acts on the matching sensors of the global database, whichever sensor it is called on; that one
// is switched only if its own mGroupId matches. Group 0 takes in sensors left at the default id.
void SensorInstance::SwitchOnGroup(bool on, int32_t group)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return;
    }
    Array<CoreObject*> sensors;
    database->FindAllObjectsOfClass(&SensorInstance::StaticClassDescriptor, sensors);
    for (CoreObject* object : sensors)
    {
        auto* sensor = RttiCast<SensorInstance>(object);
        if (sensor != nullptr && sensor->mGroupId == group)
        {
            sensor->ApplySwitch(on);
        }
    }
}

bool SensorInstance::IsSwitchedOn()
{
    // True for kArmed alone. Right after SwitchOn(true) a switched-off sensor is in kSwitchedOn,
    // so this answers false until an update has armed it.
    return mState == kArmed;
}

// True sets off an armed sensor with no triggerer, turns a switched-off one on and does nothing in
// the other states; false switches off from any state. Two calls with true set off a switched-off
// sensor only if it was armed in between.
void SensorInstance::TriggerOn(bool on)
{
    if (mState == kArmed && on)
    {
        Trigger(nullptr);
    }
    else if (mState != kSwitchedOff && !on)
    {
        SetState(kSwitchedOff);
    }
    else if (mState == kSwitchedOff && on)
    {
        SetState(kSwitchedOn);
    }
}

void SensorInstance::OnTriggerEvent(MsgTriggerEvent& message)
{
    if (!message.mEventName.EqualsNoCase(kToggleEvent))
    {
        return;
    }
    // An armed sensor is switched off and one in any other state is armed directly. That skips
    // kSwitchedOn, the state in which a laser sensor measures its beam, so such a sensor keeps the
    // length it had.
    SetState(mState == kArmed ? kSwitchedOff : kArmed);
}

// Answers a segment without testing the shape: the hit is put on a sphere about the sensor's
// position, on the side the shot comes from. Other kinds of query get true with no hit details
// filled in.
bool SensorInstance::IntersectRay(EntityHitQuery& query)
{
    if (mState == kSpent)
    {
        return false;
    }
    if (query.mKind != EntityHitQuery::kSegment)
    {
        return true;
    }
    const Box* box = GetWorldBounds();
    float radius = 0.0f;
    if (box != nullptr && box->mMin.x <= box->mMax.x)
    {
        // Half the box diagonal: a box of 2 by 2 by 1 gives 1.5, so a shot aimed at the position
        // from 10 units away is reported at a distance of 8.5. With an empty box the radius stays
        // 0.
        radius = 0.5f * (box->mMax - box->mMin).Length();
    }
    Vector3 direction = query.mEnd - query.mStart;
    direction.Normalise();
    query.mPoint = GetPosition() - direction * radius;
    query.mNormal = -direction;
    query.mDistance = (query.mPoint - query.mStart).Length();
    query.mZone = kRayHitZone;
    query.mPart = -1;
    query.mHit = true;
    return true;
}

void SensorInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Entity::ReplaceReferences(oldObject, newObject);
    if (oldObject != nullptr)
    {
        // AttachTo refreshes both attachment pointers and the base position together, so a
        // replaced object does not look like a sudden move; a null replacement detaches the
        // sensor.
        if (oldObject == mAttachedObject)
        {
            AttachTo(newObject);
        }
        else if (oldObject == mOwner)
        {
            mOwner = newObject != nullptr ? RttiCast<Entity>(newObject) : nullptr;
        }
        else if (oldObject == mAttachedEntity)
        {
            mAttachedEntity = newObject != nullptr ? RttiCast<Entity>(newObject) : nullptr;
        }
    }
    if (mExplosive != nullptr)
    {
        mExplosive->mOwner = mOwner;
    }
}

void SensorInstance::SetVisible(bool visible)
{
    Entity::SetVisible(visible);
    if (mAnimation != nullptr)
    {
        mAnimation->SetVisible(visible);
    }
}

float SensorInstance::GetDrawDistance()
{
    SensorResource* resource = mResource.Get();
    if (mState == kSpent || mAnimation != nullptr || resource == nullptr || resource->mModel == nullptr)
    {
        return 0.0f;
    }
    const float distance = resource->mModel->GetMaximumVisibleDistance();
    // The two unlimited values are returned as they are, because scaling would change them into
    // ordinary or overflowing distances. Otherwise 100 at a scale of 1.5 gives 150.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return distance;
    }
    return distance * DrawList::GetDistanceScale();
}

void SensorInstance::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    SensorResource* resource = mResource.Get();
    if (mState == kSpent || mAnimation != nullptr || resource == nullptr || resource->mModel == nullptr)
    {
        return;
    }
    const Box* bounds = GetWorldBounds();
    resource->mModel->AddToDrawList(view, GetWorldTransform(), bounds != nullptr ? *bounds : Box::Empty, records,
                                    &drawable.GetLightInfo(), nullptr);
}

void SensorInstance::Precache(StreamingRequest* request)
{
    SensorResource* resource = mResource.Get();
    if (resource != nullptr && resource->mModel != nullptr)
    {
        resource->RequestStreaming(request);
    }
}

// Takes the damage and sets the sensor off once health is used up. With 10 health and hits of 6,
// the first leaves 4 and the second -2, which triggers if there is a charge; without one only a
// forced hit does. Health also falls while the sensor is not armed, but Trigger then does nothing.
bool SensorInstance::ReceiveHit(const HitInfo& hit)
{
    if (mState == kSpent)
    {
        return false;
    }
    mHealth -= hit.mAmount;
    if ((mHealth <= 0.0f && mExplosive != nullptr) || hit.mForced)
    {
        Trigger(hit.mAttacker.Get());
    }
    return true;
}

// Goes through ReceiveHit as a forced hit of 0 damage, so health plays no part and the sensor is
// its own triggerer. Trigger needs kArmed, so in the other unspent states only the sounds stop.
void SensorInstance::Kill()
{
    if (mState == kSpent)
    {
        return;
    }
    HitInfo hit;
    hit.mAmmoType = kKillAmmoType;
    hit.mZone = kKillZone;
    hit.mKind = HitInfo::kKindImpact;
    hit.mAmount = 0.0f;
    hit.mForced = true;
    hit.mAttacker.Reset(this);
    hit.mVictim.Reset(this);
    hit.mWorldContact.mPoint = GetPosition();
    hit.mWorldContact.mNormal = -GetWorldTransform().GetRow3(1);
    (void)ReceiveHit(hit);
    StopAllSounds();
}

Vector3* SensorInstance::Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity)
{
    Vector3* answer = Entity::Teleport(position, rotation, clearVelocity);
    // The charge holds its own copy of the placement, so it is placed again here; otherwise it
    // would stay where the sensor used to be.
    CreateExplosive(gGlobalContext.mDatabase);
    return answer;
}

// Follows the attached object first, then works a sensor that has been set off. A spent or hidden
// sensor does neither, so a hidden one's charge is not run from here.
void SensorInstance::Update(float dt)
{
    Entity::Update(dt);
    if (mState == kSpent || !IsVisible())
    {
        return;
    }
    if (mAttachedObject != nullptr)
    {
        WorldNode* node = RttiCast<WorldNode>(mAttachedObject);
        if (node != nullptr)
        {
            const Matrix4x4 transform = node->GetWorldTransform();
            const Vector3 now = transform.GetTranslation();
            if (now.x != mAttachedPosition.x || now.y != mAttachedPosition.y || now.z != mAttachedPosition.z)
            {
                // The sensor is shifted by the object's own movement: if that goes from (0, 0, 0)
                // to (1, 0, 0), a sensor at (0.5, 0, 2) goes to (1.5, 0, 2).
                const Vector3 moved = GetPosition() + (now - mAttachedPosition);
                mAttachedPosition = now;
                Quaternion rotation;
                rotation.FromMatrix4x4(transform);
                (void)Teleport(moved, rotation, true);
            }
        }
    }
    if (mState == kSetOff)
    {
        if (mExplosive != nullptr)
        {
            // Tested before the charge is run, so an explosion inside the call below is acted on
            // here at the next update. Without a charge the state stays kSetOff.
            if (mExplosive->mExploded)
            {
                mExplosive->mOwner = nullptr;
                SetState(kSpent);
            }
            else
            {
                mExplosive->Update(dt);
            }
        }
        if (mState == kSetOff && mAttachedEntity != nullptr && !mAttachedEntity->IsAlive())
        {
            mAttachedEntity = nullptr;
            mAttachedObject = nullptr;
        }
    }
}

void SensorInstance::OnMoved()
{
    Entity::OnMoved();
    if (mState == kSwitchedOn)
    {
        mHeight = kSwitchedOnSize;
        mRadius = kSwitchedOnSize;
    }
}

void SensorInstance::SaveState(CheckpointStream& stream)
{
    Entity::SaveState(stream);
    // The charge's record follows with no mark to say whether it is there, so a sensor being
    // restored must have a charge exactly when the saved one had.
    stream.WriteBytes(&mState, 4);
    if (mExplosive != nullptr)
    {
        mExplosive->SaveState(stream);
    }
}

void SensorInstance::LoadState(CheckpointStream& stream)
{
    Entity::LoadState(stream);
    int32_t state = 0;
    (void)stream.ReadBytes(&state, 4);
    if (stream.HasReadFailed())
    {
        return;
    }
    if (!IsValidState(state))
    {
        (void)stream.FailRead("Corrupt save game, sensor state %d", int(state));
        return;
    }
    if (mExplosive != nullptr)
    {
        mExplosive->LoadState(stream);
        if (stream.HasReadFailed())
        {
            return;
        }
    }
    if (!LoadRecordTail(stream))
    {
        return;
    }
    // Applied last, when the whole record has been read, so that a failed stream leaves the state
    // as it was. Using SetState brings the animation and the sounds along.
    SetState(state);
}

bool SensorInstance::LoadRecordTail(CheckpointStream& stream)
{
    return !stream.HasReadFailed();
}

void SensorInstance::PlaceStickySensor(const StickySensorPlacement& placement)
{
    auto* resource = placement.mSensor != nullptr ? RttiCast<SensorResource>(placement.mSensor) : nullptr;
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (resource == nullptr || database == nullptr)
    {
        ReportUnder("Weapons", "A sticky projectile's sensor is no sensor resource: nothing is laid");
        return;
    }
    auto* sensor = RttiCast<SensorInstance>(resource->CreateInstance(database, true));
    if (sensor == nullptr)
    {
        return;
    }
    sensor->SetExplosiveMaterial(placement.mSurface);
    if (placement.mAttachTo != nullptr)
    {
        sensor->AttachTo(placement.mAttachTo);
    }
    // Moved last, so that the charge made with the sensor is carried to the final place as well.
    // AttachTo noted the object's position and not the sensor's, so this move does not disturb the
    // following.
    Quaternion rotation;
    rotation.FromMatrix4x4(placement.mPlacement);
    (void)sensor->Teleport(placement.mPlacement.GetTranslation(), rotation, true);
}
