#include "base/math/Box.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "core/streaming/Resource.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/WorldNode.h"
#include "effects/game/GameEffect.h"
#include "effects/sky/SkyScene.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/services/CameraManagerService.h"
#include "entity/view/FirstPerson.h"
#include "game/system/GameSystem.h"
#include "game/system/GameView.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "lighting/zones/Zone.h"
#include "lighting/zones/ZoneDistanceTable.h"
#include "lighting/zones/ZoneManager.h"
#include "mesh/drawable/DrawableObject.h"
#include "weapons/SpawnPoint.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/pickups/WeaponPickup.h"

#include <cmath>

// The per-frame resource caching pass: what the players are about to need, handed to the streaming manager by
// priority while it is idle.

namespace
{
constexpr float kCameraSphereMargin = 50.0f;
constexpr uint32_t kNeutralImportance = 0x8000;
constexpr uint32_t kNearestZoneImportance = 0x8007;
constexpr uint32_t kFarZoneImportance = 0x4000;
constexpr uint32_t kPrestreamImportance = 0xF000;
constexpr uint32_t kZoneSpareImportance = 0x4000;
// The sphere that asks for the zones holding a point.
constexpr float kPointRadius = 0.01f;

void SubmitObject(StreamingRequest& request, CoreObject* object)
{
    if (auto* resource = RttiCast<Resource>(object))
    {
        request.Submit(resource);
    }
}

// Whether the box comes within the sphere.
bool MeetsSphere(const Box& box, const Sphere& sphere)
{
    return box.DistanceSquared(sphere.mCentre) <= sphere.mRadius * sphere.mRadius;
}

// A drawable of the camera's surroundings, its priority from its distance within the far distance (the nearest at
// 0x8007), then asked for its data; one with empty bounds (or NaNs in them) is left out.
void SubmitByDistance(StreamingRequest& request, DrawableObject* drawable, float farDistance)
{
    Box bounds = Box::Empty;
    drawable->GetBounds(bounds);
    if (!bounds.IsValid())
    {
        return;
    }
    (void)request.SetPriorityWithinRadius(bounds, farDistance);
    drawable->Prefetch(&request);
}

// A weapon pickup is counted near when it lies closer than this to the player's actor.
constexpr float kPickupReach = 3.0f;
// A view zoomed out this far or more asks for no zoom scale.
constexpr float kLeastZoom = 0.01f;

// A name in double quotes stands for itself.
String StripQuotes(const String& name)
{
    const int length = name.GetLength();
    const char* text = name.GetText();
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"')
    {
        return String(name.Mid(1, length - 2));
    }
    return name;
}
} // namespace

uint32_t GameSystem::ZoneCacheImportance(float zoneDistance, float farDistance)
{
    if (!(farDistance > 0.0f) || !(zoneDistance >= 0.0f))
    {
        return kFarZoneImportance;
    }
    const float steps = std::floor(zoneDistance * 8.0f / farDistance);
    return steps < 8.0f ? kNearestZoneImportance - static_cast<uint32_t>(steps) : kFarZoneImportance;
}

void GameSystem::CollectSpawnableActors(const Array<SpawnPoint*>& points, const Vector3& centre, float radius,
                                        Array<SpawnableActor>& actors)
{
    actors.Clear(true);
    for (SpawnPoint* point : points)
    {
        const Vector3 position = point->GetWorldTransform().GetTranslation();
        const float distance = (position - centre).Length();
        if (!(distance < radius))
        {
            continue;
        }
        for (const String& name : point->GetActors())
        {
            SpawnableActor* kept = nullptr;
            for (SpawnableActor& actor : actors)
            {
                if (actor.mName == name)
                {
                    kept = &actor;
                    break;
                }
            }
            if (kept == nullptr)
            {
                actors.Add(SpawnableActor{name, position, distance});
            }
            else if (distance < kept->mDistance)
            {
                kept->mPosition = position;
                kept->mDistance = distance;
            }
        }
    }
}

