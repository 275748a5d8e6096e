// The level objects of one simulated update, on one thread: 2,000 entities on a floor of 200 x 200 (the first 20 are
// players, the rest objects), 100 box areas answering their area triggers, 500 running countdown timers, 200
// action-button triggers of which 20 have a player within reach of their object, 100 multi-triggers fed by those
// area triggers and 100 object-move functions sliding back and forth. One iteration is the trigger manager's update
// and the timers' at 1/30 s: "update_us" on the wall clock and "update_cpu_us" in the thread's processor time (the
// target is under 200). Beside it, BoxArea::FindEntities on a 4 m box
// among the same 2,000 entities: "queries_per_second" (the target is at least 200,000); and PathResource::Sample on
// 1,000 samples at random times against a plain loop over the same array that finds the same two samples and
// interpolates the position: "sample_vs_loop" (the target is at most 1.5).

#include "base/math/Box.h"
#include "base/math/Random.h"
#include "bench/weapons/WeaponsBenchGameSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/paths/PathResource.h"
#include "entity/services/GameSystemService.h"
#include "level/LevelLibrary.h"
#include "level/objects/CountdownTimer.h"
#include "level/triggers/ActionButtonTrigger.h"
#include "level/triggers/MultiTrigger.h"
#include "level/triggers/ObjectMoveFunction.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/BoxArea.h"
#include "weapons/triggers/TriggerManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

constexpr int kEntities = 2000;
constexpr int kPlayers = 20;
constexpr float kHalfFloor = 100.0f;
constexpr float kDt = 1.0f / 30.0f;

using Clock = std::chrono::steady_clock;

// The thread's processor time in microseconds: on a shared machine the wall clock also counts the other programs.
double ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) * 1e-3;
}

class BenchActor : public Actor
{
    DROVMARK_DECLARE_CLASS(BenchActor)

public:
    void SetBox(const Box& box) { mLocalBounds = box; }
};
DROVMARK_DEFINE_CLASS(BenchActor, Actor) {}

float Spread()
{
    return kHalfFloor * (2.0f * RandomFloat() - 1.0f);
}

class LevelField
{
public:
    LevelField() : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterLevel();
        (void)ClassRegistry::RegisterClass(&BenchActor::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mEntities = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mGame.mEntityManager = mEntities;
        mPreviousGame = GameSystemService::Install(&mGame);
        mTriggers = std::make_unique<TriggerManager>();
        SetRandomSeed(1357);
        PlaceEntities();
        PlaceAreas();
        PlaceButtons();
        PlaceTimersAndMovers();
        mTriggers->Update(kDt);
    }

    ~LevelField()
    {
        CountdownTimer::ClearAll();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        mTriggers.reset();
        GameSystemService::Install(mPreviousGame);
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    void Frame()
    {
        mTriggers->Update(kDt);
        CountdownTimer::UpdateAll(kDt);
        // A timer that ran out starts again, as a level's script would.
        for (CountdownTimer* timer : mTimers)
        {
            if (!timer->IsRunning())
            {
                timer->Start();
            }
        }
    }

    BoxArea* GetArea(int index) const { return mAreas[size_t(index)]; }

private:
    template <typename T>
    T* Create(bool init)
    {
        AddToDatabaseCallback add(mDatabase);
        T* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, add));
        if (init)
        {
            MsgInit message;
            (void)object->SendMessage(message);
        }
        return object;
    }

    void PlaceEntities()
    {
        for (int i = 0; i < kEntities; ++i)
        {
            auto* actor = Create<BenchActor>(false);
            const bool player = i < kPlayers;
            actor->SetFlags(player ? (kEntityActor | kEntityPlayer | kEntityCorwell) : (kEntityObject | kEntityUCF));
            actor->SetBox(Box(Vector3(-0.25f, -0.25f, 0.0f), Vector3(0.25f, 0.25f, 1.8f)));
            actor->SetPlacement(Vector3(Spread(), Spread(), 0.0f), Quaternion::Identity);
            mEntities->RefreshKdRecord(actor->GetKdRecord());
            mActors.push_back(actor);
        }
        mEntities->RebuildTree();
    }

    void PlaceAreas()
    {
        for (int i = 0; i < 100; ++i)
        {
            auto* area = Create<BoxArea>(false);
            Matrix4x4 placement = Matrix4x4::Identity;
            placement.SetRow3(0, Vector3(4.0f, 0.0f, 0.0f));
            placement.SetRow3(1, Vector3(0.0f, 4.0f, 0.0f));
            placement.SetRow3(2, Vector3(0.0f, 0.0f, 4.0f));
            placement.SetRow3(3, Vector3(Spread(), Spread(), 1.0f));
            area->SetLocalTransform(placement);
            area->SetChanged();
            mAreas.push_back(area);
            auto* trigger = Create<AreaTrigger>(false);
            trigger->SetArea(area);
            trigger->mMask = uint32_t(AreaTrigger::kByFriendly);
            trigger->SetFlank(Trigger::kFlankUpAndDown);
            MsgInit init;
            (void)trigger->SendMessage(init);
            mAreaTriggers.push_back(trigger);
        }
        // Each multi-trigger combines two of the area triggers.
        for (int i = 0; i < 100; ++i)
        {
            auto* multi = Create<MultiTrigger>(false);
            multi->mOperation = MultiTrigger::kOr;
            multi->mInputTriggers.Add(mAreaTriggers[size_t(i)]);
            multi->mInputTriggers.Add(mAreaTriggers[size_t((i + 1) % 100)]);
            MsgInit init;
            (void)multi->SendMessage(init);
        }
    }

    void PlaceButtons()
    {
        for (int i = 0; i < 200; ++i)
        {
            auto* node = Create<WorldNode>(false);
            // The first 20 stand just before a player, the others anywhere.
            const Vector3 at = i < kPlayers ? mActors[size_t(i)]->GetPosition() + Vector3(0.0f, 1.0f, 1.0f)
                                            : Vector3(Spread(), Spread(), 1.0f);
            node->SetTranslation(at.x, at.y, at.z);
            auto* button = Create<ActionButtonTrigger>(false);
            button->SetObject(node);
            button->mTriggerDistance = 1.5f;
            MsgInit init;
            (void)button->SendMessage(init);
        }
    }

    void PlaceTimersAndMovers()
    {
        for (int i = 0; i < 500; ++i)
        {
            auto* timer = Create<CountdownTimer>(false);
            timer->mDuration = 1.0f + 0.01f * float(i);
            MsgInit init;
            (void)timer->SendMessage(init);
            timer->Start();
            mTimers.push_back(timer);
        }
        // Each function slides one of the objects, driven by an area trigger, and is set off now.
        for (int i = 0; i < 100; ++i)
        {
            auto* move = Create<ObjectMoveFunction>(false);
            move->SetEntity(mActors[size_t(kPlayers + i)]);
            move->mInputTriggers.Add(mAreaTriggers[size_t(i)]);
            MsgInit init;
            (void)move->SendMessage(init);
            move->OnTriggered(nullptr, nullptr, Trigger::kLevelUp);
        }
    }

    GlobalContext mSaved;
    WeaponsBenchGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mEntities = nullptr;
    std::unique_ptr<TriggerManager> mTriggers;
    std::vector<BenchActor*> mActors;
    std::vector<BoxArea*> mAreas;
    std::vector<AreaTrigger*> mAreaTriggers;
    std::vector<CountdownTimer*> mTimers;
};

