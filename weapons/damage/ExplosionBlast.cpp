/*
 * Runs explosions as spheres that grow over several updates. StartExplosion checks the parameters
 * and adds a blast to one shared list; UpdateExplosionBlasts steps each blast and deletes those
 * that have finished. A blast takes its snapshot of entities and bodies once, then works the lists
 * down as the radius passes the stored distances. Damage is only queued in HitQueue here, while
 * impulses go straight to the bodies. Objects that are replaced or destroyed between updates must
 * be announced through ReplaceExplosionBlastReference, because the attacker is held as a plain
 * pointer.
 */
#include "weapons/damage/ExplosionBlast.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "collision/world/CollisionWorld.h"
#include "core/world/WorldNode.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/EntityManager.h"
#include "entity/core/HitInfo.h"
#include "entity/services/CameraManagerService.h"
#include "entity/services/GameSystemService.h"
#include "weapons/damage/HitQueue.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kRadiansToDegrees = 57.2958f;

// The blasts in creation order (a removed one's slot takes the last); each owned here.
Array<ExplosionBlast*>& BlastList()
{
    static Array<ExplosionBlast*> list;
    return list;
}

// The one buffer every blast's body query writes into, valid until the next query.
HitResultObject* ContactBuffer()
{
    // Sized to kMaxContacts, the capacity given to the query. The records must be copied out
    // before another blast collects, which CollectPhysicsContacts does within one call.
    static std::unique_ptr<HitResultObject[]> buffer(new HitResultObject[ExplosionBlast::kMaxContacts]);
    return buffer.get();
}

EntityManager* CurrentEntityManager()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetEntityManager() : nullptr;
}

Vector3 BoxCentre(Entity& entity)
{
    const Box* box = entity.GetWorldBounds();
    // An entity without world bounds is measured from its position instead.
    return box != nullptr ? (box->mMin + box->mMax) * 0.5f : entity.GetPosition();
}

// The unit vector, zero for a vector of no length.
Vector3 UnitOrZero(const Vector3& v)
{
    const float length = v.Length();
    // The test avoids a division by zero. Callers rely on the zero result: its dot product with
    // any direction is 0.
    return length > 0.0f ? v * (1.0f / length) : Vector3();
}

// Whether the world reports something in the way from a to b.
bool IsBlocked(const Vector3& a, const Vector3& b)
{
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (world == nullptr)
    {
        // Without a collision world nothing blocks, so each point counts as seen.
        return false;
    }
    HitResultLine hit;
    const CollisionFilter filter(ExplosionBlast::kObstacleGroupMask);
    // Room for one record is enough, as only the presence of an obstacle matters, not which one or
    // where.
    return world->QueryLine(Segment(a, b), &hit, 1, filter) > 0;
}

// The direction in the entity's own axes (the rows of its world matrix), normalised.
Vector3 InOwnAxes(const Matrix4x4& world, const Vector3& direction)
{
    // Normalising the rows takes the entity's scale out of the projection, and the outer call
    // brings the result back to unit length.
    return UnitOrZero(Vector3(Vector3::Dot(direction, UnitOrZero(world.GetRow3(0))),
                              Vector3::Dot(direction, UnitOrZero(world.GetRow3(1))),
                              Vector3::Dot(direction, UnitOrZero(world.GetRow3(2)))));
}

// Removes in constant time but changes the order. The element moved into the slot has not been
// visited yet, so a loop that removes at i must look at i again without advancing.
template <typename T>
void RemoveBySwap(Array<T>& list, int index)
{
    const int last = list.GetCount() - 1;
    if (index != last)
    {
        list[index] = list[last];
    }
    list.RemoveAt(last);
}

bool IsFiniteNumber(float value)
{
    return std::isfinite(value);
}

// Chooses the bodies by the group bit of the collidable itself; the shapes beneath a chosen collidable keep their own
// groups, which know nothing of physics, and are all asked.
class BlastContactFilter : public CollisionFilter
{
public:
    BlastContactFilter() : CollisionFilter(ExplosionBlast::kContactGroupMask) {}

