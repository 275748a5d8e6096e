// The zone manager's portal walk for one view of a level of 64 rooms (an 8 by 8 grid, 4 meshes each) joined by 150
// portals: the occluder volumes chosen, the walk from the eye's room through every door in view with narrowed
// volumes, and the visible set handed to a queue that only counts, on one thread. Four views from different rooms
// and directions are drawn in turn.

#include "base/math/ConvexVolume.h"
#include "base/math/ViewFrustum.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/queue/RenderQueue.h"
#include "lighting/zones/Occluder.h"
#include "lighting/zones/Portal.h"
#include "lighting/zones/Zone.h"
#include "lighting/zones/ZoneManager.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/DrawableRenderState.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// The benchmark builds one Level before timing starts, then draws its four stored views in
// rotation through the zone manager. Each draw hands what it finds to a CountingQueue, whose count
// is added up after the draw. The level holds a reference to every object it creates until its
// destructor has emptied the manager and the database.
constexpr int kGrid = 8;
constexpr float kRoom = 10.0f;
constexpr float kHeight = 5.0f;
constexpr int kPortals = 150;
constexpr int kViews = 4;

// A mesh that is only a box and a render state. Draw does nothing, so no drawing work enters the
// timing.
class BenchMesh : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(BenchMesh)

public:
    void Draw(RenderView*) override {}
    // Grows the caller's box rather than replacing it, so whatever the box already covers stays in
    // the result.
    void GetBounds(Box& bounds) override { bounds.Extend(mBox); }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

    Box mBox;
    DrawableRenderState mState;
};

// Begin clears the count but End leaves it standing, so the benchmark can read a draw's total once
// Draw has returned.
class CountingQueue : public RenderQueue
{
public:
    void Begin(const RenderView&) override { mCount = 0; }
    void End(const RenderView&) override { benchmark::DoNotOptimize(mCount); }
    void Add(DrawableObject*, const IntRect*, uint32_t) override { ++mCount; }

    int mCount = 0;
};

// Keeps the corners in the order given. They must run round the edge, and their order sets which
// way the polygon faces.
SimplePolygon Rectangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    SimplePolygon polygon;
    for (const Vector3& p : {a, b, c, d})
    {
        polygon.mPoints.Add(p);
    }
    return polygon;
}

