/*
 * Builds a stationary gunner on top of the general actor. OnInit makes the AI body and the AI
 * reference, registers the sounds and measures the model; after that Update wraps the aim heading,
 * runs the hit timer down and refreshes the two stimuli. The stimuli carry the AI reference, so
 * OnInit has to come before the first Update. ReceiveHit starts the hit timer,
 * EvaluateAnimationQuery turns it into an animation condition, and the checkpoint methods carry it
 * across a save. Most overrides call the actor's version first and then add to what it left
 * behind; death and removal give up the stimuli before the actor's part.
 */
#include "entity/vehicles/TurretActor.h"

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/HitInfo.h"
#include "entity/movers/ActorMover.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/vehicles/VehicleWeaponNodes.h"
#include "mesh/skinned/SkinnedMeshResource.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(TurretActor, Actor)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

DROVMARK_DEFINE_CLASS(TurretActorResource, EntityResource)
{
    DROVMARK_CLASS_FLAGS(TurretActorResource::kClassFlags);
}

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// The stimuli's parameters: sight and sound, the sound's ranges.
constexpr uint8_t kSightFlags = AIStimulus::kFlagSecond | AIStimulus::kFlagThird;
constexpr uint8_t kSoundFlags = AIStimulus::kFlagGunfire | AIStimulus::kFlagSecond | AIStimulus::kFlagThird;
constexpr int32_t kSoundKind = 4;
constexpr float kSoundInnerRange = 20.0f;
constexpr float kSoundOuterRange = 100.0f;
// A stimulus lives on this long after the turret dies.
constexpr float kStimulusAfterDeath = 1.0f;
// What a ray hit on a turret without model reports.
constexpr int32_t kModelLessZone = 3;
// Since the time of the last shot when there was none.
constexpr float kNoShot = 1000.0f;

// The detail bone sets and their zones, in the order the skeleton's bone-set expressions are defined.
constexpr const char* kDetailBoneSets[] = {"Hands", "Bags", "Head"};
constexpr const char* kFarBoneSet = "Far";
// A row of the zone table; SetupHitZones splits the rows into two parallel arrays, so a pattern
// and its zone have to stay together in one row.
struct ZonePattern
{
    const char* mPattern;
    uint32_t mZone;
};
constexpr ZonePattern kZonePatterns[] = {
    {"Body Left &", 1},
    {"Body Right &", 2},
    {"Pelvis", 3},
    {"Arm Hand | Left &", 5},
    {"Arm Hand | Right &", 6},
    {"Leg Foot | Left &", 7},
    {"Leg Foot | Right &", 8},
    {"Head", 4},
    {"Helmet Gun |", 9},
};
// The listed bones: the eye (the one target point) first.
constexpr const char* kListedBones[] = {TurretActor::kEyeBoneName, "elbow_left", "elbow_right", "knee_left",
                                        "knee_right"};

// Null without a game service as well as without a player, so callers need just one test.
GameSoundPlayerService* SoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

// A turn about z written as half-angle sine and cosine: a quarter turn gives (0, 0, 0.7071,
// 0.7071).
Quaternion AboutVertical(float angle)
{
    return Quaternion(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

} // namespace

TurretActor::TurretActor() = default;

TurretActor::~TurretActor() = default;

// Both branches meet at the limit: 16 gives 1, 32 gives 0.5 and 64 gives 0.25. Zero and negative
// distances take the second branch, so nothing is ever divided by zero.
float TurretActor::DetailBoneSetRate(float distance)
{
    return distance >= kFullRateDistance ? kFullRateDistance / distance : 1.0f;
}

float TurretActor::FarBoneSetRate(float distance)
{
    return distance > 0.0f ? distance * (1.0f / distance) : 1.0f;
}

void TurretActor::OnInit(MsgInit& message)
{
    Actor::OnInit(message);
    SetPushPriority(0);
    SetCollisionRadius(0.5f);
    // Dropping the old body first means that a repeated initialisation which finds no class ends
    // without a body instead of with the earlier one.
    mAIBody = nullptr;
    ClassDescriptor* bodyClass = ClassRegistry::FindClass(String(kAIBodyClassName));
    if (bodyClass != nullptr)
    {
        SendCreateCallback callback(gGlobalContext.mDatabase);
        mAIBody.Reset(ClassRegistry::CreateObject(bodyClass, callback));
        AIMountedWeaponService* ai = AIMountedWeaponService::Get();
        // The body is bound to its owner only when both the body and the service exist; without
        // the service the turret still keeps the body it made.
        if (mAIBody != nullptr && ai != nullptr)
        {
            ai->BindBodyOwner(mAIBody.Get(), this);
        }
    }
    // The stimuli are posted with this reference, so it has to be set before UpdateStimuli first
    // runs.
    mAIRef.Set(&AITurretInterfaceZor::Instance(), this);
    RegisterResourceSounds();
    UpdateSize();
    // The actor mover pushes a turret apart from nobody.
    if (auto* mover = RttiCast<ActorMover>(GetMover()))
    {
        mover->mMoveMode = kMoverMode;
    }
}

// Without a database there is nothing to add the mover to, so the turret gets none. The mode is
// set here and again in OnInit, which covers an actor mover however it came to the turret.
ObjectMover* TurretActor::CreateMover()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return nullptr;
    }
    AddToDatabaseCallback callback(database);
    auto* mover = RttiCast<ActorMover>(ClassRegistry::CreateObject(&ActorMover::StaticClassDescriptor, callback));
    if (mover != nullptr)
    {
        mover->mMoveMode = kMoverMode;
    }
    return mover;
}