    bool Accept(const CollisionInterface* object) const override
    {
        if (object == nullptr)
        {
            return false;
        }
        // An object that is not a CollidableObject passes without a group test; only collidables
        // are held to the contact mask.
        return dynamic_cast<const CollidableObject*>(object) == nullptr || CollisionFilter::Accept(object);
    }
};

class ExplosionBlastForwarder : public ExplosionBlastService
{
public:
    // The leading :: is needed in both overrides: the unqualified name would find the member
    // itself and recurse without end.
    void ReplaceExplosionBlastReference(CoreObject* oldObject, CoreObject* newObject) override
    {
        ::ReplaceExplosionBlastReference(oldObject, newObject);
    }
    void StartExplosion(const ExplosionBlastParams& params) override { ::StartExplosion(params); }
};

} // namespace

ExplosionBlast::ExplosionBlast(const ExplosionBlastParams& params) : mParams(params) {}

// For example, with range 10, speed 20 and steps of 0.25, the first update only collects, the
// second reaches radius 5, and the third reaches 10 and returns false.
bool ExplosionBlast::Update(float dt)
{
    if (!mCollected)
    {
        mCollected = true;
        CollectTargets();
        CollectPhysicsContacts();
        // With nothing in range the blast ends on its first update. Nothing is looked for again
        // later, so an entity that walks in after the snapshot is not hurt.
        if (mTargets.IsEmpty() && mPhysicsContacts.IsEmpty())
        {
            return false;
        }
        // Runs while the target list is still complete. It removes nothing, so a blinded player
        // can still get the ordinary blast hit later.
        if ((mParams.flags & ExplosionBlastParams::kFlagFlashBang) != 0)
        {
            ApplyFlashBang();
        }
        mAge += dt;
        return true;
    }
    // A sphere that does not grow would never reach anything and live to the level's end: it reaches its whole
    // range on its second update instead.
    float radius = mParams.expansionSpeed > 0.0f ? mAge * mParams.expansionSpeed : mParams.range;
    // The radius comes from the age before this step is added, and the clamp makes the last step
    // land exactly on the range, which the return test below depends on.
    radius = std::clamp(radius, 0.0f, mParams.range);
    DamageTargets(radius);
    PushPhysicsObjects(radius);
    if (mTargets.IsEmpty() && mPhysicsContacts.IsEmpty())
    {
        return false;
    }
    mAge += dt;
    // The update that reaches the full range still does its damage and pushes above before it ends
    // the blast.
    return radius < mParams.range;
}

void ExplosionBlast::ReplaceReference(CoreObject* oldObject, CoreObject* newObject)
{
    // A null old object would otherwise match a blast without an attacker, or entries already
    // cleared, and give them the new object.
    if (oldObject == nullptr)
    {
        return;
    }
    if (static_cast<CoreObject*>(mParams.attacker) == oldObject)
    {
        mParams.attacker = RttiCast<Entity>(newObject);
    }
    if (oldObject == newObject)
    {
        return;
    }
    for (BlastTarget& target : mTargets)
    {
        if (static_cast<CoreObject*>(target.entity.Get()) == oldObject)
        {
            // A new object of another type casts to null. The entry stays in the list until the
            // radius reaches it, and DamageTargets then drops it.
            target.entity.Reset(RttiCast<Entity>(newObject));
        }
    }
    for (BlastPhysicsContact& contact : mPhysicsContacts)
    {
        if (static_cast<CoreObject*>(contact.instance.Get()) == oldObject)
        {
            contact.instance.Reset(RttiCast<PhysicsInstance>(newObject));
        }
    }
}

void ExplosionBlast::CollectTargets()
{
    EntityManager* manager = CurrentEntityManager();
    if (manager == nullptr)
    {
        return;
    }
    const Vector3 extent(mParams.range, mParams.range, mParams.range);
    Array<Entity*> found;
    // The box is only a coarse selection: its corners lie outside the sphere, so the distance test
    // below decides.
    manager->QueryBox(Box(mParams.centre - extent, mParams.centre + extent), found, kEntityMask, true);
    for (Entity* entity : found)
    {
        // Measured to the entity's bounding sphere, and 0 when the centre lies inside it. With a
        // box centre 12 away and radius 3, the distance is 9, which is within a range of 10.
        const float distance = std::max((BoxCentre(*entity) - mParams.centre).Length() - entity->GetRadius(), 0.0f);
        if (distance < mParams.range)
        {
            BlastTarget target;
            target.entity.Reset(entity);
            target.distance = distance;
            mTargets.Add(target);
        }
    }
}

