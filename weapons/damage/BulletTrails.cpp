/*
 * Keeps the level's flying bullets in one global list, moves them each frame, hands out what their
 * impacts cause and draws the tracers. AddBullet files an untraced record; UpdateAll traces it,
 * lets Bullet::Advance time the flight and calls Arrive when the head gets to the leg's end, which
 * either ends the bullet or resets it for another leg. The static operations share gList, which is
 * null outside a level, and return early then. The drawable holds a plain pointer to the same
 * list, so Destroy cuts that link before the list is deleted.
 */
#include "weapons/damage/BulletTrails.h"

#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "collision/physics/PhysicsInstance.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/WorldNode.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIObjectRef.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/PlayableCharacter.h"
#include "entity/view/PlayableCharacterNames.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/core/LightingRecord.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/VertexArray.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453294f;
// The hearing stimulus an impact posts: its two integers, its flags and its lifetime, radius and ranges.
constexpr int32_t kImpactStimulusFirst = 4;
constexpr int32_t kImpactStimulusSecond = 4;
constexpr float kImpactStimulusLifetime = 0.0f;
constexpr float kImpactStimulusRadius = 0.5f;
constexpr float kImpactStimulusInner = 6.0f;
constexpr float kImpactStimulusOuter = 15.0f;
// How close a bullet's flight must come to an AI individual to count as a near miss.
constexpr float kNearMissRadius = 5.0f;
// The class whose hits count as actor hits by its exact class; it has no descriptor in this program yet.
constexpr const char* kTurretActorClass = "TurretActor";
// The fire modes' class and attribute that name the tracer material, asked by name: a level without fire modes (or a
// program without their class) has no tracers.
constexpr const char* kFireModeClass = "WeaponFunctionResource";
constexpr const char* kTracerMaterialAttribute = "Tracers.Material";

BulletTrailList* gList = nullptr;

// While the owner of the local player's view plays Kovra with her heat vision on, tracers are seen through it: her
// draw material; null otherwise.
Material* LocalHeatVisionMaterial()
{
    // The service, a player, a first-person view and the character can each be absent, and each
    // case gives null, which Draw takes as leave to use the tracers' own material. Only player
    // entry 0 is looked at.
    GameSystemService* game = GameSystemService::Get();
    if (game == nullptr || game->GetPlayerCount() == 0)
    {
        return nullptr;
    }
    CoreObject* viewObject = game->GetPlayerEntry(0).mView;
    auto* view = viewObject != nullptr ? RttiCast<FirstPerson>(viewObject) : nullptr;
    if (view == nullptr || view->GetOwnerCharacterId() != kCharacterKovra)
    {
        return nullptr;
    }
    PlayableCharacter* kovra = view->GetPlayableCharacter();
    return kovra != nullptr && kovra->IsHeatVisionOn() ? kovra->GetHeatVisionMaterial() : nullptr;
}

void ApplyBulletImpactEffects(const ImpactInfo& impact, uint16_t materialType, bool& passes, float& deflection)
{
    ImpactEffects::Instance().ApplyBulletImpact(impact, materialType, passes, deflection);
}

// Never null: SetImpactFunction turns null into the default, so Arrive calls through it without a
// test.
BulletTrails::ImpactFunction gImpactFunction = &ApplyBulletImpactEffects;

// The forwarding object that the start-up table installs.
class BulletTrailsForwarder : public BulletTrailsService
{
public:
    void ReplaceReference(CoreObject* oldObject, CoreObject* newObject) override
    {
        BulletTrails::ReplaceReference(oldObject, newObject);
    }
    void CollectPassingBullets(Entity* owner, const Vector3& eye, Array<Vector3>& points, Array<Vector3>& velocities,
                               float dt, float radius, float sphereSquared) override
    {
        // The arguments are matched by position: radius becomes lineLimitSq and sphereSquared
        // becomes sphereRadiusSq, and both are compared with squared distances.
        BulletTrails::CollectPassingBullets(owner, eye, points, velocities, dt, radius, sphereSquared);
    }
};

