// The entity manager of a level of 2,000 plain entities (a box of a metre each, a quarter of them AI actors, the
// others objects) over 200 m x 200 m, a few storeys high, with one active camera. Timed on one thread: the six passes
// of one frame; box (8 m) and sphere (5 m radius) queries by flag mask, items per second being queries per second;
// one removal pass that takes 100 dead entities out of the level (their removal sweeps visit every other entity).

#include "base/math/Box.h"
#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/WorldNode.h"
#include "entity/EntityLibrary.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/services/CameraManagerService.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int kEntities = 2000;
constexpr int kRemoved = 100;
constexpr float kLevelHalfSize = 100.0f;
constexpr float kLevelHeight = 20.0f;
constexpr int kQueries = 1024;
constexpr float kDt = 1.0f / 30.0f;
constexpr uint32_t kMasks[] = {kEntityActor, kEntityObject, kEntityAI | kEntityPlayer};

// The least concrete entity: bounds, and phases that do nothing; its Update is the entity's own (the sound list).
class BenchEntity : public Entity
{
    DROVMARK_DECLARE_CLASS(BenchEntity)

public:
    float GetDrawDistance() override { return -1.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    const Box* GetLocalBounds() override { return &mLocalBounds; }
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float* result) override { *result = 0.0f; }

    Box mLocalBounds{Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)};
};

DROVMARK_DEFINE_CLASS(BenchEntity, Entity) {}

class OneCamera : public CameraManagerService
{
public:
    OneCamera() { mCamera.SetTranslation(0.0f, -kLevelHalfSize, 2.0f); }
    void GetActiveCameras(Array<WorldNode*>& out) override { out.Add(&mCamera); }

    WorldNode mCamera;
};

class Level
{
public:
    Level() : mSaved(gGlobalContext), mRandom(2026)
    {
        RegisterEntity();
        BenchEntity::StaticClassDescriptor.EnsureRegistered();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mPreviousCameras = CameraManagerService::Install(&mCameras);
        for (int i = 0; i < kEntities; ++i)
        {
            mEntities.push_back(AddEntity(i));
        }
        mManager->RebuildTree();
        std::uniform_real_distribution<float> across(-kLevelHalfSize, kLevelHalfSize);
        std::uniform_real_distribution<float> up(0.0f, kLevelHeight);
        for (int i = 0; i < kQueries; ++i)
        {
            mQueryPoints.push_back(Vector3(across(mRandom), across(mRandom), up(mRandom)));
        }
    }
    ~Level()
    {
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        CameraManagerService::Install(mPreviousCameras);
        gGlobalContext.Assign(mSaved);
    }

    // A new entity somewhere in the level, in the database and, once the tree is built, in the tree.
    Entity* AddEntity(int serial)
    {
        std::uniform_real_distribution<float> across(-kLevelHalfSize, kLevelHalfSize);
        std::uniform_real_distribution<float> up(0.0f, kLevelHeight);
        BenchEntity* entity = new BenchEntity();
        entity->SetFlags(serial % 4 == 0 ? kEntityActor | kEntityAI | 0x200u : kEntityObject);
        entity->SetPlacement(Vector3(across(mRandom), across(mRandom), up(mRandom)), Quaternion::Identity);
        mDatabase->AddObject(entity);
        mManager->RefreshKdRecord(entity->GetKdRecord());
        return entity;
    }

    GlobalContext mSaved;
    std::mt19937 mRandom;
    OneCamera mCameras;
    CameraManagerService* mPreviousCameras = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    // Plain pointers: the manager holds the entities.
    std::vector<Entity*> mEntities;
    std::vector<Vector3> mQueryPoints;
};

void FramePasses(benchmark::State& state)
{
    Level level;
    for (auto _ : state)
    {
        EntityManager& manager = *level.mManager;
        manager.UpdatePass(kDt);
        manager.PhaseZeroPass(kDt);
        manager.LatePass(kDt);
        manager.PostPass(kDt);
        manager.ViewPass(kDt);
        manager.FinalPhasePass(kDt);
    }
    state.counters["entities"] = double(level.mManager->GetUpdateList().GetCount());
}
BENCHMARK(FramePasses)->Unit(benchmark::kMicrosecond);

// One query per round, around the next of the level's query points, with the next mask.
template <typename Query>
void RunQueries(benchmark::State& state, Query query)
{
    Level level;
    Array<Entity*> found;
    int index = 0;
    int64_t reported = 0;
    for (auto _ : state)
    {
        query(*level.mManager, level.mQueryPoints[size_t(index % kQueries)], kMasks[index % 3], found);
        reported += found.GetCount();
        ++index;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = double(reported) / double(state.iterations());
}

void BoxQueries(benchmark::State& state)
{
    RunQueries(state,
               [](EntityManager& manager, const Vector3& centre, uint32_t mask, Array<Entity*>& found)
               {
                   const Vector3 half(4.0f, 4.0f, 4.0f);
                   manager.QueryBox(Box(centre - half, centre + half), found, mask, true);
               });
}
BENCHMARK(BoxQueries);

void SphereQueries(benchmark::State& state)
{
    RunQueries(state, [](EntityManager& manager, const Vector3& centre, uint32_t mask, Array<Entity*>& found)
               { manager.QuerySphere(Sphere(centre, 5.0f), found, mask, true); });
}
BENCHMARK(SphereQueries);

// Each round kills 100 entities, times the removal pass that takes them out, and puts 100 new ones in their place.
void RemovalPass(benchmark::State& state)
{
    Level level;
    int serial = kEntities;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kRemoved; ++i)
        {
            std::uniform_int_distribution<size_t> pick(0, level.mEntities.size() - 1);
            size_t victim = pick(level.mRandom);
            level.mEntities[victim]->Kill();
            level.mEntities[victim] = level.mEntities.back();
            level.mEntities.pop_back();
        }
        state.ResumeTiming();
        level.mManager->RemoveFinished(false, false);
        state.PauseTiming();
        for (int i = 0; i < kRemoved; ++i)
        {
            level.mEntities.push_back(level.AddEntity(serial++));
        }
        state.ResumeTiming();
    }
    state.counters["entities"] = double(level.mManager->GetUpdateList().GetCount());
}
BENCHMARK(RemovalPass)->Unit(benchmark::kMillisecond);
} // namespace