void ExplosionBlast::CollectPhysicsContacts()
{
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (world == nullptr)
    {
        return;
    }
    HitResultObject* records = ContactBuffer();
    const BlastContactFilter filter;
    // The cap keeps the loop inside the buffer whatever count the query reports.
    const int count = std::min(world->QuerySphere(Sphere(mParams.centre, mParams.range), records, kMaxContacts, filter),
                               kMaxContacts);
    for (int i = 0; i < count; ++i)
    {
        if (auto* body = RttiCast<PhysicsInstance>(records[i].GetCoreObject()))
        {
            BlastPhysicsContact contact;
            contact.instance.Reset(body);
            contact.point = records[i].mPoint;
            mPhysicsContacts.Add(contact);
        }
    }
}

// Each target reached leaves the list whether or not a hit was queued, so it is hurt at most once
// per blast. Distances are those of the snapshot, but the obstacle checks and contact points use
// the entity's state at this moment.
void ExplosionBlast::DamageTargets(float radius)
{
    int i = 0;
    while (i < mTargets.GetCount())
    {
        BlastTarget& target = mTargets[i];
        if (!(target.distance < radius))
        {
            ++i;
            continue;
        }
        Entity* entity = target.entity.Get();
        if (entity == nullptr)
        {
            RemoveBySwap(mTargets, i);
            continue;
        }
        // These defaults stand for whatever is not a living actor with a binding: a full share,
        // with no obstacle check. Zone 3 also stays for an actor whose visible points yield no ray
        // hit.
        int32_t zone = 3;
        float share = 1.0f;
        auto* actor = RttiCast<Actor>(entity);
        if (actor != nullptr && (entity->GetFlags() & kEntityActor) != 0 && entity->IsAlive() &&
            actor->GetBinding() != nullptr)
        {
            const int points = actor->GetAimPointCount();
            float closest = kLargestFloat;
            int visible = 0;
            for (int p = 0; p < points; ++p)
            {
                const Vector3 point = actor->GetAimPointPosition(p);
                // Without the obstacle flag each aim point counts as visible.
                if ((mParams.flags & ExplosionBlastParams::kFlagObstacleCheck) != 0 && IsBlocked(mParams.centre, point))
                {
                    continue;
                }
                ++visible;
                const Vector3 towards = UnitOrZero(point - mParams.centre);
                EntityHitQuery query;
                query.mKind = EntityHitQuery::kSegment;
                query.mStart = mParams.centre;
                // The segment runs on past the aim point by the range plus the entity's diameter
                // and 1 more, so it does not stop short of the body's surface.
                query.mEnd = mParams.centre + towards * (mParams.range + entity->GetRadius() * 2.0f + 1.0f);
                if (actor->IntersectRay(query) && query.mHit)
                {
                    const float distance = (query.mPoint - mParams.centre).Length();
                    // Among the rays that strike, the nearest intersection names the zone; the
                    // number of visible points sets only the share.
                    if (distance < closest)
                    {
                        closest = distance;
                        zone = query.mZone;
                    }
                }
            }
            // An actor without aim points gets a share of 0 and so no hit.
            share = points > 0 ? float(visible) / float(points) : 0.0f;
        }
        if (share > 0.0f)
        {
            HitInfo hit;
            hit.mAmmoType = mParams.ammoType;
            hit.mWeaponType = mParams.weaponType;
            hit.mZone = zone;
            hit.mKind = HitInfo::kKindBlast;
            // Falls linearly from 1 at the centre to 0 at the range. With range 10, distance 4,
            // damage 100 and 3 of 4 points visible, the amount is 0.75 * 100 * 0.6 = 45.
            const float falloff =
                1.0f - std::clamp(mParams.range > 0.0f ? target.distance / mParams.range : 1.0f, 0.0f, 1.0f);
            hit.mAmount = share * mParams.damage * falloff;
            // Both amounts are filled in because the choice between them depends on the victim and
            // is made in ComputeHitDamage.
            hit.mArmourAmount = share * mParams.armourDamage * falloff;
            const Vector3 centre = BoxCentre(*entity);
            const Vector3 u = UnitOrZero(centre - mParams.centre);
            hit.mDirection = u;
            hit.mAttacker.Reset(mParams.attacker);
            hit.mVictim.Reset(entity);
            hit.mWorldContact.mPoint = centre;
            // The normal points from the victim back towards the blast, against the direction of
            // the hit.
            hit.mWorldContact.mNormal = -u;
            hit.mLocalContact.mPoint = entity->GetInverseWorldTransform().TransformPoint(centre);
            hit.mLocalContact.mNormal = InOwnAxes(entity->GetWorldTransform(), -u);
            HitQueue::Instance().QueueHit(hit);
        }
        // Must come last: target is a reference into the list, and the swap puts another entry in
        // its place.
        RemoveBySwap(mTargets, i);
    }
}

