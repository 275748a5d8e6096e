/*
 * Scales a requested step, adds platform motion and gravity, and hands the result to the actor
 * mover, then gathers from the place reached what the next step needs. Some state therefore runs
 * one move behind: the surface factor and platform push found after a move are applied by the
 * next. Surface contacts feed both the speed and the footsteps. Their effects pass into the list
 * of finishing effects, which Update empties as they go inactive.
 */
#include "entity/movers/HumanoidActorMover.h"

#include "collision/spatial/OrientedBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CheckpointStream.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/CollisionInterface.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/MaterialInfoService.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(HumanoidActorMover, ActorMover) {}

namespace
{

constexpr float kTinyLength = 1.6543612e-24f; // 2^-79
// The highest footstep contact is looked for from below this height.
constexpr float kLowestFootstepPoint = -100000.0f;
// Footsteps are taken only on ground that faces up this much.
constexpr float kFootstepGroundNormalZ = 0.5f;
// The surface box reaches this fraction of the height above and below the body's middle.
constexpr float kSurfaceBoxHalfHeight = 0.501f;
constexpr uint64_t kAllCollisionBits = ~uint64_t(0);

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

Quaternion YawOnly(float yaw)
{
    return Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f));
}

Matrix4x4 PlacedAt(const Vector3& point)
{
    Matrix4x4 placement = Matrix4x4::Identity;
    placement.SetRow(3, Vector4(point, 1.0f));
    return placement;
}

void MoveEffectTo(ParticleSystemInstance& effect, const Vector3& point)
{
    Matrix4x4 placement = effect.GetLocalTransform();
    placement.SetRow(3, Vector4(point, 1.0f));
    effect.SetLocalTransform(placement);
    effect.SetChanged();
}

// A new particle instance of the resource in the level's database, active, emitting and at the point; null without
// one.
Counted<ParticleSystemInstance> SpawnEffect(ParticleSystemResource* resource, const Vector3& point)
{
    return Counted<ParticleSystemInstance>(
        ParticleSystemInstance::Spawn(resource, PlacedAt(point), true, true, true, true));
}

void LeaveDatabase(CoreObject* object)
{
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        database->RemoveObject(object);
    }
}

} // namespace

HumanoidActorMover::~HumanoidActorMover()
{
    const ObjectDatabase* database = gGlobalContext.mDatabase;
    DropContactsAndEffects(database != nullptr && !database->IsClearing());
}

void HumanoidActorMover::DropContactsAndEffects(bool leaveDatabase)
{
    if (leaveDatabase)
    {
        // RemoveContact hands each contact's effect over to mEffects, so this runs before the loop
        // below, which then takes both kinds of effect out of the database.
        for (int i = mSurfaceContacts.GetCount() - 1; i >= 0; --i)
        {
            RemoveContact(i);
        }
        for (Counted<ParticleSystemInstance>& effect : mEffects)
        {
            LeaveDatabase(effect.Get());
        }
    }
    mSurfaceContacts.Clear(true);
    mEffects.Clear(true);
}

void HumanoidActorMover::AttachTo(Entity* entity)
{
    ActorMover::AttachTo(entity);
    mHumanoid = entity != nullptr ? RttiCast<HumanoidActor>(entity) : nullptr;
    if (mHumanoid != nullptr)
    {
        // The first match wins: an actor flagged both remote and player gets mode 3 and so no
        // gravity. With none of the three flags the earlier mode stays, and gravity follows from
        // it.
        const uint32_t flags = mHumanoid->GetFlags();
        if ((flags & kEntityRemote) != 0)
        {
            mMoveMode = kFreeOnGround;
        }
        else if ((flags & kEntityAI) != 0)
        {
            mMoveMode = kSnapToGround;
        }
        else if ((flags & kEntityPlayer) != 0)
        {
            mMoveMode = kSlide;
        }
        mGravity = mMoveMode == kSlide || mMoveMode == kSnapToGround ? 1 : 0;
        // The small downward speed lies above the threshold in Move, so a body attached in mid-air
        // starts to fall even when no motion is asked for.
        mVerticalSpeed = mGravity != 0 ? -0.1f : 0.0f;
    }
    mMaxSlope = kMaxSlope;
}

