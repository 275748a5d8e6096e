/*
 * Gives vehicles their common behaviour on top of the actor: mount points, sounds, rumble, damage
 * by zone, destruction and a presence for the AI. OnInit sets up the AI reference that the
 * stimuli, the danger area and the waypoint claims are all made with, so it has to run before the
 * first Update or a long Teleport. Update keeps that presence in step with the motion, and
 * LateUpdate turns a spline mover's motion into sway. Death passes through OnDeath to Destruct,
 * which puts the debris object in the vehicle's place. OnRemovedFromDatabase then gives back the
 * claims, stimuli, rumble and danger area.
 */
#include "entity/vehicles/VehicleBase.h"

#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "core/world/RumbleManagerService.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/paths/ObjectOnSplineMover.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/AIWaypointClaimsService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/ImpactEffectsService.h"
#include "entity/vehicles/ScriptMethodCall.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "entity/vehicles/VehicleWeaponNodes.h"
#include "sound/SoundResource.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(VehicleBase, Actor)
{
    DROVMARK_CLASS_FLAGS(VehicleBase::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Damage modifiers");
    DROVMARK_FLOAT_ATTRIBUTE("Chassis", mChassisModifier, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Main gun", mMainGunModifier, 1.0f);

    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);

    DROVMARK_SCRIPT_METHOD(OpenDoor, "", "");
    DROVMARK_NAMED_SCRIPT_METHOD("DeclareMountPoint", DeclareMountPointScript, "ss", "");
    DROVMARK_NAMED_SCRIPT_METHOD("AttachToMountPoint", AttachToMountPointScript, "osb", "");
    DROVMARK_NAMED_SCRIPT_METHOD("DetachFromMountPoint", DetachFromMountPointScript, "os", "");
    DROVMARK_SCRIPT_METHOD(LineUpSoldier, "o{HumanoidActor}s", "b");
    DROVMARK_SCRIPT_METHOD(DeploySoldiers, "", "");
    DROVMARK_SCRIPT_METHOD(GetCrew, "", "o");
    DROVMARK_SCRIPT_METHOD(SetCrew, "o", "");
    DROVMARK_SCRIPT_METHOD(Destruct, "", "");
}

namespace
{

// Time reads as 0 when there is no game service.
float GameTime()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetTime() : 0.0f;
}

GameSoundPlayerService* FindSoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

// The sign of the value: -1, 0 (for both zeros) or +1.
float SignOf(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// A value that is not a number fails both comparisons and comes back unchanged.
float Clamp(float value, float minimum, float maximum)
{
    return value < minimum ? minimum : (value > maximum ? maximum : value);
}

} // namespace

VehicleBase::VehicleBase() = default;

// The mount point records are plain pointers owned by this list and are deleted by hand; the crew,
// the AI body and the debris are let go by clearing their references.
VehicleBase::~VehicleBase()
{
    mLineUpNames.Clear(false);
    mLineUps.Clear(false);
    // The records are the vehicle's: a vehicle that never left a level still frees them.
    for (MountPoint* mountPoint : mMountPoints)
    {
        delete mountPoint;
    }
    mMountPoints.Clear(false);
    mCrew = nullptr;
    mAIBody = nullptr;
    mDestroyedObject = nullptr;
}

// Null both without a resource and with one of another class, so callers have to test the answer
// before reading any vehicle setting.
VehicleBaseResource* VehicleBase::GetVehicleResource()
{
    EntityResource* resource = GetResource();
    return resource != nullptr ? RttiCast<VehicleBaseResource>(resource) : nullptr;
}

// Initialisation.

void VehicleBase::OnInit(MsgInit& message)
{
    Actor::OnInit(message);
    mAccelerationSway = 0.0f;
    // Stays false without a vehicle resource, and such a vehicle therefore gets the flying
    // interface below.
    bool claimsWaypoints = false;
    if (VehicleBaseResource* resource = GetVehicleResource())
    {
        ProcessMountPointDeclares(*resource);
        claimsWaypoints = resource->mClaimsWaypoints;
        if (RumbleManagerService* rumble = RumbleManagerService::Get())
        {
            // An earlier rumble is stopped before its handle is overwritten; otherwise a repeated
            // initialisation would lose the handle needed to stop it.
            StopRumble();
            mRumbleHandle = rumble->PlayRumble(kRumbleTag, this, resource->GetRumbleResource());
            if (mRumbleHandle != RumbleManagerService::kNoHandle)
            {
                rumble->StartRumble(mRumbleHandle);
            }
        }
    }
    // The modifiers come from object files: one that is no number would poison every hit.
    SetDamageModifiers(mChassisModifier, mMainGunModifier);
    // The collision class is stored as the push priority after the actor's initialisation, so it
    // replaces whatever that left there.
    mPushPriority = kVehicleCollisionClass;
    RegisterResourceSounds();
    // A vehicle that leaves the waypoints under it free flies over them.
    if (claimsWaypoints)
    {
        mAIRef.Set(&AIVehicleInterfaceZor::Instance(), this);
    }
    else
    {
        mAIRef.Set(&AIFlyingVehicleInterfaceZor::Instance(), this);
    }
    // The vehicle's AI body comes with the AI; a program without its class makes none.
    mAIBody = nullptr;
    if (ClassDescriptor* bodyClass = ClassRegistry::FindClass(String("AIBodyAPCZor")))
    {
        SendCreateCallback callback(gGlobalContext.mDatabase);
        if (auto* body = RttiCast<CoreObject>(ClassRegistry::CreateObject(bodyClass, callback)))
        {
            // The reference is taken before the body is handed to the service, so the vehicle
            // already holds the body when it is bound.
            mAIBody.Reset(body);
            if (AIMountedWeaponService* ai = AIMountedWeaponService::Get())
            {
                ai->BindBodyOwner(body, this);
            }
        }
    }
}

void VehicleBase::SetResource(EntityResource* resource)
{
    Actor::SetResource(resource);
    // Looks the bones up again for the binding the actor has just set up. A null binding is
    // allowed and simply leaves the point lists empty.
    OnModelSetChanged(GetBinding());
}

void VehicleBase::RegisterResourceSounds()
{
    EntityResource* resource = GetResource();
    GameSoundPlayerService* player = FindSoundPlayer();
    if (resource == nullptr || player == nullptr)
    {
        return;
    }
    // Walks a copy of the list, so the loop does not depend on the resource's own array staying
    // unchanged while sounds are registered.
    const Array<SoundResource*> sounds(resource->GetSounds());
    for (SoundResource* sound : sounds)
    {
        if (sound != nullptr)
        {
            player->RegisterOwnerSound(this, sound, kSoundGroupEffect, kSoundRangeScale);
        }
    }
}

// Mirrors RegisterResourceSounds, which registers nothing without a resource or a player.
void VehicleBase::UnregisterSounds()
{
    GameSoundPlayerService* player = FindSoundPlayer();
    if (GetResource() != nullptr && player != nullptr)
    {
        player->RemoveOwner(this);
    }
}

// The sounds are registered again after the actor has stopped them, so that the vehicle can go on
// making sounds. The line-ups and their names are dropped here too, which a caller may not expect
// from the method's name.
void VehicleBase::StopAllSounds()
{
    Actor::StopAllSounds();
    RegisterResourceSounds();
    mLineUps.Clear(false);
    mLineUpNames.Clear(false);
}

// Requests the debris resource ahead of time, because Destruct creates an instance from it at the
// moment the vehicle is destroyed.
void VehicleBase::Precache(StreamingRequest* request)
{
    Actor::Precache(request);
    VehicleBaseResource* resource = GetVehicleResource();
    if (resource != nullptr && resource->GetDestroyedObjectResource() != nullptr)
    {
        request->Submit(resource->GetDestroyedObjectResource());
    }
}

// Damage, death and destruction.

void VehicleBase::SetDamageModifiers(float chassis, float mainGun)
{
    // The values are copied before any field is written, which lets OnInit pass the fields
    // themselves. With fields 2 and 1, giving infinity and 0.5 leaves 2 and 0.5. If the field
    // itself is no number, it becomes 1. Negative values are finite and are taken as they are.
    const float given[2] = {chassis, mainGun};
    float* fields[2] = {&mChassisModifier, &mMainGunModifier};
    const char* names[2] = {"Chassis", "Main gun"};
    const float defaults[2] = {1.0f, 1.0f};
    for (int i = 0; i < 2; ++i)
    {
        if (std::isfinite(given[i]))
        {
            *fields[i] = given[i];
        }
        else
        {
            ReportUnder("Entity", "VehicleBase '%s': the damage modifier \"%s\" is no number; %g is kept",
                        GetName().GetText(), names[i], std::isfinite(*fields[i]) ? *fields[i] : defaults[i]);
            if (!std::isfinite(*fields[i]))
            {
                *fields[i] = defaults[i];
            }
        }
    }
}

// One pattern and one zone are set up here, so this version assigns the chassis zone and never the
// main gun's. A binding that already has bone values keeps them.
void VehicleBase::SetupHitZones()
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr || binding->HasBoneValues())
    {
        return;
    }
    Array<String> patterns;
    patterns.Add(String("*"));
    Array<uint32_t> zones;
    zones.Add(static_cast<uint32_t>(kZoneChassis));
    binding->SetupBoneValues(patterns, zones);
}