void ExplosionBlast::PushPhysicsObjects(float radius)
{
    // The cameras are asked for at most once per call, and only when a body is really to be
    // pushed.
    Array<WorldNode*> cameras;
    bool camerasAsked = false;
    int i = 0;
    while (i < mPhysicsContacts.GetCount())
    {
        BlastPhysicsContact& contact = mPhysicsContacts[i];
        Vector3 d = contact.point - mParams.centre;
        const float distance = d.Length();
        if (!(distance < radius))
        {
            ++i;
            continue;
        }
        PhysicsInstance* body = contact.instance.Get();
        // A contact at the centre has no direction to be pushed in; a body that left its world has no body to push.
        if (body != nullptr && body->IsInWorld() && distance > 0.0f)
        {
            // Dividing here and by the range below cannot meet a zero: distance is above 0 and
            // below the radius, which never exceeds the range.
            const Vector3 unit = d * (1.0f / distance);
            if (!camerasAsked)
            {
                camerasAsked = true;
                if (CameraManagerService* cameraManager = CameraManagerService::Get())
                {
                    cameraManager->GetActiveCameras(cameras);
                }
            }
            if (!cameras.IsEmpty() && cameras[0] != nullptr)
            {
                const Vector3 towardsViewer =
                    UnitOrZero(cameras[0]->GetWorldTransform().GetTranslation() - contact.point);
                // A cosine above 0.5 means less than 60 degrees between the push and the line to
                // the first camera.
                if (Vector3::Dot(towardsViewer, unit) > kTowardsViewerCosine)
                {
                    // Scaled by distance so that the division in the impulse below yields a unit
                    // vector in either case.
                    d = towardsViewer * distance;
                }
            }
            const float falloff = 1.0f - distance / mParams.range;
            // The push fades with the square of the falloff: at distance 5 of range 10 it is 0.5 *
            // 0.5 * 80 = 20.
            body->ApplyImpulseAtPoint(contact.point, d * (1.0f / distance) * (falloff * falloff * kImpulseScale));
        }
        RemoveBySwap(mPhysicsContacts, i);
    }
}

void ExplosionBlast::ApplyFlashBang()
{
    for (BlastTarget& target : mTargets)
    {
        Entity* entity = target.entity.Get();
        auto* player = RttiCast<Actor>(entity);
        if (player == nullptr || (entity->GetFlags() & kEntityPlayer) == 0 || player->GetBinding() == nullptr)
        {
            continue;
        }
        const Vector3 eye = player->GetEyeInfo().mPosition;
        // The line to the eye is checked here whether or not the obstacle flag is set, so a wall
        // shields from the flash.
        if (IsBlocked(mParams.centre, eye))
        {
            continue;
        }
        const Vector3 u = UnitOrZero(mParams.centre - eye);
        // Rounding can carry the dot product of two unit vectors slightly past 1, where acos gives
        // no number. An eye exactly at the centre gives a dot product of 0, thus 90 degrees, and
        // is passed over.
        const float cosine = std::clamp(Vector3::Dot(GetActorLookDirection(*player), u), -1.0f, 1.0f);
        if (std::acos(cosine) * kRadiansToDegrees > kFlashBangConeDegrees)
        {
            continue;
        }
        HitInfo hit;
        hit.mAmmoType = mParams.ammoType;
        hit.mWeaponType = mParams.weaponType;
        hit.mZone = kFlashBangZone;
        hit.mKind = HitInfo::kKindFlashBang;
        // The hit carries no damage; its kind and zone are what set it apart from the blast's
        // ordinary hit.
        hit.mAmount = 0.0f;
        hit.mArmourAmount = 0.0f;
        const Vector3 centre = BoxCentre(*entity);
        const Matrix4x4 world = entity->GetWorldTransform();
        hit.mWorldContact.mPoint = centre;
        hit.mWorldContact.mNormal = u;
        hit.mLocalContact.mPoint = entity->GetInverseWorldTransform().TransformPoint(centre);
        hit.mLocalContact.mNormal = InOwnAxes(world, u);
        hit.mDirection = InOwnAxes(world, -u);
        hit.mAttacker.Reset(mParams.attacker);
        hit.mVictim.Reset(entity);
        HitQueue::Instance().QueueHit(hit);
    }
}