// The first tracer material named by a fire mode of the database; null when none names one.
Material* FindTracerMaterial(ObjectDatabase& database)
{
    ClassDescriptor* fireModes = ClassRegistry::FindClass(String(kFireModeClass));
    if (fireModes == nullptr)
    {
        return nullptr;
    }
    Array<CoreObject*> found;
    database.FindAllObjectsOfClass(fireModes, found);
    for (CoreObject* object : found)
    {
        // The attribute is looked up through each object's own descriptor, not once for the class.
        // An object whose attribute is missing, of another type or null is passed over, so the
        // first usable material in the order of the search wins.
        AttributeRecord* record = object->GetClassDescriptor()->FindAttribute(kTracerMaterialAttribute);
        // The value is read as the pointer it is: only a reference to exactly the material class has that form.
        if (record == nullptr || record->GetReferencedClass() != &Material::StaticClassDescriptor ||
            record->GetValueSize() != int32_t(sizeof(Material*)))
        {
            continue;
        }
        Material* material = nullptr;
        record->GetValue(object, &material);
        if (material != nullptr)
        {
            return material;
        }
    }
    return nullptr;
}

// d turned by up to half the angle (degrees) away from itself, about an axis across it drawn from the generator.
Vector3 Deflect(const Vector3& d, float angle)
{
    // An axis across d from the world axis d leans on least.
    const Vector3 helper = std::fabs(d.y) > std::fabs(d.z) ? Vector3::UnitZ : Vector3::UnitY;
    Vector3 across = Vector3::Cross(d, helper);
    across.Normalise();
    const float spin = RandomFloat() * kTwoPi;
    // For a unit d, across and Cross(d, across) are two unit vectors at right angles in the plane
    // across d, so this mix is again a unit axis in that plane, at the angle spin.
    across = across * std::cos(spin) + Vector3::Cross(d, across) * std::sin(spin);
    // An angle of 10 degrees gives a turn between -5 and 5 degrees: the random term runs from -1
    // to 1 and kDeflectionFactor halves the angle.
    const float turn = (2.0f * RandomFloat() - 1.0f) * angle * BulletTrails::kDeflectionFactor * kDegreesToRadians;
    // Rotation about an axis at right angles to d needs only the cosine and sine terms, as the
    // part of d along the axis is zero. Normalising afterwards removes the rounding error, since
    // the result becomes the next leg's direction and must have unit length.
    Vector3 turned = d * std::cos(turn) + Vector3::Cross(across, d) * std::sin(turn);
    turned.Normalise();
    return turned;
}

bool IsHeavyAmmunition(int32_t ammoType)
{
    // "BulletHeavy", "Grenade", "Missile", "Mortar" and "Object".
    return ammoType == 2 || ammoType == 3 || ammoType == 4 || ammoType == 5 || ammoType == 7;
}