// Must stay where it was built: each view points to a volume inside the same object, so a copy's
// views would still point into the original.
struct Level
{
    Level()
    {
        for (int i = 0; i < kGrid; ++i)
        {
            for (int j = 0; j < kGrid; ++j)
            {
                Zone* zone = Hold(new Zone());
                // Room (i, j) spans x from 10i and y from 10j, so room (3, 4) starts at (30, 40)
                // and has id 28. The portals below compute the same ids.
                zone->mZoneId = i * kGrid + j;
                Array<CoreObject*> meshes;
                const float x = kRoom * i;
                const float y = kRoom * j;
                // Floor, two walls, a crate.
                const Box boxes[] = {
                    Box(Vector3(x, y, 0), Vector3(x + kRoom, y + kRoom, 0.2f)),
                    Box(Vector3(x, y, 0), Vector3(x + 0.2f, y + kRoom, kHeight)),
                    Box(Vector3(x, y, 0), Vector3(x + kRoom, y + 0.2f, kHeight)),
                    Box(Vector3(x + 3, y + 6, 0), Vector3(x + 4, y + 7, 1)),
                };
                for (const Box& box : boxes)
                {
                    BenchMesh* mesh = Hold(new BenchMesh());
                    mesh->mBox = box;
                    meshes.Add(mesh);
                }
                zone->SetStaticMeshes(meshes, 1);
                mDatabase.AddObject(zone);
            }
        }
        // The grid loop adds 2 * 8 * 7 = 112 doors, which leaves 38 for the loop after it.
        int portals = 0;
        for (int i = 0; i < kGrid; ++i)
        {
            for (int j = 0; j + 1 < kGrid; ++j)
            {
                // Along y from room (i, j) to (i, j + 1), and along x from room (j, i) to (j + 1, i).
                const float x = kRoom * i;
                const float y = kRoom * (j + 1);
                AddPortal(
                    i * kGrid + j, i * kGrid + j + 1,
                    Rectangle(Vector3(x + 4, y, 0), Vector3(x + 6, y, 0), Vector3(x + 6, y, 3), Vector3(x + 4, y, 3)));
                // Here y is the door's x coordinate and x its offset along y: i = 2, j = 3 joins
                // rooms 26 and 34 at x = 40, with y from 24 to 26. The corners run up first, not
                // sideways, so that by the right-hand rule this door also faces its front room,
                // the one with the lower id.
                AddPortal(
                    j * kGrid + i, (j + 1) * kGrid + i,
                    Rectangle(Vector3(y, x + 4, 0), Vector3(y, x + 4, 3), Vector3(y, x + 6, 3), Vector3(y, x + 6, 0)));
                portals += 2;
            }
        }
        // Second doors along y until the level has its 150 portals.
        for (int k = 0; portals < kPortals; ++k, ++portals)
        {
            // k runs from 0 to 37: every i for j = 0 to 3, then i = 0 to 5 for j = 4. These doors
            // span 1 to 2.5 along the wall and so stay clear of the first ones at 4 to 6.
            const int i = k % kGrid;
            const int j = k / kGrid;
            const float x = kRoom * i;
            const float y = kRoom * (j + 1);
            AddPortal(i * kGrid + j, i * kGrid + j + 1,
                      Rectangle(Vector3(x + 1, y, 0), Vector3(x + 2.5f, y, 0), Vector3(x + 2.5f, y, 3),
                                Vector3(x + 1, y, 3)));
        }
        Occluder* pillar = Hold(new Occluder());
        // Stands in room (3, 4), straight ahead of the first view's eye at (35, 32) and behind the
        // door at y = 40.
        pillar->mPolygon = Rectangle(Vector3(33, 45, 0), Vector3(37, 45, 0), Vector3(37, 45, 4), Vector3(33, 45, 4));
        mDatabase.AddObject(pillar);
        // Runs after the last AddObject, so that the database it is given holds the whole level.
        mManager.Rebuild(mDatabase);

        const Vector3 eyes[kViews] = {Vector3(35, 32, 1.7f), Vector3(5, 5, 1.7f), Vector3(52, 12, 1.7f),
                                      Vector3(75, 75, 1.7f)};
        const Vector3 directions[kViews] = {Vector3(0, 1, 0), Vector3(0.6f, 0.8f, 0), Vector3(-1, 0, 0),
                                            Vector3(-0.8f, -0.6f, 0)};
        for (int v = 0; v < kViews; ++v)
        {
            ViewFrustum frustum;
            frustum.Set(eyes[v], directions[v], Vector3(0, 0, 1), ViewPerspective, 0.1f, 200.0f, 75.0f, 4.0f / 3.0f);
            ConvexVolume::Build(mVolumes[v], frustum);
            mViews[v].mEyePosition = eyes[v];
            mViews[v].mDepthAxis = directions[v];
            mViews[v].mViewVolume = &mVolumes[v];
        }
    }
    ~Level()
    {
        // The references in mHeld keep every object alive while the manager and then the database
        // are emptied, so they are released last.
        mManager.Rebuild(mEmpty);
        mDatabase.RemoveAllObjects();
        for (CoreObject* object : mHeld)
        {
            object->Release();
        }
    }

    template <typename T>
    T* Hold(T* object)
    {
        object->AddRef();
        mHeld.push_back(object);
        return object;
    }

    void AddPortal(int front, int back, const SimplePolygon& polygon)
    {
        Portal* portal = Hold(new Portal());
        portal->mFrontZoneId = front;
        portal->mBackZoneId = back;
        portal->mPolygon.mPolygon = polygon;
        mDatabase.AddObject(portal);
    }

    ObjectDatabase mDatabase;
    ObjectDatabase mEmpty;
    ZoneManager mManager;
    std::vector<CoreObject*> mHeld;
    ConvexVolume mVolumes[kViews];
    RenderView mViews[kViews];
};

void BM_PortalWalkPerView(benchmark::State& state)
{
    Level level;
    CountingQueue queue;
    int view = 0;
    int32_t stamp = 0;
    int64_t seen = 0;
    int64_t depth = 0;
    for (auto _ : state)
    {
        RenderView& current = level.mViews[view];
        // The four views are used again and again, but no two draws share a stamp; the first is 1.
        current.mDrawStamp = ++stamp;
        level.mManager.Draw(current, queue);
        seen += queue.mCount;
        depth += level.mManager.GetDeepestVisit();
        view = (view + 1) % kViews;
    }
    state.counters["zones"] = level.mManager.GetZones().GetCount();
    state.counters["portals"] = level.mManager.GetPortals().GetCount();
    // The averages are per draw. The views weigh equally only if the iterations are a multiple of
    // four: six would count the first two views twice.
    const double views = static_cast<double>(state.iterations());
    state.counters["drawn per view"] = benchmark::Counter(static_cast<double>(seen) / views);
    state.counters["rooms deep"] = benchmark::Counter(static_cast<double>(depth) / views);
}
BENCHMARK(BM_PortalWalkPerView)->Unit(benchmark::kMicrosecond);

} // namespace

DROVMARK_DEFINE_CLASS(BenchMesh, CoreObject)
{
    // The line above names only CoreObject, so the second base is listed here.
    DROVMARK_BASE(DrawableObject);
}