// A replacement entity goes through AttachTo, which is virtual, so a derived mover refreshes its
// own state too. An object that is no entity casts to null and detaches the mover.
void HumanoidActorMover::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    ActorMover::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr || (oldObject != mEntity && oldObject != mHumanoid))
    {
        return;
    }
    Entity* replacement = newObject != nullptr ? RttiCast<Entity>(newObject) : nullptr;
    AttachTo(replacement);
    if (mEntity == oldObject)
    {
        // Not an actor: the actor mover would keep the old one.
        mEntity = nullptr;
        mHumanoid = nullptr;
    }
}

void HumanoidActorMover::Update(float dt)
{
    ActorMover::Update(dt);
    for (int i = mEffects.GetCount() - 1; i >= 0; --i)
    {
        ParticleSystemInstance* effect = mEffects[i].Get();
        // An instance switches itself off once nothing emits and no particle lives.
        if (effect == nullptr || !effect->IsActive())
        {
            // The array still holds its reference here, so the instance outlives its removal from
            // the database. After RemoveAt the raw pointer may no longer be used.
            LeaveDatabase(effect);
            mEffects.RemoveAt(i);
        }
    }
}

void HumanoidActorMover::UpdateWaypoint()
{
    AINearestWaypointService* waypoints = AINearestWaypointService::Get();
    if (mEntity == nullptr || mHumanoid == nullptr || waypoints == nullptr || !waypoints->HasWaypoints())
    {
        return;
    }
    mNavWaypoint = waypoints->FindNearestWaypoint(mEntity->GetPosition(), mNavWaypoint);
}

void HumanoidActorMover::SetHeadingLimits(float minimum, float maximum, float reference)
{
    mHeadingReference = reference;
    mHeadingMin = minimum;
    mHeadingMax = maximum;
}

// Measures the angle from the reference heading to the wanted one, signs it and turns back by the
// excess. Angles are in radians; with the reference along +y, leaning towards +x is positive. With
// a maximum of 1.0 and a heading 1.4 to that side, the correction is -0.4 about the arc's axis,
// which leaves 1.0.
Quaternion HumanoidActorMover::LimitHeading(const Quaternion& rotation) const
{
    const Vector3 up(0.0f, 0.0f, 1.0f);
    Vector3 reference;
    Quaternion::Rotate(reference, YawOnly(mHeadingReference), Vector3::UnitY);
    Vector3 forward;
    Quaternion::Rotate(forward, rotation, Vector3::UnitY);
    // The shortest arc from the reference heading to the wanted one.
    const Vector3 cross = Vector3::Cross(reference, forward);
    // For unit vectors this is twice the cosine of half the angle, which makes the arc a unit
    // quaternion. Headings 60 degrees apart give a root of 1.7321 and a w of 0.8660.
    const float root = std::sqrt(2.0f * (1.0f + Vector3::Dot(reference, forward)));
    const float inverse = root != 0.0f ? 1.0f / root : 1.0f;
    const Quaternion arc(cross.x * inverse, cross.y * inverse, cross.z * inverse, root * 0.5f);
    Vector3 axis;
    float angle = 0.0f;
    arc.ToAxisAngle(axis, angle);
    const float deviation = Vector3::Dot(Vector3::Cross(reference, up), forward) >= 0.0f ? angle : -angle;
    Quaternion back;
    if (deviation >= 0.0f && deviation > mHeadingMax)
    {
        back.FromAxisAngle(axis, mHeadingMax - angle);
    }
    else if (deviation < 0.0f && deviation < mHeadingMin)
    {
        // The axis is reversed on this side: a minimum of -1.0 and an angle of 1.4 give 0.4 about
        // the reversed axis, again towards the reference.
        back.FromAxisAngle(-axis, mHeadingMin + angle);
    }
    else
    {
        return rotation;
    }
    return rotation * back;
}

