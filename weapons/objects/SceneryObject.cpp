/*
 * Answers hit tests, sizes, draw distances, sounds and particle starts for scenery objects through
 * free functions that keep no state of their own. Registering and stopping sounds both reach the
 * player through ScenerySoundPlayer, so they do nothing while there is no game system. Hit tests
 * work on the caller's collision part and query, and new particles go into the global database.
 */
#include "weapons/objects/SceneryObject.h"

#include "collision/world/CollisionTransformObject.h"
#include "core/object/GlobalContext.h"
#include "core/world/CollisionInterface.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/services/GameSystemService.h"
#include "mesh/drawable/MeshResource.h"
#include "render/DrawList.h"

#include <cfloat>
#include <cmath>

uint32_t DamageKindBit(int32_t ammoType)
{
    // Types that share a bit cannot be told apart by an object's damage word: 0 to 2 all give 0x1,
    // and 3 to 5 all give 0x2.
    switch (ammoType)
    {
        case 0:
        case 1:
        case 2:
            return DamageKindFlags::kBullet;
        case 3:
        case 4:
        case 5:
            return DamageKindFlags::kProjectile;
        case 6:
            return DamageKindFlags::kKnife;
        case 7:
            return DamageKindFlags::kObject;
        case 8:
            return DamageKindFlags::kFire;
        case 9:
            return DamageKindFlags::kArtillery;
        default:
            return DamageKindFlags::kBullet;
    }
}

float SceneryDrawDistance(MeshResource* mesh)
{
    if (mesh == nullptr)
    {
        return 0.0f;
    }
    const float distance = mesh->GetMaximumVisibleDistance();
    // The two unlimited marks are returned before scaling. A factor of 2 would turn -1 into -2 and
    // overflow the largest float, and neither would be recognised as unlimited any more.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return distance;
    }
    return distance * DrawList::GetDistanceScale();
}

void SetScenerySize(const Box& bounds, float& height, float& radius)
{
    const Vector3 extent = bounds.mMax - bounds.mMin;
    height = extent.z;
    // An extent of 6 by 8 by 2 gives height 2 and radius sqrt(9 + 16) = 5.
    const float halfX = extent.x * 0.5f;
    const float halfY = extent.y * 0.5f;
    radius = std::sqrt(halfX * halfX + halfY * halfY);
}

GameSoundPlayerService* ScenerySoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

void RegisterScenerySound(Entity& owner, SoundResource* sound)
{
    GameSoundPlayerService* player = ScenerySoundPlayer();
    if (player != nullptr && sound != nullptr)
    {
        player->RegisterOwnerSound(&owner, sound, kScenerySoundGroup, kScenerySoundDistanceFactor);
    }
}

void StopScenerySounds(Entity& owner)
{
    if (GameSoundPlayerService* player = ScenerySoundPlayer())
    {
        player->RemoveOwner(&owner);
    }
}

bool IntersectSceneryShape(CollisionTransformObject& part, EntityHitQuery& query)
{
    const CollisionFilter filter(kBlocksProjectilesGroup);
    Vector3 point;
    Vector3 normal;
    uint16_t surface = 0;
    if (query.mKind == EntityHitQuery::kSegment)
    {
        HitResultLine hit;
        if (part.QueryLine(Segment(query.mStart, query.mEnd), &hit, 1, filter) <= 0)
        {
            return false;
        }
        point = hit.mPoint;
        normal = hit.mNormal;
        surface = hit.mMaterial;
    }
    else if (query.mKind == EntityHitQuery::kSphere)
    {
        HitResultObject hit;
        if (part.QuerySphere(Sphere(query.mStart, query.mRadius), &hit, 1, filter) <= 0)
        {
            return false;
        }
        point = hit.mPoint;
        normal = hit.mNormal;
        surface = hit.mMaterial;
    }
    else
    {
        return false;
    }
    // The query is written only from here on, so a miss leaves the caller's fields as they were.
    // The distance runs from the query's start, which for a sphere is its centre, not its surface.
    query.mHit = true;
    query.mPoint = point;
    query.mNormal = normal;
    query.mDistance = (point - query.mStart).Length();
    query.mZone = 0;
    query.mPart = -1;
    query.mSurface = surface;
    query.mCollisionObject = &part;
    query.mBone = -1;
    return true;
}

ParticleSystemInstance* StartSceneryParticles(ParticleSystemResource* resource, const Matrix4x4& objectTransform,
                                              const Matrix4x4& orientation)
{
    if (resource == nullptr)
    {
        return nullptr;
    }
    auto* particles = RttiCast<ParticleSystemInstance>(resource->CreateInstance(gGlobalContext.mDatabase, true));
    // Null here covers both a failed creation and an instance of another class.
    if (particles == nullptr)
    {
        return nullptr;
    }
    particles->SetAutoDisable(true);
    particles->SetActive(true);
    // Row vectors: the orientation acts in the object's frame first, then the object's transform.
    particles->SetLocalTransform(Matrix4x4::Multiply(orientation, objectTransform));
    particles->SetChanged();
    return particles;
}