// Everything the head's arrival does; true when the bullet goes on through the surface in a new leg.
bool Arrive(Bullet& bullet)
{
    ShotTrace& trace = bullet.trace;
    const bool entityHit = trace.IsEntityHit();
    if (!entityHit && !trace.IsWorldHit())
    {
        // A flight that ended in the air has no effects, and the bullet's state is left as it is,
        // so UpdateAll finds its flight time used up and removes it.
        return false;
    }
    if (entityHit)
    {
        HitInfo hit;
        hit.mAmmoType = 1;
        hit.mWeaponType = bullet.weaponType;
        hit.mZone = trace.mHitZone;
        hit.mKind = HitInfo::kKindImpact;
        hit.mAmount = bullet.damage;
        hit.mForced = false;
        hit.mArmourAmount = bullet.armourDamage;
        hit.mDirection = trace.mDirection;
        hit.mAttacker = bullet.shooter;
        hit.mVictim.Reset(RttiCast<Entity>(trace.mHitNode));
        hit.mWorldContact.mPoint = trace.mHitPoint;
        hit.mWorldContact.mNormal = trace.mHitNormal;
        hit.mLocalContact.mPoint = trace.mLocalHitPoint;
        hit.mLocalContact.mNormal = trace.mLocalHitNormal;
        // The hit is only queued here. The rest of Arrive still works from the trace, so the
        // impact effects and the AI stimulus below do not wait for the queue.
        HitQueue::Instance().QueueHit(hit);
    }
    const int32_t material = BulletTrails::ImpactMaterialOf(trace);

    if (AIManagerService* ai = AIManagerService::Get())
    {
        // A bullet can outlive its shooter's reference, because ReplaceReference may set it to
        // null; the sound is then posted with a default source.
        const AIObjectRef source = bullet.shooter != nullptr ? bullet.shooter->GetAIObjectRef() : AIObjectRef();
        (void)ai->PostStimulusKind2(trace.mHitPoint, source, kImpactStimulusFirst, kImpactStimulusSecond,
                                    AIStimulus::kFlagGunfire, kImpactStimulusLifetime, kImpactStimulusRadius,
                                    kImpactStimulusInner, kImpactStimulusOuter);
    }

    ImpactInfo impact;
    impact.mAmmoType = bullet.ammoType;
    impact.mHitObject = trace.mHitNode;
    impact.mImpactPoint = trace.mHitPoint;
    impact.mImpactNormal = trace.mHitNormal;
    impact.mDecalPoint = trace.mLocalHitPoint;
    impact.mDecalNormal = trace.mLocalHitNormal;
    impact.mMakeDecal = true;
    impact.mPlaySound = true;
    impact.mAttachObject = trace.mCollisionObject != nullptr ? RttiCast<WorldNode>(trace.mCollisionObject) : nullptr;
    // The bone fields are filled only when the struck collision object is a world node. Otherwise
    // the record carries just the point and normal in world space and the local pair set above.
    if (impact.mAttachObject != nullptr)
    {
        impact.mBone = int16_t(trace.mBoneIndex);
        impact.mAttachedDecalPoint = trace.mBoneHitPoint;
        impact.mAttachedDecalNormal = trace.mBoneHitNormal;
    }
    bool passes = false;
    float deflection = 0.0f;
    gImpactFunction(impact, uint16_t(material), passes, deflection);
    // The surface and the bullet must both allow it. With passCounter 1 the bullet goes through
    // one surface, the counter drops to 0, and the next surface stops it whatever the impact
    // function answers. Both answers start as "stops, no deflection" in case the function leaves
    // them alone.
    passes = passes && bullet.passCounter > 0;

    // Entities are left out of the push, having been given a queued hit instead.
    if (!entityHit)
    {
        if (auto* body = RttiCast<PhysicsInstance>(trace.mHitNode))
        {
            // The push grows with speed up to the limit: at speed 50 it is (0.5 + 1) * 4 = 6, at
            // 100 or more it is 8, and heavy ammunition at that limit gives 8 * 2.5 = 20.
            const float speed = std::clamp(bullet.speed, 0.0f, BulletTrails::kImpulseSpeedLimit);
            const float heavy = IsHeavyAmmunition(bullet.ammoType) ? BulletTrails::kHeavyImpulseFactor : 1.0f;
            body->ApplyImpulseAtPoint(
                trace.mHitPoint, trace.mDirection * ((speed * 0.01f + 1.0f) * (BulletTrails::kImpulseFactor * heavy)));
        }
    }

    if (!passes)
    {
        return false;
    }
    const Vector3 d = deflection != 0.0f ? Deflect(trace.mDirection, deflection) : trace.mDirection;
    // The new leg starts slightly beyond the hit point, so that its trace does not begin on the
    // surface just struck.
    const Vector3 start = trace.mHitPoint + d * BulletTrails::kPassThroughOffset;
    (void)trace.Set(start, d, std::max(bullet.rangeLeft, 0.0f));
    // From here the record goes back to the state AddBullet leaves: no time flown, durationOrSpeed
    // holding a speed again and the leg not started. UpdateAll's keep test relies on this, and the
    // next Advance then works out a flight time for the new leg. A stale flight time left in
    // durationOrSpeed would be taken for a speed.
    bullet.elapsed = 0.0f;
    bullet.durationOrSpeed = bullet.speed;
    bullet.legStarted = false;
    bullet.pathStart = start;
    bullet.pathVector = d;
    bullet.tail = 0.0f;
    bullet.passCounter -= 1;
    return true;
}

// The head's positions at the start and the end of this frame's step; false for a leg not yet started.
bool StepSegment(const Bullet& bullet, float dt, Vector3& from, Vector3& to)
{
    // Before the first advance durationOrSpeed is still a speed and pathVector only a direction,
    // so no position can be worked out from them.
    if (!bullet.legStarted || !(bullet.durationOrSpeed > 0.0f))
    {
        return false;
    }
    const float time = bullet.durationOrSpeed;
    from = bullet.PositionAt(bullet.elapsed / time);
    // Looks ahead from the current time without changing the bullet, and stops at the leg's end:
    // with 0.45 of 0.5 seconds flown and dt 0.1, the step runs from parameter 0.9 to 1.
    to = bullet.PositionAt(std::min(bullet.elapsed + dt, time) / time);
    return true;
}

} // namespace

