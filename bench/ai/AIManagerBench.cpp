// The AI manager's own cost. One iteration of "UpdateWorld" is one second of a level at 60 Hz: 60 world updates with
// 200 individuals (thinking every 0.2 s) and 20 squads (every 0.5 s), whose think is the base agent's with no goals
// plus a counter. In the same run a bare loop makes the same agents' think calls, the same number per step, round the
// lists; "manager_us_per_step" and "bare_us_per_step" are the two per step and "ratio" the first over the second.
// "FindIndividual" looks names up among 200 individuals, each of them in turn (items are lookups). "StimulusUpdate" is
// one update of a full pool of 100 live stimuli, half of them without end and half counting down (refilled as they
// go, outside the timing). "UpdateWorldFeedback" is the game manager's same second of the same level with its player
// and buddy feedback after each world update: a scripted player who fires every step, hits every half second and kills
// every two seconds while walking, with three buddies at 3, 10 and 30 m whose agents have no voice (so the lines are
// chosen but nobody is found to say them, as on most steps); "base_us_per_step" is the engine's step,
// "feedback_us_per_step" the feedback's and "ratio" the second over the first.

#include "ai/AILibrary.h"
#include "ai/agents/AIAgent.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/bodies/game/AIManagerZor.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIStimulusManager.h"
#include "base/containers/Counted.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kIndividuals = 200;
constexpr int kSquads = 20;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kStepsPerIteration = 60;

class BenchAgent : public AIAgent
{
public:
    explicit BenchAgent(const String& name) { mName = name; }
    void Update(const AITimeSlice& slice) override
    {
        ++mThinks;
        AIAgent::Update(slice);
    }
    void ForgetObject(const AIObjectRef&) override {}
    void OnAgentRemoved(AIAgent*) override {}
    void ForgetEntity(Entity*) override {}
    void OnIndividualDisabled(const AIObjectRef&) override {}
    bool IsGoingToSleep() override { return false; }
    bool IsSleeping() override { return false; }
    void WakeUp() override {}
    void CommunicateThreatsTo(AIAgent*) override {}
    void CommunicateThreatTo(AIAgent*, AIThreat*) override {}
    void ReceiveThreat(AIThreat*) override {}
    AIObjectRef GetOwnObject() const override { return mOwnObject; }
    void CountNearMiss() override { ++mNearMisses; }

    using AIAgent::mName;
    int64_t mThinks = 0;
    AIObjectRef mOwnObject;
    int64_t mNearMisses = 0;
};

// An object of a faction at a position, as the near-miss pass reads it.
class Placed : public CoreObject
{
public:
    Vector3 mAt;
    AIFaction* mFaction = nullptr;
};

class PlacedInterface : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    CoreObject* GetFaction(CoreObject* object) const override { return static_cast<Placed*>(object)->mFaction; }
    Vector3 GetPosition(CoreObject* object) const override { return static_cast<Placed*>(object)->mAt; }
};

class BenchManager : public AIManager
{
public:
    AIObjectRef GetObjectRefByName(const String&) override { return AIObjectRef(); }
    AIObjectRef GetObjectRefOf(CoreObject*) override { return AIObjectRef(); }
    void SendScriptEvent(AIAgent*, const String&) override {}
};

// The game's manager with a scripted player and buddies in place of the game description's.
class FeedbackManager : public AIManagerZor
{
public:
    bool GetFeedbackPlayer(FeedbackPlayer& player, Array<FeedbackBuddy>& buddies) override
    {
        player = mPlayer;
        buddies = mBuddies;
        return true;
    }

    FeedbackPlayer mPlayer;
    Array<FeedbackBuddy> mBuddies;
};

template <typename Manager>
struct LevelOf
{
    LevelOf()
    {
        RegisterAI();
        for (int i = 0; i < kIndividuals; ++i)
        {
            individuals.emplace_back(new BenchAgent(String(("soldier" + std::to_string(i)).c_str())));
            manager->AddAgent(individuals.back().Get());
        }
        for (int i = 0; i < kSquads; ++i)
        {
            squads.emplace_back(new BenchAgent(String(("squad" + std::to_string(i)).c_str())));
            manager->AddSquad(squads.back().Get());
        }
        manager->ResetClocks(0.0f);
    }