void GameSystem::CacheZones(StreamingRequest& request, const Sphere& sphere, float farDistance,
                            ZoneDistanceTable* zones, VisibilitySystem* visibility)
{
    Array<Zone*> cameraZones;
    if (zones != nullptr && zones->GetZoneCount() > 0)
    {
        zones->FindZones(Sphere(sphere.mCentre, kPointRadius), cameraZones);
    }
    if (cameraZones.IsEmpty())
    {
        // Outside every zone, or without zones: what the visibility system holds around the camera.
        if (visibility == nullptr)
        {
            return;
        }
        Array<DrawableObject*> around;
        visibility->QuerySphere(sphere, around);
        for (DrawableObject* drawable : around)
        {
            SubmitByDistance(request, drawable, farDistance);
        }
        return;
    }
    Array<DrawableObject*> free;
    zones->FindObjects(sphere, free);
    for (DrawableObject* drawable : free)
    {
        SubmitByDistance(request, drawable, farDistance);
    }
    Array<Zone*> reached;
    zones->FindZones(sphere, reached);
    for (Zone* zone : reached)
    {
        // The nearest of the camera's zones through the portals; a zone outside the table counts as unreachable.
        float nearest = -1.0f;
        for (Zone* from : cameraZones)
        {
            const float distance = zones->ZoneDistance(from, zone);
            if (distance >= 0.0f && (nearest < 0.0f || distance < nearest))
            {
                nearest = distance;
            }
            if (nearest == 0.0f)
            {
                break;
            }
        }
        request.mImportance = nearest >= 0.0f ? ZoneCacheImportance(nearest, farDistance) : kFarZoneImportance;
        request.mSpareImportance = kZoneSpareImportance;
        request.mPriority = 0;
        for (int i = 0; i < zone->GetStaticMeshes().GetCount(); ++i)
        {
            DrawableObject* mesh = zone->GetMeshDrawable(i);
            if (mesh == nullptr)
            {
                continue;
            }
            Box bounds = Box::Empty;
            mesh->GetBounds(bounds);
            if (bounds.IsValid() && MeetsSphere(bounds, sphere))
            {
                mesh->Prefetch(&request);
            }
        }
    }
}

float GameSystem::GetCachingZoomScale(float fieldOfView)
{
    const float zoom = GameView::ComputeZoomFactor(fieldOfView);
    return std::isfinite(zoom) && zoom > kLeastZoom ? 1.0f / zoom : 1.0f;
}