DROVMARK_DEFINE_CLASS(BulletTrails, CoreObject)
{
    DROVMARK_BASE(DrawableObject);
    // CreateForLevel sends MsgInit once the material is set, and this entry takes it to OnInit.
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

bool Bullet::Advance(float dt)
{
    if (!legStarted)
    {
        legStarted = true;
        // The path runs from pathStart to the traced end, so a tracer leaves the muzzle yet
        // arrives where the shot's own trace ended. With a muzzle at (0.2, 0, 0.5) and a hit at
        // (0, 0, 50) it is (-0.2, 0, 49.5).
        pathVector = trace.mHitPoint - pathStart;
        if (!(trace.mLength > 0.0f))
        {
            // No flight time: the keep test that follows the arrival fails too.
            durationOrSpeed = 0.0f;
            return false;
        }
        // The same field turns from speed into flight time here, once per leg: a traced length of
        // 50 at speed 100 gives 0.5 seconds, and a step of 0.1 then puts the head at parameter
        // 0.2. The length comes off rangeLeft at once, so a following leg gets only what remains.
        durationOrSpeed = trace.mLength / durationOrSpeed;
        rangeLeft -= trace.mLength;
    }
    elapsed = std::min(elapsed + dt, durationOrSpeed);
    return elapsed >= 0.0f && elapsed < durationOrSpeed;
}

BulletTrails::BulletTrails() : mRenderState(DrawableRenderState::GetDefault()) {}

BulletTrails::~BulletTrails() = default;

BulletTrailList* BulletTrails::GetList()
{
    return gList;
}

BulletTrailsService& BulletTrails::Service()
{
    // One object without state serves every caller; it is made at the first call and lasts for the
    // program's life.
    static BulletTrailsForwarder forwarder;
    return forwarder;
}

void BulletTrails::SetImpactFunction(ImpactFunction function)
{
    gImpactFunction = function != nullptr ? function : &ApplyBulletImpactEffects;
}

int32_t BulletTrails::ImpactMaterialOf(const ShotTrace& trace)
{
    int32_t material = trace.mSurfaceId;
    if (trace.IsEntityHit())
    {
        auto* entity = RttiCast<Entity>(trace.mHitNode);
        // The player flag is tested before the class, so a player entity gets the player material
        // whatever its class. Entities that match neither test keep the surface the trace found.
        if (entity != nullptr && (entity->GetFlags() & kEntityPlayer) != 0)
        {
            material = kPlayerImpactMaterial;
        }
        else if (entity != nullptr &&
                 (entity->GetClassDescriptor() == &ThirdPersonHumanoidActor::StaticClassDescriptor ||
                  entity->GetClassDescriptor()->GetName() == String(kTurretActorClass)))
        {
            material = kActorImpactMaterial;
        }
    }
    // The marker for no surface must not leave this method, because Arrive narrows the result to
    // 16 bits for the impact function.
    return material == ShotTrace::kNoSurface ? 0 : material;
}

void BulletTrails::SetTracerMaterial(Material* material)
{
    mTracerMaterial.Reset(material);
    mEnabled = material != nullptr;
}

void BulletTrails::CreateForLevel()
{
    // Any earlier list goes first, so a second call without a reset leaves one list and one
    // drawable.
    Destroy();
    gList = new BulletTrailList();
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        // The list stays in place without a database or a drawable: bullets still fly and hit, and
        // only the tracers go undrawn.
        return;
    }
    Material* material = FindTracerMaterial(*database);
    AddToDatabaseCallback addToLevel(database);
    auto* drawable = RttiCast<BulletTrails>(ClassRegistry::CreateObject(&StaticClassDescriptor, addToLevel));
    if (drawable == nullptr)
    {
        return;
    }
    gList->mDrawable.Reset(drawable);
    drawable->mList = gList;
    // The material must be set before MsgInit is sent, because OnInit makes the vertex array only
    // when the drawable is already enabled.
    drawable->SetTracerMaterial(material);
    MsgInit init;
    (void)drawable->SendMessage(init);
}