    Counted<Manager> manager{new Manager()};
    std::vector<Counted<BenchAgent>> individuals;
    std::vector<Counted<BenchAgent>> squads;
};
using Level = LevelOf<BenchManager>;

// The same agents' thinks, as many per step as the slices make, round the list; the fraction carries over.
struct BareLoop
{
    void Step(std::vector<Counted<BenchAgent>>& agents, float perStep, float now, float period)
    {
        owed += perStep;
        const AITimeSlice slice{now, period};
        while (owed >= 1.0f)
        {
            agents[next]->Update(slice);
            next = (next + 1) % agents.size();
            owed -= 1.0f;
        }
    }

    float owed = 0.0f;
    size_t next = 0;
};

void BM_UpdateWorld(benchmark::State& state)
{
    Level level;
    BareLoop bareIndividuals;
    BareLoop bareSquads;
    const float individualsPerStep = kIndividuals * kStep / AIManager::kIndividualPeriod;
    const float squadsPerStep = kSquads * kStep / AIManager::kSquadPeriod;
    float now = 0.0f;
    Clock::duration managerTime{};
    Clock::duration bareTime{};
    int64_t steps = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kStepsPerIteration; ++i)
        {
            now += kStep;
            level.manager->UpdateWorld(now);
        }
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < kStepsPerIteration; ++i)
        {
            bareSquads.Step(level.squads, squadsPerStep, now, AIManager::kSquadPeriod);
            bareIndividuals.Step(level.individuals, individualsPerStep, now, AIManager::kIndividualPeriod);
        }
        const Clock::time_point end = Clock::now();
        managerTime += middle - start;
        bareTime += end - middle;
        steps += kStepsPerIteration;
    }
    int64_t thinks = 0;
    for (const Counted<BenchAgent>& agent : level.individuals)
    {
        thinks += agent->mThinks;
    }
    benchmark::DoNotOptimize(thinks);
    const double managerUs = std::chrono::duration<double, std::micro>(managerTime).count() / double(steps);
    const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / double(steps);
    state.counters["manager_us_per_step"] = managerUs;
    state.counters["bare_us_per_step"] = bareUs;
    state.counters["ratio"] = bareUs > 0.0 ? managerUs / bareUs : 0.0;
}
BENCHMARK(BM_UpdateWorld)->Unit(benchmark::kMicrosecond);

void BM_FindIndividual(benchmark::State& state)
{
    Level level;
    std::vector<String> names;
    for (const Counted<BenchAgent>& agent : level.individuals)
    {
        names.push_back(agent->mName);
    }
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(level.manager->FindIndividual(names[next]));
        next = (next + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindIndividual);

void BM_StimulusUpdate(benchmark::State& state)
{
    AIStimulusManager pool;
    float now = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = pool.GetLiveCount(); i < AIStimulusManager::kPoolSize; ++i)
        {
            (void)pool.PostSound(Vector3(), AIObjectRef(), 4, 4, 0, (i % 2) != 0 ? -1.0f : 1.0f, 0.5f, 6.0f, 15.0f,
                                 now);
        }
        state.ResumeTiming();
        now += AIManager::kStimulusPeriod;
        pool.Update(AIManager::kStimulusPeriod, AIManager::kStimulusPeriod, now);
        benchmark::DoNotOptimize(pool.GetLive());
    }
}
BENCHMARK(BM_StimulusUpdate);