bool HumanoidActorMover::Move(Vector3& target, const Quaternion& rotation, float dt)
{
    // A humanoid mover moves what it was attached to; anything but a humanoid it moves as the actor mover would.
    if (mHumanoid == nullptr)
    {
        return ActorMover::Move(target, rotation, dt);
    }
    // Kept unscaled, because UpdateFootsteps allows for the speed scale in its interval.
    const Vector3 requested = target - mPosition;
    // The surface factor is the one found after an earlier move. A humanoid scale of 0.8 and a
    // factor of 0.5 turn an asked step of 0.1 m into 0.04 m.
    mSpeedScale = mHumanoid->GetMoveSpeedScale() * mSurfaceFactor;
    target = mPosition + requested * mSpeedScale;
    // Added after the scaling, so slow ground does not make the body lag behind its platform.
    target += mPlatformPush;
    if (mGravity != 0 && !(target == mPosition && std::fabs(mVerticalSpeed) < kTinyLength))
    {
        // The speed changes before the distance is taken: from -0.1, a dt of 0.02 gives -0.6886,
        // and the target drops by about 0.0138 m.
        mVerticalSpeed -= kGravity * dt;
        target.z += mVerticalSpeed * dt;
    }
    Quaternion turned = rotation;
    if (mHeadingMin != mHeadingMax)
    {
        turned = LimitHeading(rotation);
    }
    const bool moved = ActorMover::Move(target, turned, dt);
    if (moved)
    {
        // The footsteps read the contacts, so these are refreshed first. If the body did not move,
        // the old contacts and factor stay.
        UpdateSurfaces();
        UpdateFootsteps(requested);
    }
    // The body stays upright whatever the motion turned.
    mEntity->SetPlacement(mEntity->GetPosition(), YawOnly(mEntity->GetYaw()));
    // Runs even when the body did not move; otherwise the push just applied would be added again
    // by the next move.
    UpdatePlatform();
    return moved;
}

// Only the first contact counts as the platform. The first move on an instance just records its
// position; after that the difference is the push, so going from x 2.0 to 2.1 gives 0.1. A change
// of instance leaves the push zero, which avoids a jump between platforms.
void HumanoidActorMover::UpdatePlatform()
{
    mPlatformPush = Vector3::Zero;
    CollisionInstance* instance = mContacts.IsEmpty() ? nullptr : RttiCast<CollisionInstance>(mContacts[0]);
    if (instance == nullptr)
    {
        mPlatform = nullptr;
        return;
    }
    const Vector3 position = instance->GetWorldTransform().GetTranslation();
    if (instance == mPlatform)
    {
        mPlatformPush = position - mPlatformPoint;
    }
    mPlatform = instance;
    mPlatformPoint = position;
}