void BulletTrails::Destroy()
{
    if (gList == nullptr)
    {
        return;
    }
    BulletTrailList* list = gList;
    // Cleared before anything is taken down, so that a call back into the static operations during
    // the removal finds no list.
    gList = nullptr;
    if (BulletTrails* drawable = list->mDrawable.Get())
    {
        // Anyone still holding the drawable may go on calling it: disabled and without a list, its
        // Draw and UpdateBounds return at once.
        drawable->mEnabled = false;
        drawable->mList = nullptr;
        ObjectDatabase* database = drawable->mDatabase;
        if (database != nullptr && !database->IsClearing())
        {
            database->RemoveObject(drawable);
        }
    }
    // Deleted last, because the list's reference to the drawable is still in use during the
    // removal above.
    delete list;
}

void BulletTrails::AddBullet(const BulletLaunch& launch)
{
    if (gList == nullptr)
    {
        return;
    }
    Bullet bullet;
    bullet.damage = launch.mDamage;
    bullet.armourDamage = launch.mArmourDamage;
    bullet.ammoType = launch.mAmmoType;
    bullet.weaponType = launch.mWeaponType;
    bullet.shooter = launch.mShooter;
    bullet.entityMask = launch.mEntityMask;
    bullet.worldTest = launch.mWorldTest;
    bullet.passCounter = launch.mPassCounter;
    bullet.speed = launch.mSpeed;
    bullet.durationOrSpeed = launch.mSpeed;
    bullet.rangeLeft = launch.mRange;
    bullet.tracerColour = launch.mTracerColour;
    bullet.isTracer = launch.mIsTracer;
    bullet.tracerScale = launch.mTracerScale;
    bullet.tail = 0.0f;
    bullet.elapsed = 0.0f;
    bullet.legStarted = false;
    // Only a tracer shot names its muzzle point; the flight of any other starts where its trace does, not at the
    // world's origin.
    bullet.pathStart = launch.mIsTracer ? launch.mTracerStart : launch.mOrigin;
    // A placeholder until the leg's first advance, which replaces it with the whole vector to the
    // traced end.
    bullet.pathVector = launch.mDirection;
    (void)bullet.trace.Set(launch.mOrigin, launch.mDirection, launch.mRange);
    gList->mBullets.Add(bullet);
}

void BulletTrails::UpdateAll(float dt)
{
    if (gList == nullptr)
    {
        return;
    }
    Array<Bullet>& bullets = gList->mBullets;
    // All new legs are traced before any bullet moves, so no arrival in this call can change what
    // another bullet's trace finds. A leg that Arrive starts in the loop below is traced at the
    // next call.
    for (Bullet& bullet : bullets)
    {
        if (!bullet.trace.IsTraced())
        {
            bullet.trace.Trace(bullet.shooter.Get(), bullet.entityMask, bullet.worldTest);
        }
    }
    int i = 0;
    while (i < bullets.GetCount())
    {
        Bullet& bullet = bullets[i];
        if (bullet.Advance(dt))
        {
            ++i;
            continue;
        }
        // A leg of no length ends the bullet without a hit.
        if (bullet.durationOrSpeed > 0.0f)
        {
            (void)Arrive(bullet);
        }
        // A bullet that went on has started a new leg: no time flown and a positive flight time.
        if (bullet.elapsed >= 0.0f && bullet.elapsed < bullet.durationOrSpeed)
        {
            ++i;
            continue;
        }
        const int last = bullets.GetCount() - 1;
        if (i != last)
        {
            // The last bullet fills the gap and i stays put, so the bullet moved in still gets its
            // one advance this frame. The list therefore does not keep firing order.
            bullets[i] = std::move(bullets[last]);
        }
        bullets.RemoveAt(last);
    }
    if (!bullets.IsEmpty())
    {
        if (BulletTrails* drawable = gList->mDrawable.Get())
        {
            drawable->UpdateBounds();
        }
    }
}