// One frame's near misses: 32 individuals of one faction, 500 bullet segments of a shooter hostile to them.
void BM_CountNearMisses(benchmark::State& state)
{
    RegisterAI();
    constexpr int kTargets = 32;
    constexpr int kSegments = 500;
    Counted<BenchManager> manager(new BenchManager());
    AIManagerService* previous = AIManagerService::Install(manager.Get());
    Counted<AIFaction> blue(new AIFaction());
    Counted<AIFaction> red(new AIFaction());
    blue->mEnemies.Add(red.Get());
    PlacedInterface placed;
    std::vector<Counted<Placed>> objects;
    std::vector<Counted<BenchAgent>> targets;
    for (int i = 0; i < kTargets; ++i)
    {
        objects.emplace_back(new Placed());
        objects.back()->mAt = Vector3(static_cast<float>(i % 8) * 6.0f, static_cast<float>(i / 8) * 6.0f, 0.0f);
        objects.back()->mFaction = red.Get();
        targets.emplace_back(new BenchAgent(String(("soldier" + std::to_string(i)).c_str())));
        targets.back()->mOwnObject = AIObjectRef(&placed, objects.back().Get());
        manager->AddAgent(targets.back().Get());
    }
    Counted<Placed> shooterObject(new Placed());
    shooterObject->mFaction = blue.Get();
    const AIObjectRef shooter(&placed, shooterObject.Get());
    // As the game's manager runs it: one pass per frame, or (the peer) each segment on its own.
    const bool pass = state.range(0) != 0;
    for (auto _ : state)
    {
        if (pass)
        {
            manager->BeginNearMissPass();
        }
        for (int i = 0; i < kSegments; ++i)
        {
            const float y = static_cast<float>(i % 50);
            manager->CountNearMisses(shooter, Vector3(-10.0f, y, 1.0f), Vector3(60.0f, y + 3.0f, 1.0f), 5.0f);
        }
        if (pass)
        {
            manager->EndNearMissPass();
        }
    }
    benchmark::DoNotOptimize(targets.front()->mNearMisses);
    AIManagerService::Install(previous);
    manager->RemoveAllAgents();
}
BENCHMARK(BM_CountNearMisses)->ArgName("pass")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_UpdateWorldFeedback(benchmark::State& state)
{
    LevelOf<FeedbackManager> level;
    FeedbackManager& manager = *level.manager;
    Counted<Placed> view(new Placed());
    PlacedInterface answers;
    manager.mPlayer.mReference = AIObjectRef(&answers, view.Get());
    manager.mPlayer.mView = view.Get();
    manager.mPlayer.mAlive = true;
    const struct
    {
        float mDistance;
        float mHealth;
    } buddies[] = {{3.0f, 1.0f}, {10.0f, 0.6f}, {30.0f, 0.3f}};
    for (size_t i = 0; i < std::size(buddies); ++i)
    {
        AIManagerZor::FeedbackBuddy buddy;
        buddy.mReference = AIObjectRef(&answers, view.Get());
        buddy.mPosition = Vector3(0.0f, buddies[i].mDistance, 0.0f);
        buddy.mViewPosition = buddy.mPosition;
        buddy.mAlive = true;
        buddy.mHealthFraction = buddies[i].mHealth;
        buddy.mAgent = level.individuals[i].Get();
        manager.mBuddies.Add(buddy);
    }
    manager.ResetFeedback();
    float now = 0.0f;
    Clock::duration baseTime{};
    Clock::duration feedbackTime{};
    int64_t steps = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kStepsPerIteration; ++i)
        {
            now += kStep;
            ActorShotCounts& counts = manager.mPlayer.mCounts;
            ++counts.mBulletsFired;
            counts.mEnemyHits += (steps % 30) == 0 ? 1 : 0;
            counts.mKills += (steps % 120) == 0 ? 1 : 0;
            manager.mPlayer.mPosition.x += 0.05f;
            manager.mPlayer.mViewPosition = manager.mPlayer.mPosition;
            const Clock::time_point start = Clock::now();
            manager.AIManager::UpdateWorld(now);
            const Clock::time_point middle = Clock::now();
            manager.UpdateFeedback(manager.GetGameTime());
            const Clock::time_point end = Clock::now();
            baseTime += middle - start;
            feedbackTime += end - middle;
            ++steps;
        }
    }
    benchmark::DoNotOptimize(manager.GetFeedbackState().mSpreeKills);
    const double baseUs = std::chrono::duration<double, std::micro>(baseTime).count() / double(steps);
    const double feedbackUs = std::chrono::duration<double, std::micro>(feedbackTime).count() / double(steps);
    state.counters["base_us_per_step"] = baseUs;
    state.counters["feedback_us_per_step"] = feedbackUs;
    state.counters["ratio"] = baseUs > 0.0 ? feedbackUs / baseUs : 0.0;
}
BENCHMARK(BM_UpdateWorldFeedback)->Unit(benchmark::kMicrosecond);

} // namespace