float VehicleBase::GetDamageMultiplier(int zone)
{
    switch (zone)
    {
        case kZoneChassis:
            return mChassisModifier;
        case kZoneMainGun:
            return mMainGunModifier;
        default:
            // An unknown zone answers 0 rather than 1, so a new zone needs its own case here
            // before its multiplier can be anything else.
            return 0.0f;
    }
}

// Compares life before and after the actor's handling, so the attached entities are killed only by
// the hit that ends the vehicle. A hit that it survives leaves them untouched, and a dead vehicle
// returns false at once.
bool VehicleBase::ReceiveHit(const HitInfo& hit)
{
    if (!IsAlive())
    {
        return false;
    }
    const bool answer = Actor::ReceiveHit(hit);
    if (IsAlive())
    {
        return answer;
    }
    for (MountPoint* mountPoint : mMountPoints)
    {
        if (Entity* entity = AsAttachedEntity(*mountPoint))
        {
            // Held while it dies: its death may take it out of the level.
            Counted<Entity> held(entity);
            entity->Kill();
            // The link is cut after the kill, so the entity still counts as aboard while its death
            // is handled.
            entity->SetVehicle(nullptr);
        }
    }
    return answer;
}

// A positive duration lets the records run out in the pool; zero or less also marks them as not in
// use at once. In both cases the vehicle forgets them, and UpdateAIPresence would post new ones
// while the vehicle is not destroyed.
void VehicleBase::ExpireStimuli(float duration)
{
    for (AIStimulus** stimulus : {&mSightStimulus, &mSoundStimulus})
    {
        if (*stimulus != nullptr)
        {
            (*stimulus)->mLifetime = duration;
            if (duration <= 0.0f)
            {
                (*stimulus)->mInUse = false;
            }
            *stimulus = nullptr;
        }
    }
}