void BulletTrails::CollectPassingBullets(Entity* listener, const Vector3& point, Array<Vector3>& positions,
                                         Array<Vector3>& velocities, float dt, float lineLimitSq, float sphereRadiusSq)
{
    // Emptied before the level test, so the caller never sees results from an earlier call. The
    // two arrays are filled in pairs: the same index means the same bullet.
    positions.Clear(true);
    velocities.Clear(true);
    if (gList == nullptr)
    {
        return;
    }
    for (const Bullet& bullet : gList->mBullets)
    {
        if (bullet.shooter.Get() == listener || (bullet.entityMask & kEntityPlayer) == 0)
        {
            continue;
        }
        const ShotTrace& trace = bullet.trace;
        // A bullet whose path ends at the listener hits him rather than passing.
        if (!(trace.DistanceSqToPoint(point) <= lineLimitSq) ||
            !((trace.mHitPoint - point).LengthSquared() > lineLimitSq))
        {
            continue;
        }
        Vector3 from;
        Vector3 to;
        if (!StepSegment(bullet, dt, from, to))
        {
            continue;
        }
        // Only the step that enters the sphere counts. With a squared radius of 4, a step from 3
        // units away to 1 unit away is reported (9 > 4, 1 <= 4); the next step starts inside and
        // is not, so the bullet is not reported again while it stays there.
        if ((from - point).LengthSquared() > sphereRadiusSq && (to - point).LengthSquared() <= sphereRadiusSq)
        {
            positions.Add(from);
            // The speed field is used because durationOrSpeed holds the flight time by now.
            velocities.Add(trace.mDirection * bullet.speed);
        }
    }
}

void BulletTrails::PostFlightStimuli(float dt)
{
    AIManagerService* ai = AIManagerService::Get();
    if (gList == nullptr || ai == nullptr)
    {
        return;
    }
    for (const Bullet& bullet : gList->mBullets)
    {
        Vector3 from;
        Vector3 to;
        if (bullet.shooter != nullptr && StepSegment(bullet, dt, from, to))
        {
            ai->CountNearMisses(bullet.shooter->GetAIObjectRef(), from, to, kNearMissRadius);
        }
    }
}

void BulletTrails::ReplaceReference(CoreObject* oldObject, CoreObject* newObject)
{
    if (gList == nullptr || oldObject == nullptr)
    {
        return;
    }
    auto* oldEntity = RttiCast<Entity>(oldObject);
    auto* newEntity = newObject != nullptr ? RttiCast<Entity>(newObject) : nullptr;
    for (Bullet& bullet : gList->mBullets)
    {
        if (oldEntity != nullptr && bullet.shooter.Get() == oldEntity)
        {
            // A replacement that is not an entity, or none, leaves the bullet without a shooter.
            // It flies on, but PostFlightStimuli then skips it.
            bullet.shooter.Reset(newEntity);
        }
        if (bullet.trace.mHitNode != nullptr && bullet.trace.mHitNode == RttiCast<WorldNode>(oldObject))
        {
            bullet.trace.mHitNode = newObject != nullptr ? RttiCast<WorldNode>(newObject) : nullptr;
            // The collision object was found on the old node, so it cannot be kept for the new
            // one. Without it Arrive makes no attached decal.
            bullet.trace.mCollisionObject = nullptr;
            bullet.trace.mHitZone = ShotTrace::kNoZone;
        }
    }
}

void BulletTrails::OnInit(MsgInit&)
{
    (void)SetSortOrder(kSortOrder);
    (void)SetSortMode(DrawableRenderState::kSortBackToFront);
    if (mEnabled && mPrimitive == nullptr)
    {
        mPrimitive = std::make_unique<MaterialPrimitiveInfo>();
        mPrimitive->SetMaterial(mTracerMaterial.Get());
        mPrimitive->mPrimitiveType = kPrimitiveStrip;
        mPrimitive->mVertexArray = VertexArray::Create(kInitialVertices, kVertexFormat, kVertexUsage);
        mPrimitive->mVertexArrayBorrowed = 0;
        mPrimitive->SetRange(0, 0);
    }
    // A repeated MsgInit keeps the vertex array and only takes over the current material.
    if (mPrimitive != nullptr)
    {
        mPrimitive->SetMaterial(mTracerMaterial.Get());
    }
    mBounds = Box(Vector3(), Vector3());
    (void)SetStateBit10(true);
}

void BulletTrails::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreObject::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr)
    {
        return;
    }
    if (mTracerMaterial.Get() == oldObject)
    {
        mTracerMaterial.Reset(newObject != nullptr ? RttiCast<Material>(newObject) : nullptr);
    }
    // The primitive holds the material as well, so both places must be changed or Draw would go on
    // using the old one.
    if (mPrimitive != nullptr)
    {
        mPrimitive->ReplaceReferences(oldObject, newObject);
    }
}

