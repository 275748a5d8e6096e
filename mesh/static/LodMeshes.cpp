#include "mesh/static/LodMeshes.h"

#include "core/object/GlobalContext.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/static/LodSelection.h"
#include "mesh/static/StaticMeshResources.h"
#include "render/DrawList.h"

bool IsAnyLodResident(const LodMeshList& list, StreamingManager& manager)
{
    for (int32_t i = 0; i < list.GetLodCount(); ++i)
    {
        Resource* mesh = list.GetLodResource(i);
        if (mesh != nullptr && manager.IsResident(mesh))
        {
            return true;
        }
    }
    return false;
}

int32_t FindResidentLod(const LodMeshList& list, int32_t level, StreamingManager* manager)
{
    if (manager == nullptr)
    {
        // With no manager to ask, the level counts as resident, even if its entry is null.
        return level;
    }
    return FindResidentLevel(level, list.GetLodCount(),
                             [&](int32_t i)
                             {
                                 Resource* mesh = list.GetLodResource(i);
                                 return mesh != nullptr && manager->IsResident(mesh);
                             });
}

int32_t SelectResidentLod(const LodMeshList& list, const Array<float>& lodInfo, const Vector3* viewpoint,
                          const Box& bounds)
{
    const int32_t level = SelectLodLevel(lodInfo, viewpoint, bounds, DrawList::GetDistanceScale());
    StreamingManager* manager = gGlobalContext.mStreamingManager;
    if (manager == nullptr)
    {
        return level;
    }
    const int32_t resident = FindResidentLod(list, level, manager);
    if (resident >= 0 && resident != level)
    {
        // The stand-in must not be evicted while it draws in the wanted level's place.
        manager->Touch(list.GetLodResource(resident));
    }
    return resident;
}

void PrefetchLods(LodMeshList& list, const Array<float>& lodInfo, StreamingRequest& request, const Box& bounds)
{
    const uint32_t entry = request.mImportance;
    const uint16_t priority = request.mPriority;
    const int count = lodInfo.GetCount();
    Array<uint16_t> priorities;
    priorities.SetCount(count);
    // An empty list without a viewer still answers level 0, which is why wanted is compared with
    // count below before it is used as an index.
    const int32_t wanted = ComputeLodPriorities(request, lodInfo, bounds, priorities.GetData());
    int32_t fallback = wanted >= 0 ? FindResidentLod(list, wanted, request.mManager) : -1;
    if (fallback == wanted)
    {
        fallback = -1;
    }
    // Levels beyond the priority list (a list shorter than the meshes) keep the request's own priority.
    if (fallback >= 0 && fallback < count && wanted < count)
    {
        // With level 0 wanted and only level 2 resident, level 2 takes over level 0's priority, so
        // what is on screen is as urgent as what replaces it.
        priorities[fallback] = priorities[wanted];
    }
    for (int32_t i = 0; i < list.GetLodCount(); ++i)
    {
        if (list.GetLodResource(i) == nullptr)
        {
            continue;
        }
        request.mImportance = (i == wanted || i == fallback) ? entry : request.mSpareImportance;
        // An own priority of 40 under a request of 100 goes out as 100; one of 120 stays 120.
        const uint16_t own = i < count ? priorities[i] : 0;
        request.mPriority = own > priority ? own : priority;
        list.PrefetchLod(i, request);
    }
    request.mImportance = entry;
    request.mPriority = priority;
}