void VehicleBase::ReleaseLineUps()
{
    mLineUps.Clear(false);
}

void VehicleBase::OnDeath()
{
    ExpireStimuli(1.0f);
    // Taken out first, so that a soldier's death cannot reach the lists while they are walked.
    Array<Array<Counted<HumanoidActor>>> lineUps(mLineUps);
    // Only the inner lists are emptied, and the outer array keeps its length. The copy holds the
    // references, so each soldier stays alive as an object until the loop below is done.
    for (Array<Counted<HumanoidActor>>& list : mLineUps)
    {
        list.Clear(false);
    }
    for (Array<Counted<HumanoidActor>>& list : lineUps)
    {
        for (Counted<HumanoidActor>& soldier : list)
        {
            if (soldier != nullptr)
            {
                soldier->Kill();
            }
        }
    }
    lineUps.Clear(false);
    Actor::OnDeath();
    // Comes after the actor's death handling and may find its work already done, since scripts can
    // call Destruct directly.
    Destruct();
    UnregisterSounds();
}

// Does nothing for a vehicle without a rumble, so it can be called from several places. If the
// service is gone, the handle is kept as it was.
void VehicleBase::StopRumble()
{
    if (mRumbleHandle == RumbleManagerService::kNoHandle)
    {
        return;
    }
    if (RumbleManagerService* rumble = RumbleManagerService::Get())
    {
        rumble->StopRumble(mRumbleHandle);
        mRumbleHandle = RumbleManagerService::kNoHandle;
    }
}