void BulletTrails::CollectReferences(Array<CoreObject*>& list)
{
    CoreObject::CollectReferences(list);
    if (mTracerMaterial != nullptr)
    {
        list.Add(mTracerMaterial.Get());
    }
    if (mPrimitive != nullptr)
    {
        mPrimitive->CollectReferences(list);
    }
}

void BulletTrails::OnAddedToDatabase(ObjectDatabase* database)
{
    CoreObject::OnAddedToDatabase(database);
    // Destroy uses this pointer to take the drawable out of the level; it is cleared again on
    // removal.
    mDatabase = database;
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Add(this);
    }
}

void BulletTrails::OnRemovedFromDatabase(ObjectDatabase* database)
{
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Remove(this);
    }
    mDatabase = nullptr;
    CoreObject::OnRemovedFromDatabase(database);
}

bool BulletTrails::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

void BulletTrails::Prefetch(StreamingRequest* request)
{
    if (request == nullptr || mTracerMaterial == nullptr)
    {
        return;
    }
    // The tracer material is needed whatever the distance.
    const uint32_t importance = request->mImportance;
    const uint16_t priority = request->mPriority;
    request->mImportance = 0xF000;
    request->mPriority = 0;
    request->Submit(mTracerMaterial.Get());
    // The request belongs to the caller, so the values overridden for this one material are put
    // back.
    request->mImportance = importance;
    request->mPriority = priority;
}

void BulletTrails::UpdateBounds()
{
    if (!mEnabled || mList == nullptr)
    {
        return;
    }
    mBounds = Box::Empty;
    for (const Bullet& bullet : mList->mBullets)
    {
        if (!bullet.isTracer)
        {
            continue;
        }
        const Vector3 rear = bullet.PositionAt(bullet.tail);
        // The box spans each tracer from its tail to its head, not its whole leg. Bullets without
        // a tracer add nothing.
        const Vector3 head = bullet.PositionAt(bullet.HeadParameter());
        mBounds.Extend(Box(rear, rear));
        mBounds.Extend(Box(head, head));
    }
    if (!mList->mBullets.IsEmpty() && gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Update(this);
    }
}

namespace
{

// The part of the segment inside the volume's planes (the near and far ones only when the volume uses them); false
// when nothing is left.
bool ClipSegmentToVolume(const ConvexVolume& volume, Vector3& p0, Vector3& p1)
{
    // The part kept is the parameter interval from enter to leave, at first the whole segment.
    // Each plane can only shorten it, and the segment is gone once the two cross.
    float enter = 0.0f;
    float leave = 1.0f;
    const Vector3 d = p1 - p0;
    const int count = std::min(volume.mPlanes.GetCount(), 32);
    for (int i = 0; i < count; ++i)
    {
        if ((i == 0 && !volume.mUseNearPlane) || (i == 1 && !volume.mUseFarPlane))
        {
            continue;
        }
        const Vector4& plane = volume.mPlanes[i];
        const float start = plane.x * p0.x + plane.y * p0.y + plane.z * p0.z + plane.w;
        const float along = plane.x * d.x + plane.y * d.y + plane.z * d.z;
        // A segment parallel to the plane never crosses it: it lies wholly on one side, and the
        // inside is where the plane's value is zero or more.
        if (along == 0.0f)
        {
            if (!(start >= 0.0f))
            {
                return false;
            }
            continue;
        }
        // For the plane x >= 0 and a segment from x = -2 to x = 6, start is -2 and along is 8, so
        // t is 0.25. As along is positive the segment is coming in, and enter moves up to 0.25.
        const float t = -start / along;
        if (along > 0.0f)
        {
            enter = std::max(enter, t);
        }
        else
        {
            leave = std::min(leave, t);
        }
        if (!(enter <= leave))
        {
            return false;
        }
    }
    // Kept aside because the new p1 must still be worked out from the old p0.
    const Vector3 from = p0 + d * enter;
    p1 = p0 + d * leave;
    p0 = from;
    return true;
}

constexpr float kLargest = 3.4028235e38f;
const Box kEnclosingBox(Vector3(-kLargest, -kLargest, -kLargest), Vector3(kLargest, kLargest, kLargest));
// A clipped strip shorter than this across the view is not drawn.
constexpr float kShortestStripSq = 1e-12f;

} // namespace