void TurretActor::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // A lifetime of 0 ends both stimuli now, unlike death, which lets them run on for a second.
    // The pointers are cleared too, so the turret no longer writes to records that belong to the
    // pool.
    ExpireStimuli(0.0f);
    Actor::OnRemovedFromDatabase(database);
}

// Life is tested before the actor handles the hit, so the killing hit itself still passes through
// and sets the timer. Later hits return false and leave the timer alone.
bool TurretActor::ReceiveHit(const HitInfo& hit)
{
    if (!IsAlive())
    {
        return false;
    }
    const bool answer = Actor::ReceiveHit(hit);
    mHitTimer = kHitReactionSeconds;
    return answer;
}

bool TurretActor::IntersectRay(EntityHitQuery& query)
{
    if (GetBinding() != nullptr || query.mKind != EntityHitQuery::kSegment)
    {
        return AnimatedEntity::IntersectRay(query);
    }
    const Vector3 position = GetPosition();
    Vector3 normal = query.mStart - query.mEnd;
    // A segment whose ends coincide has no direction; its normal stays zero rather than being
    // divided by a zero length.
    if (normal.LengthSquared() > 0.0f)
    {
        normal.Normalise();
    }
    query.mHit = true;
    query.mPoint = position;
    query.mNormal = normal;
    query.mZone = kModelLessZone;
    query.mPart = -1;
    query.mDistance = (position - query.mStart).Length();
    return true;
}

Vector3* TurretActor::Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity)
{
    Quaternion placed = rotation;
    if (BaseFollowsAim())
    {
        // The aim turn is the right-hand factor and the given rotation the left-hand one. When the
        // body does not follow the aim, the rotation is passed on untouched.
        placed = Quaternion::Multiply(rotation, AboutVertical(mAimHeading));
    }
    return Actor::Teleport(position, placed, clearVelocity);
}

void TurretActor::Update(float dt)
{
    Actor::Update(dt);
    // Wrapping comes after the actor's update, so it sees the heading that update produced.
    // SetAimHeading is called only when the wrap changed something.
    const float wrapped = WrapAimHeading(mAimHeading);
    if (wrapped != mAimHeading)
    {
        SetAimHeading(wrapped);
    }
    // The timer is not stopped at zero and goes on into negative values; readers test only whether
    // it is above zero.
    mHitTimer -= dt;
    UpdateStimuli();
}

float TurretActor::WrapAimHeading(float heading)
{
    if (heading >= kPi)
    {
        return heading - kTwoPi + kWrapMargin;
    }
    if (heading <= -kPi)
    {
        return heading + kTwoPi - kWrapMargin;
    }
    return heading;
}

// Writes back the size that UpdateSize stored and does not call the base version, so moving cannot
// change the height or the radius.
void TurretActor::OnMoved()
{
    mHeight = mSizeHeight;
    mRadius = mSizeRadius;
}

// Posts whichever stimulus the turret does not hold and then moves both to its present position.
// The same records are reused from update to update, and just their fields change.
void TurretActor::UpdateStimuli()
{
    AIManagerService* ai = AIManagerService::Get();
    if (ai == nullptr)
    {
        return;
    }
    const Vector3 position = GetPosition();
    if (mSightStimulus == nullptr)
    {
        mSightStimulus = ai->PostStimulusKind1(position, Vector3::Zero, mAIRef, 0, 0, kSightFlags, -1.0f, 1.0f, 1.0f);
    }
    if (mSoundStimulus == nullptr)
    {
        mSoundStimulus = ai->PostStimulusKind2(position, mAIRef, kSoundKind, kSoundKind, kSoundFlags, -1.0f, 0.0f,
                                               kSoundInnerRange, kSoundOuterRange);
    }
    for (AIStimulus* stimulus : {mSightStimulus, mSoundStimulus})
    {
        if (stimulus != nullptr)
        {
            stimulus->mPosition = position;
        }
    }
    if (mSoundStimulus != nullptr)
    {
        // Starting from a large value keeps the stimulus silent when there is no weapon or no
        // first fire mode. With a last shot at 12.0 the strength is 1 at 12.1 and 0 at 12.3.
        float sinceShot = kNoShot;
        WeaponInstanceService* weapon = GetCurrentWeapon();
        WeaponFunctionService* mode = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
        GameSystemService* game = GameSystemService::Get();
        if (mode != nullptr)
        {
            sinceShot = (game != nullptr ? game->GetTime() : 0.0f) - mode->GetLastFireTime();
        }
        mSoundStimulus->mStrength = sinceShot < kHeardAfterShot ? 1.0f : 0.0f;
    }
}

