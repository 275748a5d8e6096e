/*
 * Decides for guns and melee weapons whether a friend is in the way of a shot and whether a
 * surface stops it, and times melee blows. The friend test gathers actors in a narrow view volume
 * from muzzle to target, drops the shooter, its enemies and its own vehicle or crew, and puts the
 * rest through the finer corridor test. The block test casts one line and asks the material it
 * meets. Melee keeps the friend test but replaces the block test and the burst pacing: StartBurst
 * stamps the blow's start time, and the busy and continue tests measure from it.
 */
#include "ai/bodies/weapons/AIWeaponGun.h"

#include "ai/bodies/weapons/AIWeaponQueries.h"
#include "base/math/ConvexVolume.h"
#include "base/math/ViewFrustum.h"
#include "core/world/CollisionInterface.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/vehicles/DropShip.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/damage/MaterialInfo.h"

#include <algorithm>
#include <cmath>

namespace
{

// The view the corridor's entities are gathered in: 15 degrees wide, square, from just before the muzzle to the
// target.
constexpr float kCorridorNear = 0.01f;
constexpr float kCorridorFieldOfView = 15.0f;
constexpr float kCorridorAspect = 1.0f;
constexpr float kCorridorFloor = 0.25f;
constexpr float kCorridorRadii = 3.0f;
// A shot this close to vertical takes another up axis for its view: the vertical one would give it no sides.
constexpr float kVerticalShot = 0.999f;

// The ammunition types whose shots are launched rather than fired (grenade to artillery) meet "Blocks projectiles".
constexpr int32_t kFirstLaunchedAmmo = 3;
constexpr int32_t kLastLaunchedAmmo = 9;

// Exactly one of the three vehicle classes: the classes derived from them are other things.
bool IsExactlyVehicle(const CoreObject* object)
{
    const uint32_t hash = object->GetClassDescriptor()->GetNameHash();
    return hash == VehicleBase::StaticClassDescriptor.GetNameHash() ||
           hash == WheeledVehicle::StaticClassDescriptor.GetNameHash() ||
           hash == DropShip::StaticClassDescriptor.GetNameHash();
}

// The shooter's own: a rider of its seats when it is a vehicle, a vehicle when it rides one itself.
bool IsShootersOwn(Actor* shooter, Entity* entity)
{
    // An entity that rides a vehicle is judged by its seat alone and never reaches the vehicle
    // test below.
    if (entity->GetVehicle() != nullptr)
    {
        // The exact class test has to come first: the static_cast checks nothing itself, and
        // IsAttached exists only on vehicles.
        return IsExactlyVehicle(shooter) && static_cast<VehicleBase*>(shooter)->IsAttached(entity);
    }
    return shooter->GetVehicle() != nullptr && IsExactlyVehicle(entity);
}

} // namespace

DROVMARK_DEFINE_CLASS(AIWeaponGun, AIWeaponInterfaceZor) {}
DROVMARK_DEFINE_CLASS(AIWeaponMelee, AIWeaponGun) {}

// Works by elimination, cheapest test first: distance from the origin, position along the line,
// horizontal distance across it, then vertical. The direction must have unit length, or the
// projections onto it are scaled wrongly.
bool IsInFireCorridor(const AIObjectRef& object, const Vector3& origin, const Vector3& shooterVelocity,
                      const Vector3& direction, float maxDistance, float halfAngle)
{
    const AIObjectInterface& answers = object.Answers();
    const float height = answers.GetHeight(object.mObject);
    const float radius = answers.GetRadius(object.mObject);
    const Vector3 relative = answers.GetVelocity(object.mObject) - shooterVelocity;
    // Motion along the line of fire is taken out, since it does not carry the object into or out
    // of the shot's path.
    const Vector3 lateral = relative - direction * Vector3::Dot(relative, direction);
    const Vector3 centre = answers.GetPosition(object.mObject) + Vector3(0.0f, 0.0f, height * 0.5f);
    // With the centre moved by half the sideways velocity and the radius grown by all of it, a
    // crossing object is covered both where it is and where it is heading. At 2 m/s across, the
    // centre moves 1 m and a radius of 0.5 m becomes 2.5 m.
    const Vector3 offset = centre - origin + lateral * 0.5f;
    const float widened = radius + lateral.Length();
    if (offset.Length() - widened > maxDistance)
    {
        return false;
    }
    const float along = Vector3::Dot(offset, direction);
    // The widened radius counts at both ends, so an object whose centre is slightly behind the
    // muzzle or past the target can still be hit.
    if (along + widened < 0.0f || along - widened > maxDistance)
    {
        return false;
    }
    // For a radius of 0.5 m and the gun's half angle: 20 m along, the sine gives about 5.2 m and
    // the cap cuts it to 1.5 m; 0.5 m along, it gives about 0.13 m and the floor lifts it to 0.25
    // m.
    float width = std::sin(halfAngle) * std::max(along, 0.0f);
    width = width < kCorridorFloor ? kCorridorFloor : std::min(width, kCorridorRadii * radius);
    const Vector3 across = offset - direction * along;
    if (std::sqrt(across.x * across.x + across.y * across.y) - widened > width)
    {
        return false;
    }
    // Height is tested apart from the radius because the object is an upright cylinder. With a
    // height of 1.8 m and a width of 0.25 m, the led centre may be up to 1.15 m above or below the
    // line.
    return !(std::fabs(across.z) - height * 0.5f > width);
}