// All contacts are marked unseen, the hits mark or add theirs, and those still unseen are removed.
// Without a collision world or material service nothing is marked, so every contact ends.
void HumanoidActorMover::UpdateSurfaces()
{
    MaterialInfoService* materials = MaterialInfoService::Get();
    CollisionWorld* world = CollisionWorld::GetCurrent();
    for (SurfaceContact& contact : mSurfaceContacts)
    {
        contact.mSeen = 0;
    }
    if (world != nullptr && materials != nullptr)
    {
        const float height = mEntity->GetHeight();
        const float radius = mEntity->GetRadius();
        OrientedBox box;
        // The actor's position is at its feet. For a height of 1.8 m the half extent is 0.9018 m,
        // so the box reaches 1.8 mm below them, enough to meet the ground stood on.
        box.mCentre = mEntity->GetPosition() + Vector3(0.0f, 0.0f, height * 0.5f);
        box.mHalfExtents = Vector3(radius, radius, kSurfaceBoxHalfHeight * height);
        HitResultObject hits[kMaxSurfaceHits];
        const int count = world->QueryOrientedBox(box, hits, kMaxSurfaceHits, CollisionFilter(kAllCollisionBits));
        for (int h = 0; h < count; ++h)
        {
            const HitResultObject& hit = hits[h];
            // A ceiling or an overhang touched by the box is no ground.
            if (hit.mNormal.z < 0.0f)
            {
                continue;
            }
            CoreObject* material = materials->FindByType(hit.mMaterial);
            if (material == nullptr)
            {
                continue;
            }
            int found = mSurfaceContacts.GetCount() - 1;
            // There is one contact per material: a further hit on the same material overwrites the
            // point and normal, so the last hit wins.
            while (found >= 0 && mSurfaceContacts[found].mMaterial.Get() != material)
            {
                --found;
            }
            if (found >= 0)
            {
                SurfaceContact& contact = mSurfaceContacts[found];
                contact.mSeen = 1;
                contact.mPoint = hit.mPoint;
                contact.mNormal = hit.mNormal;
            }
            else
            {
                AddContact(material, hit.mPoint, hit.mNormal);
            }
        }
    }
    for (int i = mSurfaceContacts.GetCount() - 1; i >= 0; --i)
    {
        if (mSurfaceContacts[i].mSeen == 0)
        {
            RemoveContact(i);
        }
    }
    // The mean of 1 and the modifiers of the materials touched; a running action keeps its own speed.
    mSurfaceFactor = 1.0f;
    // The sum starts from 1 at each move, so modifiers do not pile up over time. Two materials
    // with 0.5 and 0.8 give (1 + 0.5 + 0.8) / 3, about 0.767.
    if (mHumanoid->GetAction() == nullptr && !mSurfaceContacts.IsEmpty() && materials != nullptr)
    {
        const int32_t stance = mHumanoid->GetStance();
        for (SurfaceContact& contact : mSurfaceContacts)
        {
            const bool known = stance == HumanoidActor::kStanceStand || stance == HumanoidActor::kStanceCrouch ||
                               stance == HumanoidActor::kStanceProne;
            mSurfaceFactor += known ? materials->GetSpeedModifier(contact.mMaterial.Get(), stance) : 1.0f;
            if (contact.mContactEffect != nullptr)
            {
                MoveEffectTo(*contact.mContactEffect, contact.mPoint);
            }
        }
        mSurfaceFactor /= float(mSurfaceContacts.GetCount() + 1);
    }
}

void HumanoidActorMover::AddContact(CoreObject* material, const Vector3& point, const Vector3& normal)
{
    SurfaceContact contact;
    contact.mMaterial.Reset(material);
    contact.mPoint = point;
    contact.mNormal = normal;
    // Marked at once, so the sweep at the end of the same UpdateSurfaces keeps the new contact.
    contact.mSeen = 1;
    if (MaterialInfoService* materials = MaterialInfoService::Get())
    {
        contact.mContactEffect = SpawnEffect(materials->GetContactParticles(material, mHumanoid->GetFlags()), point);
    }
    mSurfaceContacts.Add(contact);
}

void HumanoidActorMover::RemoveContact(int index)
{
    SurfaceContact& contact = mSurfaceContacts[index];
    if (contact.mContactEffect != nullptr)
    {
        // It fades out with the particles it has; Update lets it go once they are gone.
        contact.mContactEffect->StopEmitting(0.0f);
        // Added before the contact goes: RemoveAt ends the contact's own hold on the effect and
        // invalidates the reference taken above.
        mEffects.Add(contact.mContactEffect);
    }
    mSurfaceContacts.RemoveAt(index);
}