void StartExplosion(const ExplosionBlastParams& params)
{
    // Comes before the sign tests because a NaN compares false with everything and would slip
    // through them. Infinite values are refused as well.
    if (!IsFiniteNumber(params.range) || !IsFiniteNumber(params.expansionSpeed) || !IsFiniteNumber(params.damage) ||
        !IsFiniteNumber(params.armourDamage) || !IsFiniteNumber(params.centre.x) || !IsFiniteNumber(params.centre.y) ||
        !IsFiniteNumber(params.centre.z))
    {
        ReportUnder("Weapons",
                    "An explosion with a value that is not a number (range %g, speed %g, damage %g) is "
                    "refused",
                    double(params.range), double(params.expansionSpeed), double(params.damage));
        return;
    }
    if (params.range < 0.0f)
    {
        ReportUnder("Weapons", "An explosion of negative range %g is refused", double(params.range));
        return;
    }
    // A negative expansion speed is let through: Update treats it like 0 and reaches the whole
    // range on the second update.
    ExplosionBlastParams checked = params;
    if (checked.damage < 0.0f || checked.armourDamage < 0.0f)
    {
        ReportUnder("Weapons", "An explosion's negative damage (%g, armour %g) is taken as 0", double(checked.damage),
                    double(checked.armourDamage));
        checked.damage = std::max(checked.damage, 0.0f);
        checked.armourDamage = std::max(checked.armourDamage, 0.0f);
    }
    BlastList().Add(new ExplosionBlast(checked));
}

void UpdateExplosionBlasts(float dt)
{
    Array<ExplosionBlast*>& list = BlastList();
    int i = 0;
    while (i < list.GetCount())
    {
        if (list[i]->Update(dt))
        {
            ++i;
            continue;
        }
        // The blast must be deleted before its slot is overwritten, since the list holds the only
        // owning pointer.
        delete list[i];
        RemoveBySwap(list, i);
    }
}

void ReplaceExplosionBlastReference(CoreObject* oldObject, CoreObject* newObject)
{
    for (ExplosionBlast* blast : BlastList())
    {
        blast->ReplaceReference(oldObject, newObject);
    }
}

// Targets not yet reached are dropped without a hit; hits already queued are not touched here.
void ClearExplosionBlasts()
{
    Array<ExplosionBlast*>& list = BlastList();
    for (ExplosionBlast* blast : list)
    {
        delete blast;
    }
    list.Clear(false);
}

int GetExplosionBlastCount()
{
    return BlastList().GetCount();
}

// The index must lie between 0 and GetExplosionBlastCount() - 1. The reference lasts only as long
// as the blast, and an index may name another blast after an update, because removal moves the
// last one into the free slot.
const ExplosionBlast& GetExplosionBlast(int index)
{
    return *BlastList()[index];
}

ExplosionBlastService& GetExplosionBlastService()
{
    static ExplosionBlastForwarder forwarder;
    return forwarder;
}

Vector3 GetActorLookDirection(const Actor& actor)
{
    const float heading = actor.GetYaw() + actor.GetAimHeading();
    const float pitch = actor.GetAimPitch();
    // Heading 0 and pitch 0 look along +Y; a heading of a quarter turn looks along -X, and a
    // positive pitch raises the view towards +Z.
    return UnitOrZero(
        Vector3(-std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch)));
}
