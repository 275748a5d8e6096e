/*
 * Turns spawn points, player cameras and script calls into streaming submissions, reusing one
 * StreamingRequest whose importance and viewer change from group to group. CacheResources advances
 * the manager's time, then leaves unless the manager is idle; impact effects, lip-sync entries,
 * actors near each camera and pre-stream objects follow in that order. CollectSpawnableActors
 * supplies the nearby names, and a script function named after each may leave resources in
 * mCachedResources.
 */
#include "base/math/Box.h"
#include "core/object/GlobalContext.h"
#include "core/script/CoreScript.h"
#include "core/streaming/Resource.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "game/GameSystem.h"
#include "weapons/SpawnPoint.h"
#include "weapons/damage/ImpactEffects.h"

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

void SubmitObject(StreamingRequest& request, CoreObject* object)
{
    if (auto* resource = RttiCast<Resource>(object))
    {
        request.Submit(resource);
    }
}

// A name in double quotes stands for itself.
String StripQuotes(const String& name)
{
    const int length = name.GetLength();
    const char* text = name.GetText();
    // The length test keeps a lone quote from counting as both ends: Mid would then be asked for
    // -1 characters.
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"')
    {
        return String(name.Mid(1, length - 2));
    }
    return name;
}
} // namespace

// Splits the far distance into eight equal steps. At 30 of 100, floor(2.4) is 2 and the result
// 0x8005; the last step gives 0x8000, and from the far distance on it is 0x4000. The negated
// comparisons also send NaN to the far value.
uint32_t GameSystem::ZoneCacheImportance(float zoneDistance, float farDistance)
{
    if (!(farDistance > 0.0f) || !(zoneDistance >= 0.0f))
    {
        return kFarZoneImportance;
    }
    const float steps = std::floor(zoneDistance * 8.0f / farDistance);
    return steps < 8.0f ? kNearestZoneImportance - static_cast<uint32_t>(steps) : kFarZoneImportance;
}

// Gives one entry per name, placed at its nearest spawn point strictly inside the radius. If
// points at 40 and then 10 name the same actor, the entry made at 40 is moved to the one at 10; on
// a tie the first stays.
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

bool GameSystem::CacheResources(const MsgUpdate&)
{
    StreamingManager* streaming = gGlobalContext.mStreamingManager;
    if (streaming == nullptr)
    {
        return false;
    }
    // 1, 2.
    const float ms = float(mClock.mStepsThisFrame) * mClock.mStepLength * mClock.mTimeScale * 1000.0f;
    // Time advances even on frames where the manager is busy. Two steps of 1/60 second at scale 1
    // give 33 ms; a negative result is clamped to 0 before the unsigned cast.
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
    request.mImportance = kNeutralImportance;
    // 5.
    for (const auto& entry : mLipSyncSet)
    {
        SubmitObject(request, entry.GetValue().Get());
    }
    // 6. Each drawn player's camera: what the scripts say spawns near it.
    CoreScript* mission = GetMissionScript();
    Array<SpawnableActor> actors;
    for (int i = 0; i < GetPlayerCount() && i < mPlayerViews.GetCount(); ++i)
    {
        const PlayerView& view = mPlayerViews[i];
        if (!view.mHasCamera)
        {
            continue;
        }
        const Vector3 camera = view.mCamera.mTransform.GetTranslation();
        const float far = view.mCamera.mFar;
        // Points at a local of this loop pass, so it must be set back to null before the pass
        // ends.
        request.mViewer = &camera;
        request.mFactor = 1000.0f;
        CollectSpawnableActors(mSpawnPoints, camera, far + kCameraSphereMargin, actors);
        for (const SpawnableActor& actor : actors)
        {
            // Emptied before the script call, so that only what this actor's function leaves is
            // submitted at this actor's priority.
            mCachedResources.Clear(false);
            String function;
            function.Format("Cache%s", StripQuotes(actor.mName).GetText());
            if (mission != nullptr && mission->GetContext().HasFunction(function.GetText()))
            {
                (void)mission->GetContext().CallFunction(function.GetText());
            }
            // The actor is only a point, so a box of 2 units a side around it is measured. The
            // priority must be set before the submissions below.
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
    // Dropping the list is what keeps the next pass from requesting the same objects again.
    mPrestreamObjects.Clear(false);
    // 11.
    streaming->SetWaiting();
    return true;
}