void LevelObjectsUpdate(benchmark::State& state)
{
    LevelField field;
    for (int i = 0; i < 30; ++i)
    {
        field.Frame();
    }
    Clock::duration whole{};
    double cpu = 0.0;
    long frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadCpuMicroseconds();
        field.Frame();
        cpu += ThreadCpuMicroseconds() - cpuStart;
        whole += Clock::now() - start;
        ++frames;
    }
    state.counters["update_us"] =
        frames > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(frames) : 0.0;
    state.counters["update_cpu_us"] = frames > 0 ? cpu / double(frames) : 0.0;
    state.SetLabel("one simulated update of the level objects, one thread");
}
BENCHMARK(LevelObjectsUpdate)->Unit(benchmark::kMicrosecond);

void BoxAreaFindEntities(benchmark::State& state)
{
    LevelField field;
    Array<Entity*> found;
    long queries = 0;
    long hits = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        field.GetArea(int(queries % 100))->FindEntities(found, int32_t(kEntityUCF | kEntityPlayer));
        hits += found.GetCount();
        ++queries;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["queries_per_second"] = seconds > 0.0 ? double(queries) / seconds : 0.0;
    state.counters["found_per_query"] = queries > 0 ? double(hits) / double(queries) : 0.0;
}
BENCHMARK(BoxAreaFindEntities);

// The plain loop: the first sample not before t, then the position between it and the one before.
Vector3 PlainSample(const Array<PathElement>& samples, float t)
{
    const int count = samples.GetCount();
    int next = 0;
    while (next < count && samples[next].mTime < t)
    {
        ++next;
    }
    if (next == 0)
    {
        return samples[0].mPosition;
    }
    if (next == count)
    {
        return samples[count - 1].mPosition;
    }
    const PathElement& a = samples[next - 1];
    const PathElement& b = samples[next];
    const float span = b.mTime - a.mTime;
    const float f = span > 0.0f ? (t - a.mTime) / span : 1.0f;
    return a.mPosition + (b.mPosition - a.mPosition) * f;
}

void PathSampleAgainstLoop(benchmark::State& state)
{
    Counted<PathResource> path(new PathResource());
    Array<PathElement> samples;
    for (int i = 0; i < 1000; ++i)
    {
        samples.Add(PathElement(float(i) * 0.1f, Vector3(float(i), float(i % 7), 0.0f), Quaternion::Identity));
    }
    path->SetSamples(samples);
    std::vector<float> times(4096);
    SetRandomSeed(97);
    for (float& t : times)
    {
        t = RandomFloat() * 100.0f;
    }
    Clock::duration sampled{};
    Clock::duration looped{};
    float sink = 0.0f;
    size_t at = 0;
    for (auto _ : state)
    {
        const float t = times[at++ % times.size()];
        Vector3 position;
        Quaternion rotation;
        const Clock::time_point a = Clock::now();
        path->Sample(t, position, rotation);
        const Clock::time_point b = Clock::now();
        const Vector3 plain = PlainSample(path->GetSamples(), t);
        const Clock::time_point c = Clock::now();
        sampled += b - a;
        looped += c - b;
        sink += position.x + plain.x + rotation.w;
    }
    benchmark::DoNotOptimize(sink);
    const double loopNs = std::chrono::duration<double, std::nano>(looped).count();
    state.counters["sample_vs_loop"] =
        loopNs > 0.0 ? std::chrono::duration<double, std::nano>(sampled).count() / loopNs : 0.0;
}
BENCHMARK(PathSampleAgainstLoop);

} // namespace