// Walks over the addresses of the members so that the members themselves are cleared. The records
// are not deleted here, because the turret does not own them.
void TurretActor::ExpireStimuli(float lifetime)
{
    for (AIStimulus** stimulus : {&mSightStimulus, &mSoundStimulus})
    {
        if (*stimulus != nullptr)
        {
            (*stimulus)->mLifetime = lifetime;
            *stimulus = nullptr;
        }
    }
}

void TurretActor::SetAnimationLodDistance(float distance)
{
    // Unlike the animated entity's, the distance is kept as given and the LOD value is left alone.
    mAnimationLodDistance = distance;
    ModelSetBinding* binding = GetBinding();
    EntityResource* resource = GetResource();
    if (binding == nullptr || resource == nullptr || resource->GetModelSets().IsEmpty())
    {
        return;
    }
    // This is where the eye bone's index is found; until it has run with a model, ComputeEyeInfo
    // uses the turret's own position.
    mEyeBone = binding->FindBone(String(kEyeBoneName));
    // The table is emptied before the four sets are added, so it holds rates for this distance
    // alone. At a distance of 32 the three detail sets get 0.5 and the far set gets 1.
    binding->ClearLodTable();
    const float rate = DetailBoneSetRate(distance);
    for (const char* set : kDetailBoneSets)
    {
        (void)binding->AddLodBoneSet(String(set), rate);
    }
    (void)binding->AddLodBoneSet(String(kFarBoneSet), FarBoneSetRate(distance));
    binding->SetLodValue(0.0f);
    binding->SetUpdateRate(kPoseBlendRate);
    binding->SetReducedRate(false);
}

void TurretActor::SetResource(EntityResource* resource)
{
    // The actor's part has to come first, since UpdateSize measures the model of the binding it
    // finds.
    Actor::SetResource(resource);
    UpdateSize();
}

// The number alone decides the answer; the sender and the name play no part.
bool TurretActor::TestCondition(CoreObject*, const String&, int id)
{
    return EvaluateAnimationQuery(id);
}

bool TurretActor::EvaluateAnimationQuery(int condition)
{
    switch (condition)
    {
        case kConditionHitReaction:
            // A dead turret answers true here whatever the timer says, so this condition and the
            // dead one hold together after death.
            return mHitTimer > 0.0f || !IsAlive();
        case kConditionDead:
            return !IsAlive();
        case kConditionAlways:
            return true;
        case kConditionAmmoFirst:
        case kConditionAmmoSecond:
        {
            WeaponInstanceService* weapon = GetCurrentWeapon();
            WeaponFunctionService* mode = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
            // Both ammunition conditions give the same answer: the first fire mode has something
            // in the clip or in reserve. Without a weapon or that mode it is false.
            return mode != nullptr && (mode->GetClipCount() > 0 || mode->GetSpareAmmo() > 0);
        }
        default:
            return false;
    }
}

bool TurretActor::BaseFollowsAim()
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        return true;
    }
    // The model's animation drives the heading: the set's heading flag.
    return binding->GetCurrentIndex() >= 0 && binding->GetCurrentSet().mFlags[1];
}

// The bone's offset is turned by the body's yaw alone, while the view direction adds the aim
// heading and pitch. A yaw and pitch of 0 look along +y, a yaw of a quarter turn looks along -x,
// and a positive pitch looks up.
void TurretActor::ComputeEyeInfo()
{
    Vector3 eye = GetPosition();
    ModelSetBinding* binding = GetBinding();
    // The range test also turns away the -1 that the index holds before a bone has been found.
    if (binding != nullptr && mEyeBone >= 0 && mEyeBone < ModelSetBinding::kMaxBoneIndex)
    {
        Vector3 offset;
        Quaternion::Rotate(offset, AboutVertical(mYaw), binding->GetBoneMatrix(mEyeBone).GetTranslation());
        eye += offset;
    }
    mEyeInfo.mPosition = eye;
    const float yaw = WrapAngle(mYaw + mAimHeading);
    const float pitch = mAimPitch;
    mEyeInfo.mDirection = Vector3(-std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), std::sin(pitch));
    mEyeInfo.SetHalfAngle(mViewConeAngle * 0.5f);
}