WeaponPickupInstance* GameSystem::FindNearestWeaponPickup(const Vector3& position)
{
    EntityManager* entities = GetEntityManager();
    if (entities == nullptr)
    {
        return nullptr;
    }
    Array<Entity*> near;
    entities->QuerySphere(Sphere(position, kPickupReach), near, kEntityObject, false);
    WeaponPickupInstance* nearest = nullptr;
    float nearestDistance = kPickupReach;
    for (Entity* entity : near)
    {
        auto* pickup = RttiCast<WeaponPickupInstance>(entity);
        if (pickup == nullptr)
        {
            continue;
        }
        const float distance = (pickup->GetPosition() - position).Length();
        if (distance < nearestDistance)
        {
            nearest = pickup;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void GameSystem::CacheSky(StreamingRequest& request, SkyScene& sky, const GameViewCamera& camera)
{
    // The sky is drawn from its own camera, which follows the player's: it is placed first so that the sky's
    // drawables rank from where they will be seen.
    sky.SyncCamera(camera.mTransform, camera.mFieldOfView, 1.0f);
    ObjectDatabase* database = sky.GetDatabase();
    if (database == nullptr)
    {
        return;
    }
    Array<CoreObject*> objects;
    database->FindAllObjectsOfClass(&CoreObject::StaticClassDescriptor, objects);
    for (CoreObject* object : objects)
    {
        if (auto* drawable = RttiCast<DrawableObject>(object))
        {
            drawable->Prefetch(&request);
        }
    }
}

bool GameSystem::CacheResources(const MsgUpdate&)
{
    StreamingManager* streaming = gGlobalContext.mStreamingManager;
    if (streaming == nullptr)
    {
        return false;
    }
    // 1, 2.
    const float ms = float(mClock.mStepsThisFrame) * mClock.mStepLength * mClock.mTimeScale * 1000.0f;
    streaming->Advance(static_cast<uint32_t>(std::max(0.0f, std::round(ms))));
    if (!streaming->IsIdle())
    {
        return false;
    }
    // 3.
    StreamingRequest request;
    request.mImportance = kNeutralImportance;
    request.mSpareImportance = kNeutralImportance;
    request.mFactor = 0.0f;
    request.mZoom = 1.0f;
    request.mPriority = 0;
    request.mManager = streaming;
    streaming->BeginPrestream();
    // 4. The effects of the level's impacts, before what the players see.
    request.mImportance = kNearestZoneImportance;
    ImpactEffects::Instance().PrecacheAll(&request);
    if (mGameEffectManager != nullptr)
    {
        // The game effects decide from where the players look.
        Array<Vector3> cameras;
        for (int i = 0; i < GetPlayerCount() && i < mPlayerViews.GetCount(); ++i)
        {
            if (mPlayerViews[i].mHasCamera)
            {
                cameras.Add(mPlayerViews[i].mCamera.mTransform.GetTranslation());
            }
        }
        mGameEffectManager->UpdateStreaming(&request, cameras);
    }
    request.mImportance = kNeutralImportance;
    // 5.
    for (const auto& entry : mLipSyncSet)
    {
        SubmitObject(request, entry.GetValue().Get());
    }
    // 6. Each player: the weapon pickup at hand, then, for a drawn one, what its camera sees and what the scripts say
    // spawns near it.
    CoreScript* mission = GetMissionScript();
    Array<SpawnableActor> actors;
    for (int i = 0; i < GetPlayerCount(); ++i)
    {
        const GamePlayerEntry entry = GetPlayerEntry(i);
        auto* firstPerson = RttiCast<FirstPerson>(entry.mView);
        if (entry.mActor != nullptr && firstPerson != nullptr)
        {
            if (WeaponPickupInstance* pickup = FindNearestWeaponPickup(entry.mActor->GetPosition()))
            {
                request.Reset();
                pickup->Precache(&request);
            }
        }
        if (i >= mPlayerViews.GetCount() || !mPlayerViews[i].mHasCamera)
        {
            continue;
        }
        const PlayerView& view = mPlayerViews[i];
        const Vector3 camera = view.mCamera.mTransform.GetTranslation();
        const float far = view.mCamera.mFar;
        request.mViewer = &camera;
        float speed = 0.0f;
        if (firstPerson != nullptr && firstPerson->GetOwner() != nullptr)
        {
            speed = firstPerson->GetOwner()->GetVelocity()->Length();
        }
        request.mFactor = firstPerson != nullptr ? 1000.0f / std::max(1.0f, speed) : 1000.0f;
        request.mZoom = GetCachingZoomScale(view.mCamera.mFieldOfView);
        if (mSkyScene != nullptr)
        {
            CacheSky(request, *mSkyScene, view.mCamera);
        }
        if (firstPerson != nullptr)
        {
            request.Reset();
            request.mSpareImportance = 0;
            firstPerson->Precache(&request);
        }
        CacheZones(request, Sphere(camera, far + kCameraSphereMargin), far, mLevelZoneList.get(), mZoneManager.get());
        CollectSpawnableActors(mSpawnPoints, camera, far + kCameraSphereMargin, actors);
        for (const SpawnableActor& actor : actors)
        {
            mCachedResources.Clear(false);
            String function;
            function.Format("Cache%s", StripQuotes(actor.mName).GetText());
            if (mission != nullptr && mission->GetContext().HasFunction(function.GetText()))
            {
                (void)mission->GetContext().CallFunction(function.GetText());
            }
            const Vector3 one(1.0f, 1.0f, 1.0f);
            (void)request.SetPriorityFromDistance(Box(actor.mPosition - one, actor.mPosition + one), far);
            for (const Counted<CoreObject>& resource : mCachedResources)
            {
                SubmitObject(request, resource.Get());
            }
            mCachedResources.Clear(false);
        }
        request.mViewer = nullptr;
    }
    // 7. Each object handed to "PreStream" is requested once.
    request.Reset();
    request.mSpareImportance = kPrestreamImportance;
    for (const Counted<CoreObject>& object : mPrestreamObjects)
    {
        SubmitObject(request, object.Get());
    }
    mPrestreamObjects.Clear(false);
    // 8. The entities waiting for their resources before they join the level.
    request.Reset();
    for (const PendingSpawn& pending : mPendingSpawns)
    {
        if (Entity* entity = pending.mEntity.Get())
        {
            entity->Precache(&request);
        }
    }
    // 9. The sounds the owners near the current camera will play.
    Array<WorldNode*> cameras;
    if (CameraManagerService* manager = CameraManagerService::Get())
    {
        manager->GetActiveCameras(cameras);
    }
    if (!cameras.IsEmpty() && mSoundPlayer != nullptr)
    {
        Array<Vector3> listeners;
        listeners.Add(cameras[0]->GetWorldTransform().GetTranslation());
        mSoundPlayer->RequestStreaming(listeners, request);
    }
    // 11.
    streaming->SetWaiting();
    return true;
}