void HumanoidActorMover::UpdateFootsteps(const Vector3& requested)
{
    if (IsZero(requested))
    {
        mIdleValue = 0.0f;
        return;
    }
    // Height does not count. The distance survives a pause, since the return above leaves it
    // alone.
    mStepDistance += std::sqrt(requested.x * requested.x + requested.y * requested.y);
    const int32_t stance = mHumanoid->GetStance();
    // A speed scale of 0 walks no distance between footsteps that could ever be passed.
    float interval = mSpeedScale > 0.0f ? 1.0f / mSpeedScale : INFINITY;
    if (stance == HumanoidActor::kStanceStand)
    {
        const bool sprinting = (mHumanoid->GetAnimationState() & HumanoidActor::kStateSprinting) != 0;
        // The distance counted is unscaled, so the interval is stretched to match: standing at a
        // scale of 0.5 it is 3.7 m of asked motion, which is 1.85 m at the scaled speed.
        interval *= sprinting ? kSprintingStepFactor : kStandingStepFactor;
    }
    if (!(mStepDistance > interval))
    {
        return;
    }
    mStepDistance = 0.0f;
    MaterialInfoService* materials = MaterialInfoService::Get();
    if (materials == nullptr)
    {
        return;
    }
    const uint32_t flags = mHumanoid->GetFlags();
    float highest = kLowestFootstepPoint;
    Vector3 point;
    SoundResource* sound = nullptr;
    ParticleSystemResource* dust = nullptr;
    for (const SurfaceContact& contact : mSurfaceContacts)
    {
        // A normal z above 0.5 means ground tilted by less than 60 degrees. The highest such
        // contact gives the point for the dust.
        if (!(contact.mNormal.z > kFootstepGroundNormalZ) || !(contact.mPoint.z > highest))
        {
            continue;
        }
        highest = contact.mPoint.z;
        point = contact.mPoint;
        // A material without its own keeps what a lower one gave.
        if (SoundResource* own = materials->GetMovementSound(contact.mMaterial.Get(), flags))
        {
            sound = own;
        }
        if (ParticleSystemResource* own = materials->GetMovementParticles(contact.mMaterial.Get(), flags))
        {
            dust = own;
        }
    }
    if (sound != nullptr && stance != HumanoidActor::kStanceProne)
    {
        mHumanoid->PlaySound(sound, kFootstepSoundKind);
    }
    if (Counted<ParticleSystemInstance> effect = SpawnEffect(dust, point))
    {
        effect->StopEmitting(kDustEmitTime);
        mEffects.Add(effect);
    }
}

// Adds 16 bytes to the actor mover's 68, 84 in all. LoadState reads the values in this same order,
// so the two must change together.
void HumanoidActorMover::SaveState(CheckpointStream& stream)
{
    ActorMover::SaveState(stream);
    stream.WriteBytes(&mSpeedScale, 4);
    stream.WriteBytes(&mSurfaceFactor, 4);
    stream.WriteBytes(&mIdleValue, 4);
    stream.WriteBytes(&mStepDistance, 4);
}

void HumanoidActorMover::LoadState(CheckpointStream& stream)
{
    // The actor mover's part is applied as it is read; a spoilt rest puts it back, so the record is taken whole or not
    // at all.
    CheckpointStream before;
    ActorMover::SaveState(before);
    ActorMover::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    // Read into locals, so the members stay untouched until all four values have passed both
    // checks.
    float speedScale = 0.0f;
    float surfaceFactor = 0.0f;
    float idleValue = 0.0f;
    float stepDistance = 0.0f;
    if (!stream.ReadBytes(&speedScale, 4) || !stream.ReadBytes(&surfaceFactor, 4) || !stream.ReadBytes(&idleValue, 4) ||
        !stream.ReadBytes(&stepDistance, 4))
    {
        ActorMover::LoadState(before);
        return;
    }
    // A speed or step that is not a number would spread into the body's every move and footstep.
    if (!std::isfinite(speedScale) || !std::isfinite(surfaceFactor) || !std::isfinite(idleValue) ||
        !std::isfinite(stepDistance))
    {
        (void)stream.FailRead("Corrupt save game, the humanoid mover \"%s\" holds a value that is not a number",
                              GetName().GetText());
        ActorMover::LoadState(before);
        return;
    }
    mSpeedScale = speedScale;
    mSurfaceFactor = surfaceFactor;
    mIdleValue = idleValue;
    mStepDistance = stepDistance;
    // What the body touched is found again by the next moves; the contacts' effects fade out where they were.
    for (int i = mSurfaceContacts.GetCount() - 1; i >= 0; --i)
    {
        RemoveContact(i);
    }
    // Keeps the first move after loading from adding a push measured before it; UpdatePlatform
    // then starts by recording the position afresh.
    mPlatform = nullptr;
    mPlatformPoint = Vector3::Zero;
    mPlatformPush = Vector3::Zero;
}