void TurretActor::UpdateSize()
{
    const Box* bounds = nullptr;
    ModelSetBinding* binding = GetBinding();
    if (binding != nullptr && binding->GetCurrentSet().mModel != nullptr)
    {
        bounds = binding->GetCurrentSet().mModel->GetLocalBounds();
    }
    if (bounds != nullptr && bounds->IsValid())
    {
        mSizeHeight = bounds->mMax.z - bounds->mMin.z;
        // The radius is the larger horizontal half extent. Bounds 0.8 wide in x, 1.2 in y and 1.5
        // in z give a radius of 0.6 and a height of 1.5.
        mSizeRadius = std::max(0.5f * (bounds->mMax.x - bounds->mMin.x), 0.5f * (bounds->mMax.y - bounds->mMin.y));
        mLocalBounds = *bounds;
    }
    else
    {
        mSizeHeight = kDefaultHeight;
        mSizeRadius = kDefaultRadius;
        mLocalBounds = Box(Vector3(-0.5f, -0.5f, 0.0f), Vector3(0.5f, 0.5f, kDefaultHeight));
    }
    mHeight = mSizeHeight;
    mRadius = mSizeRadius;
}

// A binding that already has bone values is left as it is, so repeated calls do not set the zones
// up twice.
void TurretActor::SetupHitZones()
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr || binding->HasBoneValues())
    {
        return;
    }
    Array<String> patterns;
    Array<uint32_t> zones;
    for (const ZonePattern& pattern : kZonePatterns)
    {
        patterns.Add(String(pattern.mPattern));
        zones.Add(pattern.mZone);
    }
    (void)binding->SetupBoneValues(patterns, zones);
}

void TurretActor::OnDeath()
{
    ExpireStimuli(kStimulusAfterDeath);
    Actor::OnDeath();
    // The sounds are unregistered last, so that the actor's own death handling still finds them
    // registered.
    UnregisterSounds();
}

void TurretActor::OnModelSetChanged(ModelSetBinding* binding)
{
    // Both lists are emptied before the tests, so a change to no model leaves no points from the
    // previous one.
    mTargetPoints.Clear(false);
    mBodyPoints.Clear(false);
    if (binding == nullptr || binding->GetCurrentSet().mModel == nullptr ||
        binding->GetCurrentSet().mModel->GetLocalBounds() == nullptr)
    {
        return;
    }
    Array<String> names;
    for (const char* name : kListedBones)
    {
        names.Add(String(name));
    }
    binding->SetBoneList(std::move(names));
    // The number is a position in the list just set, not a bone index of the skeleton; reordering
    // the listed bones would move the target point.
    mTargetPoints.Add(0);
}

void TurretActor::UpdateWeaponAim()
{
    Actor::UpdateWeaponAim();
    AimVehicleWeaponNodes(*this);
}

void TurretActor::RegisterResourceSounds()
{
    GameSoundPlayerService* player = SoundPlayer();
    EntityResource* resource = GetResource();
    if (player == nullptr || resource == nullptr)
    {
        return;
    }
    // Empty entries in the resource's list are skipped. UnregisterSounds undoes all of this with
    // one call by owner.
    for (SoundResource* sound : resource->GetSounds())
    {
        if (sound != nullptr)
        {
            player->RegisterOwnerSound(this, sound, kSoundGroup, kSoundRangeScale);
        }
    }
}

void TurretActor::UnregisterSounds()
{
    if (GameSoundPlayerService* player = SoundPlayer())
    {
        player->RemoveOwner(this);
    }
}

void TurretActor::SaveState(CheckpointStream& stream)
{
    // The hit timer goes first so that a bad one is refused before the actor's part is applied.
    stream.WriteBytes(&mHitTimer, 4);
    Actor::SaveState(stream);
}

void TurretActor::LoadState(CheckpointStream& stream)
{
    // Read into a local in the order SaveState wrote, and stored in the member only after the
    // actor's record has loaded as well. Negative values pass, since the timer keeps counting
    // below zero: -5 is accepted, 0.31 is refused.
    float hitTimer = 0.0f;
    if (!stream.ReadBytes(&hitTimer, 4))
    {
        return;
    }
    // The timer only ever counts down from what a hit sets.
    if (!std::isfinite(hitTimer) || !(hitTimer <= kHitReactionSeconds))
    {
        (void)stream.FailRead("Corrupt save game, turret '%s' has a hit timer of %g", GetName().GetText(),
                              double(hitTimer));
        return;
    }
    Actor::LoadState(stream);
    if (!stream.HasReadFailed())
    {
        mHitTimer = hitTimer;
    }
}

TurretActorResource::~TurretActorResource() = default;

CoreObject* TurretActorResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    return CreateBoundInstance(&TurretActor::StaticClassDescriptor, database, addToDatabase);
}