void VehicleBase::Destruct()
{
    // Health is set to zero even on a repeated call; everything after the test below happens once.
    SetHealth(0.0f);
    if (mDestroyed != 0)
    {
        return;
    }
    StopRumble();
    VehicleBaseResource* resource = GetVehicleResource();
    if (resource != nullptr && resource->GetDestroyedObjectResource() != nullptr)
    {
        ObjectDatabase* database = gGlobalContext.mDatabase;
        // Created without being added to the database, so that the initialisation message reaches
        // the debris before AddObject does.
        CoreObject* made = resource->GetDestroyedObjectResource()->CreateInstance(database, false);
        Entity* debris = made != nullptr ? RttiCast<Entity>(made) : nullptr;
        if (debris != nullptr)
        {
            // The reference is taken first and keeps the debris alive through the initialisation
            // and the steps after it.
            mDestroyedObject.Reset(debris);
            MsgInit init(nullptr, database);
            debris->SendMessage(init);
            if (database != nullptr)
            {
                database->AddObject(debris);
            }
            // The debris takes over the vehicle's position and rotation before its own Destruct
            // script method runs, so that method starts from the right place.
            debris->Teleport(GetPosition(), mRotation, true);
            (void)CallScriptMethod(debris, "Destruct");
        }
        else
        {
            ReportUnder("Entity",
                        "VehicleBase '%s': the destroyed object of '%s' is no entity; the vehicle leaves none",
                        GetName().GetText(), resource->GetName().GetText());
            // Made for nothing: nobody else holds it.
            Counted<CoreObject> unused(made);
        }
    }
    // The resource decides whether riders and attached objects are let go now; otherwise the mount
    // points stay until the vehicle leaves the database.
    if (resource != nullptr && resource->mClearAttached)
    {
        ClearMountPoints();
    }
    SetVisible(false);
    // From here on UpdateAIPresence posts no new stimuli and a further Destruct stops early.
    mDestroyed = 1;
    OnTransformChanged();
}

// The vehicle has to be dead, must not be riding in another vehicle, and must wait until its
// debris, if it has any, can be removed as well.
bool VehicleBase::IsRemovable()
{
    return !IsAlive() && GetVehicle() == nullptr && (mDestroyedObject == nullptr || mDestroyedObject->IsRemovable());
}

void VehicleBase::ReleaseDestroyedObject()
{
    // The decals shot into the debris go with the vehicle; the vehicle keeps its reference, so that its removal still
    // waits for the debris.
    if (Entity* debris = mDestroyedObject.Get())
    {
        if (ImpactEffectsService* impacts = ImpactEffectsService::Get())
        {
            impacts->RemoveDecalsOf(debris);
        }
    }
}

void VehicleBase::OnRemovedFromDatabase(ObjectDatabase* database)
{
    Actor::OnRemovedFromDatabase(database);
    if (AIWaypointClaimsService* claims = AIWaypointClaimsService::Get())
    {
        claims->RemoveClaim(mAIRef);
    }
    ClearMountPoints();
    ReleaseDestroyedObject();
    StopRumble();
    // A duration of 0 frees the records immediately, where OnDeath leaves them a second to fade.
    ExpireStimuli(0.0f);
    if (mDangerArea != nullptr)
    {
        if (AIManagerService* ai = AIManagerService::Get())
        {
            ai->RemoveDangerArea(mDangerArea);
        }
        // The pointer is dropped even when the AI manager is already gone, so nothing can use the
        // area afterwards.
        mDangerArea = nullptr;
    }
}

// Motion and AI presence.

Vector3 VehicleBase::GetBoneTranslation(int bone) const
{
    ModelSetBinding* binding = GetBinding();
    // The index is not checked here; the translation is in the model's space, so callers have to
    // place it in the world themselves.
    return binding != nullptr ? binding->GetBoneMatrix(bone).GetTranslation() : Vector3::Zero;
}

// The caller's choice about the velocity is ignored and the actor is told to clear it.
Vector3* VehicleBase::Teleport(const Vector3& position, const Quaternion& rotation, bool)
{
    Vector3* answer = Actor::Teleport(position, rotation, true);
    // Compares squared lengths to save a root. The claim is renewed only after the vehicle has
    // moved far enough from the last recorded place, so small steps add up until they cross the
    // limit.
    if ((position - mLastClaimPosition).LengthSquared() > kClaimDistanceSquared)
    {
        mLastClaimPosition = position;
        VehicleBaseResource* resource = GetVehicleResource();
        AIWaypointClaimsService* claims = AIWaypointClaimsService::Get();
        if (claims != nullptr && AIManagerService::Get() != nullptr && resource != nullptr &&
            resource->mClaimsWaypoints)
        {
            // The box stays in the vehicle's own space and grows by the margin on every side. The
            // inverse transform goes with it so that waypoints can be compared in that space,
            // whichever way the vehicle is turned.
            Box box = *GetLocalBounds();
            const Vector3 margin(kClaimMargin, kClaimMargin, kClaimMargin);
            box.mMin = box.mMin - margin;
            box.mMax = box.mMax + margin;
            claims->ClaimWaypointsInBox(mAIRef, box, GetInverseWorldTransform(), GameTime());
        }
    }
    return answer;
}