float AIWeaponGun::GetTypeWeightOf(int32_t weaponType)
{
    switch (weaponType)
    {
        case 4:  // Pistol
        case 16: // D_Pistol
        case 17: // D_BattlePistol
            return 0.2f;
        case 2:  // V36
        case 5:  // SMG
        case 6:  // SniperRifle
        case 8:  // ShotGun
        case 9:  // ChainGun
        case 11: // SquadCannon
        case 18: // D_LMG
        case 19: // D_BKR
        case 21: // D_SniperRifle
            return 0.4f;
        case 7:  // HeavyMachineGun
        case 29: // D_PowerClaw
            return 0.6f;
        // Type 0, which GetWeaponType gives when there is no resource, also ends here.
        default:
            return 0.0f;
    }
}

float AIWeaponGun::GetTypeWeight() const
{
    return GetTypeWeightOf(GetWeaponType());
}

bool AIWeaponGun::FindFriendInLineOfFire(const Vector3& target, AIObjectRef& friendRef, int32_t& queryCount)
{
    friendRef.Reset();
    queryCount = 0;
    // Copied, because the pointer leads to a member that the next position query overwrites.
    const Vector3 origin = *GetFirePosition();
    const Vector3 toTarget = target - origin;
    const float distance = toTarget.Length();
    EntityManager* entities = AIWeaponQueries::GetEntityManager();
    // Must precede the division by the distance and the reads through mActor. Written as a negated
    // comparison, it also turns away a NaN distance.
    if (!(distance >= AIWeaponQueries::kNoDistance) || mActor == nullptr || entities == nullptr)
    {
        return false;
    }
    const Vector3 direction = toTarget * (1.0f / distance);
    const Vector3 up = std::fabs(direction.z) > kVerticalShot ? Vector3(0.0f, 1.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f);
    ViewFrustum frustum;
    frustum.Set(origin, direction, up, ViewPerspective, kCorridorNear, distance, kCorridorFieldOfView, kCorridorAspect);
    ConvexVolume volume;
    // A view that yields no volume is answered as "no friend", so it does not hold back the shot.
    if (!ConvexVolume::Build(volume, frustum))
    {
        return false;
    }
    // Every gun asks this before each burst: the list keeps its buffer from one ask to the next.
    static thread_local Array<Entity*> found;
    entities->QueryVolume(volume, found, kEntityActor, true);
    const AIObjectRef shooterRef = mActor->GetAIObjectRef();
    const Vector3 shooterVelocity = *mActor->GetVelocity();
    for (Entity* entity : found)
    {
        if (entity == mActor)
        {
            continue;
        }
        const AIObjectRef ref = entity->GetAIObjectRef();
        // Neutral actors pass this filter and count as friends; hostility is asked of the other
        // actor towards the shooter.
        if (ref.Answers().GetKind(ref.mObject) == 0 || ref.IsEnemyOf(shooterRef) || IsShootersOwn(mActor, entity))
        {
            continue;
        }
        if (IsInFireCorridor(ref, origin, shooterVelocity, direction, distance, kCorridorHalfAngle))
        {
            // The first match in the list's order is reported, which need not be the one nearest
            // the muzzle.
            friendRef = ref;
            return true;
        }
    }
    return false;
}

bool AIWeaponGun::IsShotBlocked(const Vector3& target, int32_t& queryCount)
{
    queryCount = 0;
    const Vector3 origin = *GetFirePosition();
    if (!((target - origin).Length() >= AIWeaponQueries::kNoDistance))
    {
        return false;
    }
    // Counted before the query runs, so the count is 1 whether or not anything is hit; a shot too
    // short to trace leaves it at 0.
    queryCount = 1;
    const CollisionGroupFilter filter(AIWeaponQueries::kWeaponGroup, AIWeaponQueries::kGunExcludedGroup);
    AIWeaponQueries::LineHit hit;
    if (!AIWeaponQueries::FindFirstHit(origin, target, filter, hit))
    {
        return false;
    }
    const ZorMaterialInfoResource* material = ZorMaterialInfoResource::FindByType(hit.mMaterial);
    // A surface whose material has no record is taken as solid.
    if (material == nullptr)
    {
        return true;
    }
    const WeaponFunctionResource* resource = GetResource();
    const int32_t ammo = resource != nullptr ? resource->mAmmoType : 0;
    // Both ends are included: types 3 and 9 are launched, while 2, 10 and the 0 used without a
    // resource are judged as bullets.
    const bool launched = ammo >= kFirstLaunchedAmmo && ammo <= kLastLaunchedAmmo;
    return launched ? material->BlocksProjectiles() : material->BlocksBullets();
}

bool AIWeaponMelee::IsBusyFiring() const
{
    // A blow started at 10.0 is busy at 10.9 and over at 11.0. ContinueBurst uses the same limit,
    // so the two agree on when it ends.
    return GetGameTime() - mBlowStartTime < kBlowSeconds;
}

bool AIWeaponMelee::IsShotBlocked(const Vector3&, int32_t& queryCount)
{
    queryCount = 0;
    return false;
}

// Leaves the base's shot counter and burst length alone, since a blow is measured in time and not
// in rounds.
int32_t AIWeaponMelee::StartBurst()
{
    mBlowStartTime = GetGameTime();
    return 0;
}

bool AIWeaponMelee::ContinueBurst()
{
    if (GetGameTime() - mBlowStartTime < kBlowSeconds)
    {
        return true;
    }
    // Nothing marks the blow as already counted, so the caller must stop asking after the first
    // false: each further call would count another.
    CountBurst();
    return false;
}
