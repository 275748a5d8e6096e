/*
 * Picks a spawn point for a faction, either at random or in turn while keeping away from the
 * players. Both choices first filter the level's points into a candidate list and fall back to the
 * level's first point when it is empty. The choice in turn keeps its place in an index owned by
 * the caller.
 */
#include "game/system/SpawnPointSelection.h"

#include "base/math/Random.h"
#include "weapons/SpawnPoint.h"

#include <cfloat>

namespace
{

constexpr float kFreeDistance = 5.0f;
constexpr int kTries = 5;

void CollectCandidates(const Array<SpawnPoint*>& points, bool ucf, bool draskari, Array<SpawnPoint*>& candidates)
{
    if (!ucf && !draskari)
    {
        ucf = true;
        draskari = true;
    }
    for (SpawnPoint* point : points)
    {
        const uint32_t flags = point->GetMultiplayerFlags();
        // One test covers both factions, so a point that serves both is added once and gets no
        // double weight.
        if ((ucf && (flags & SpawnPoint::kUcf) != 0) || (draskari && (flags & SpawnPoint::kDraskari) != 0))
        {
            candidates.Add(point);
        }
    }
}

} // namespace

SpawnPoint* ChooseRandomSpawnPoint(const Array<SpawnPoint*>& points, bool ucf, bool draskari)
{
    Array<SpawnPoint*> candidates;
    CollectCandidates(points, ucf, draskari, candidates);
    if (candidates.GetCount() == 0)
    {
        return points.GetCount() != 0 ? points[0] : nullptr;
    }
    const uint32_t state = RandomStep();
    // With a state of 0xA07 and 4 candidates, 10 mod 4 picks index 2.
    return candidates[int((state >> 8) % uint32_t(candidates.GetCount()))];
}

SpawnPoint* ChooseNextFreeSpawnPoint(const Array<SpawnPoint*>& points, bool ucf, bool draskari, int32_t& next,
                                     const Array<Vector3>& players)
{
    Array<SpawnPoint*> candidates;
    CollectCandidates(points, ucf, draskari, candidates);
    if (candidates.GetCount() == 0)
    {
        return points.GetCount() != 0 ? points[0] : nullptr;
    }
    SpawnPoint* chosen = nullptr;
    // With 3 candidates and `next` at 2 the tries visit 2, 0, 1, 2, 0 and leave `next` at 1.
    for (int tries = 0; tries < kTries; ++tries)
    {
        // The index is shared by calls with other candidate lists: it may lie past this one's end (or below 0).
        if (next > candidates.GetCount() - 1 || next < 0)
        {
            next = 0;
        }
        chosen = candidates[next++];
        const Vector3 position = chosen->GetWorldTransform().GetTranslation();
        // Without players this value stays and the first candidate tried is taken.
        float nearest = FLT_MAX;
        for (const Vector3& player : players)
        {
            const float distance = (position - player).Length();
            nearest = distance < nearest ? distance : nearest;
        }
        if (nearest >= kFreeDistance)
        {
            break;
        }
    }
    return chosen;
}