int BulletTrails::WriteTracerStrips(const RenderView& view)
{
    VertexArray& vertices = *mPrimitive->mVertexArray;
    const int bullets = mList->mBullets.GetCount();
    if (vertices.GetVertexCount() < bullets)
    {
        vertices.Resize(std::min((bullets / 32 + 1) * kVertexGrowth, int(kVertexArrayMaxVertices)));
    }
    vertices.Lock(kVertexLockWrite);
    uint8_t* positions = vertices.GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = vertices.GetMappedStream(kVertexStreamDiffuse);
    uint8_t* coordinates = vertices.GetMappedStream(kVertexStreamTexCoord0);
    static constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    int written = 0;
    for (Bullet& bullet : mList->mBullets)
    {
        // Strips are written whole, so the count goes up in fours: at 508 one more strip fits and
        // brings it to 512, and there the loop stops. That is 128 tracers at most, and exactly the
        // size of the initial array.
        if (written >= kVertexLimit)
        {
            break;
        }
        if (!bullet.isTracer)
        {
            continue;
        }
        const float head = bullet.HeadParameter();
        // Taken before the tail moves on, so the strip covers the ground flown since the tail's
        // last place. The tail then moves before the clipping and width tests, so a tracer outside
        // the view catches up too. With tail 0.2, head 0.6 and a random 0.5 it goes to 0.2 + 0.875
        // * 0.4 = 0.55.
        Vector3 p0 = bullet.PositionAt(bullet.tail);
        Vector3 p1 = bullet.PositionAt(head);
        // The rear end catches up 75 to 100 percent of the way at each draw.
        bullet.tail += (1.0f - kTailCatchUp * RandomFloat()) * (head - bullet.tail);
        if (view.mViewVolume != nullptr && !ClipSegmentToVolume(*view.mViewVolume, p0, p1))
        {
            continue;
        }
        // At right angles to both the flight and the view's depth axis, so the strip shows its
        // full width. For a tracer flying along that axis the product is close to zero; it is
        // skipped below, before normalising would divide by that length.
        Vector3 across = Vector3::Cross(p1 - p0, view.mDepthAxis);
        if (!(across.LengthSquared() > kShortestStripSq))
        {
            continue;
        }
        across.Normalise();
        across *= 0.5f * bullet.tracerScale;
        // The order must match kCorners: the first texture coordinate runs across the strip and
        // the second from rear to head. The scale is the full width, half of it on each side.
        const Vector3 corners[4] = {p0 - across, p1 - across, p0 + across, p1 + across};
        const uint32_t colour = bullet.tracerColour.GetValue();
        for (int k = 0; k < 4; ++k)
        {
            const size_t at = size_t(written + k);
            std::memcpy(positions + at * sizeof(Vector3), &corners[k].x, sizeof(Vector3));
            std::memcpy(colours + at * sizeof(colour), &colour, sizeof(colour));
            std::memcpy(coordinates + at * sizeof(kCorners[k]), kCorners[k], sizeof(kCorners[k]));
        }
        written += 4;
    }
    vertices.Unlock(kVertexLockWrite);
    return written;
}

void BulletTrails::Draw(RenderView* view)
{
    mDrawnVertices = 0;
    if (!mEnabled || mList == nullptr || view == nullptr || mPrimitive == nullptr ||
        mPrimitive->mVertexArray == nullptr)
    {
        return;
    }
    mDrawnVertices = WriteTracerStrips(*view);
    Material* heat = LocalHeatVisionMaterial();
    Material* material = heat != nullptr ? heat : mPrimitive->mMaterial;
    if (mDrawnVertices > 0 && material != nullptr)
    {
        // The strips are written in world coordinates, so no further transform may apply.
        DrawList::SetWorldMatrixScaled(Matrix4x4::Identity);
        mPrimitive->SetRange(0, mDrawnVertices);
        const LightingRecord unlit;
        (void)material->Draw(*mPrimitive, kEnclosingBox, nullptr, &unlit);
    }
    // Shrinks the box to a point at the origin once the strips are drawn; UpdateAll has it rebuilt
    // through UpdateBounds as long as bullets remain.
    mBounds = Box(Vector3(), Vector3());
}