void VehicleBase::Update(float dt)
{
    Actor::Update(dt);
    UpdateAIPresence();
}

// Without a vehicle resource the stimulus is silent at 0, whereas a strength that is no number is
// reported and replaced by 1.
float VehicleBase::StimulusStrength(bool visual)
{
    VehicleBaseResource* resource = GetVehicleResource();
    if (resource == nullptr)
    {
        return 0.0f;
    }
    const float strength = visual ? resource->mVisualStimulus : resource->mAuralStimulus;
    if (std::isfinite(strength))
    {
        return strength;
    }
    ReportUnder("Entity", "VehicleBaseResource '%s': the stimulus \"%s\" is no number; 1 is used",
                resource->GetName().GetText(), visual ? "Visual" : "Aural");
    return 1.0f;
}

// Called on every update. Missing stimuli are posted as long as the vehicle is not destroyed,
// line-ups are kept asleep, and the danger area exists only while there is some speed.
void VehicleBase::UpdateAIPresence()
{
    AIManagerService* ai = AIManagerService::Get();
    if (mDestroyed == 0 && ai != nullptr)
    {
        if (mSightStimulus == nullptr)
        {
            mSightStimulus = ai->PostStimulusKind1(GetPosition(), Vector3::Zero, mAIRef, 0, 0,
                                                   AIStimulus::kFlagSecond | AIStimulus::kFlagThird, -1.0f,
                                                   StimulusStrength(true), 1.0f);
        }
        if (mSoundStimulus == nullptr)
        {
            mSoundStimulus =
                ai->PostStimulusKind2(GetPosition(), mAIRef, 0, 0, AIStimulus::kFlagSecond | AIStimulus::kFlagThird,
                                      -1.0f, StimulusStrength(false), 0.0f, kSoundStimulusRange);
        }
    }
    KeepLineUpsAsleep();
    const float speed = mVelocity.Length();
    if (speed > 0.0f)
    {
        if (ai != nullptr && mDangerArea == nullptr)
        {
            mDangerArea = ai->AddDangerArea(String());
            if (mDangerArea != nullptr)
            {
                mDangerArea->mSource = mAIRef;
            }
        }
        if (mDangerArea != nullptr)
        {
            // The division is possible because the speed is above zero in this branch.
            const Vector3 direction = mVelocity * (1.0f / speed);
            // The area lies ahead of the vehicle by 1.1 radii plus two seconds of travel. With a
            // radius of 2 and a speed of 10 its centre is 2.2 + 20 = 22.2 in front.
            mDangerArea->mPosition = GetPosition() + direction * (1.1f * mRadius) + mVelocity * 2.0f;
            mDangerArea->mRadius = mRadius;
        }
    }
    else if (ai != nullptr && mDangerArea != nullptr)
    {
        ai->RemoveDangerArea(mDangerArea);
        mDangerArea = nullptr;
    }
    if (GetBinding() != nullptr)
    {
        // The stimuli follow bone 0 in world space rather than the vehicle's origin. Without a
        // model they stay where they were posted.
        const Vector3 root = GetWorldTransform().TransformPoint(GetBoneTranslation(0));
        if (mSightStimulus != nullptr)
        {
            mSightStimulus->mPosition = root;
            mSightStimulus->mVelocity = mVelocity;
        }
        if (mSoundStimulus != nullptr)
        {
            mSoundStimulus->mPosition = root;
        }
    }
}

void VehicleBase::UpdatePhase(int phase, float dt)
{
    // Without a model the actor's phases are skipped as well, not just the attached objects.
    if (GetBinding() == nullptr)
    {
        return;
    }
    Actor::UpdatePhase(phase, dt);
    // Attached objects are updated after the actor's own work for this phase, so they use its
    // result.
    if (phase == 3)
    {
        UpdateAttachedObjects();
    }
}

// On any other kind of mover the outputs are set to zero and the answer is false, so they never
// hold leftover values.
bool VehicleBase::GetSplineMotion(float& speed, float& speedChange, float& yawRate) const
{
    const auto* mover = RttiCast<ObjectOnSplineMover>(GetMover());
    if (mover == nullptr)
    {
        speed = 0.0f;
        speedChange = 0.0f;
        yawRate = 0.0f;
        return false;
    }
    speed = mover->GetSpeed();
    speedChange = mover->GetSpeedChange();
    yawRate = mover->GetYawRate();
    return true;
}

