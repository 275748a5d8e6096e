#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"

#include <cstdint>

class Resource;
class StreamingManager;
struct StreamingRequest;

// The residency side of a level-of-detail mesh, shared by the static and the skinned ones: which level draws while the
// wanted one is still streaming, and how the levels are prefetched. The levels are reached through LodMeshList, so the
// one copy serves either kind of mesh. Main thread only.

class LodMeshList
{
public:
    virtual int32_t GetLodCount() const = 0;
    // The level's mesh, or null (a null level is never resident: it has nothing to draw).
    virtual Resource* GetLodResource(int32_t level) const = 0;
    // The level's own prefetch with the request as it stands.
    virtual void PrefetchLod(int32_t level, StreamingRequest& request) = 0;

protected:
    ~LodMeshList() = default;
};

// True when some level is resident.
bool IsAnyLodResident(const LodMeshList& list, StreamingManager& manager);
// The wanted level when resident, else the nearest coarser resident one, else the nearest finer one; -1 for none.
// Without a manager, the level itself.
int32_t FindResidentLod(const LodMeshList& list, int32_t level, StreamingManager* manager);
// The level to draw for a viewer at the point (null: level 0) and bounds: the selected level, or with the global
// streaming manager its nearest resident stand-in (touched so that it stays), -1 when none is resident.
int32_t SelectResidentLod(const LodMeshList& list, const Array<float>& lodInfo, const Vector3* viewpoint,
                          const Box& bounds);
// Prefetches every level: the wanted level and its resident stand-in under the request's entry, the others under its
// spare entry, each with the larger of its own priority and the request's; the request is put back afterwards.
void PrefetchLods(LodMeshList& list, const Array<float>& lodInfo, StreamingRequest& request, const Box& bounds);

// The list over an array of counted mesh references and a prefetch call of the mesh kind.
template <typename Mesh, typename Prefetch>
class LodMeshArray final : public LodMeshList
{
public:
    LodMeshArray(const Array<Mesh*>& meshes, Prefetch prefetch) : mMeshes(meshes), mPrefetch(prefetch) {}
    int32_t GetLodCount() const override { return mMeshes.GetCount(); }
    Resource* GetLodResource(int32_t level) const override { return mMeshes[level]; }
    void PrefetchLod(int32_t level, StreamingRequest& request) override { mPrefetch(*mMeshes[level], request); }

private:
    const Array<Mesh*>& mMeshes;
    Prefetch mPrefetch;
};

template <typename Mesh>
auto MakeLodMeshArray(const Array<Mesh*>& meshes)
{
    auto none = [](Mesh&, StreamingRequest&) {};
    return LodMeshArray<Mesh, decltype(none)>(meshes, none);
}

template <typename Mesh, typename Prefetch>
LodMeshArray<Mesh, Prefetch> MakeLodMeshArray(const Array<Mesh*>& meshes, Prefetch prefetch)
{
    return LodMeshArray<Mesh, Prefetch>(meshes, prefetch);
}