void VehicleBase::LateUpdate(float dt)
{
    float speed = 0.0f;
    float speedChange = 0.0f;
    float yawRate = 0.0f;
    // Vehicles on other movers get no sway update, and their moving flag is not refreshed here
    // either.
    if (GetSplineMotion(speed, speedChange, yawRate))
    {
        UpdateSway(dt, speed, speedChange, yawRate);
    }
}

void VehicleBase::UpdateSway(float dt, float moverSpeed, float moverSpeedChange, float moverYawRate)
{
    // 1. Moving while the velocity's float exponent is above -80.
    mAnimationState &= ~kStateMoving;
    // A speed of exactly 2^-80 splits into 0.5 and exponent -79, which gives -80 and does not
    // count; 2^-79 does. A length that is not a number leaves the flag cleared.
    int exponent = 0;
    const float length = mVelocity.Length();
    if (length != 0.0f && std::isfinite(length))
    {
        (void)std::frexp(length, &exponent);
        // frexp's exponent is one above the unbiased one.
        if (exponent - 1 > -80)
        {
            mAnimationState |= kStateMoving;
        }
    }
    else if (std::isinf(length))
    {
        mAnimationState |= kStateMoving;
    }
    // 2 to 4.
    const float sign = moverSpeed >= 0.0f ? -1.0f : 1.0f;
    const float maximumStep = dt * 100.0f;
    // The sway loses one unit per second and then gains at most 100 per second. Moving forward
    // with dt 0.02 and a speed change of 5, the step is limited to -2, so the sway goes from 0 to
    // -2 and then to -1.98 - 2 = -3.98, until it stops at -10.
    mAccelerationSway = mAccelerationSway - SignOf(mAccelerationSway) * dt;
    const float target = Clamp(sign * moverSpeedChange, -maximumStep, maximumStep);
    mAccelerationSway = Clamp(mAccelerationSway + target, -10.0f, 10.0f);
    // 5.
    if (ModelSetBinding* binding = GetBinding())
    {
        binding->SetVariable(kSwayAccelerationVariable, mAccelerationSway);
        // The turn has no memory: a yaw rate of 0.5 gives -5, and rates of 1 or more in either
        // direction reach the limit.
        binding->SetVariable(kSwayTurnVariable, Clamp(-10.0f * moverYawRate, -10.0f, 10.0f));
    }
}

void VehicleBase::ComputeEyeInfo()
{
    const int bone = mObserverBone;
    if (GetBinding() != nullptr && bone >= 0 && bone < ModelSetBinding::kMaxBoneIndex)
    {
        Matrix4x4 turn = Matrix4x4::Identity;
        turn.SetRotationZ(mYaw);
        mEyeInfo.mPosition = GetPosition() + turn.TransformPoint(GetBoneTranslation(bone));
    }
    else
    {
        // Without a usable observer bone the eye sits at nine tenths of the height, which is 2.7
        // above the position for a vehicle 3 high.
        mEyeInfo.mPosition = GetPosition() + Vector3(0.0f, 0.0f, 0.9f * mHeight);
    }
    const float yaw = WrapAngle(mYaw + mAimHeading);
    const float pitch = mAimPitch;
    mEyeInfo.mDirection = Vector3(-std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), std::sin(pitch));
    mEyeInfo.SetHalfAngle(mViewConeAngle * 0.5f);
    mEyeInfoValid = true;
}

void VehicleBase::OnModelSetChanged(ModelSetBinding* binding)
{
    // Cleared before the null test, so that losing the model leaves no points behind.
    mTargetPoints.Clear(false);
    mBodyPoints.Clear(false);
    if (binding == nullptr)
    {
        return;
    }
    mObserverBone = binding->FindBone(String("observer"));
    Array<String> names;
    names.Add(String("Gun_Base_Bone"));
    names.Add(String("Chassis_Bone"));
    binding->SetBoneList(std::move(names));
    // These are positions in the list just set: 0 is the gun base, which is the target point, and
    // 1 is the chassis, which is the body point. Changing the order of the names would swap them.
    mTargetPoints.Add(0);
    mBodyPoints.Add(1);
}

void VehicleBase::UpdateWeaponAim()
{
    Actor::UpdateWeaponAim();
    // Runs after the actor's weapon aim, so the weapon nodes are turned last.
    AimVehicleWeaponNodes(*this);
}
