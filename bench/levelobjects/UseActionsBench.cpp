// The use actions of one simulated update, on one thread: 64 players each holding a use action in its steady state
// (16 ladder climbs and 16 rope climbs climbing, 16 peeks peeking and 16 play-animation sequences playing), every
// action stepped once: "step_us" (the target is under 100) beside "one_actor_us", the same step with one player holding
// a ladder climb. And IsUsableBy of 200 mixed areas (ladders, ropes, vault, crawl, peek, play-animation and dismount
// areas) asked for each of the players in turn:
// "calls_per_second" (the target is at least 1,000,000).

#include "anim/statemachine/AnimationStateManager.h"
#include "base/math/Random.h"
#include "bench/weapons/WeaponsBenchGameSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/view/FirstPerson.h"
#include "level/LevelLibrary.h"
#include "level/climbs/ClimbAction.h"
#include "level/climbs/LadderResource.h"
#include "level/climbs/RopeResource.h"
#include "level/objects/CountdownTimer.h"
#include "level/use/CrawlAreaInstance.h"
#include "level/use/DismountAreaResource.h"
#include "level/use/Heading.h"
#include "level/use/PeekAction.h"
#include "level/use/PeekAreaResource.h"
#include "level/use/PlayAnimAction.h"
#include "level/use/PlayAnimAreaInstance.h"
#include "level/use/PlayAnimAreaResource.h"
#include "level/use/VaultAreaInstance.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "tests/level/use/ScriptedHands.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr float kDt = 1.0f / 30.0f;
// With seven kinds in turn, 200 areas make 29 each of the first four kinds and 28 each of the last
// three. StartUse relies on at least 28 of each kind it picks from.
constexpr int kAreas = 200;
// Ladders, ropes, vault, crawl, play-animation, peek and dismount areas, in turn.
constexpr int kAreaKinds = 7;

using Clock = std::chrono::steady_clock;

// The weapons' stand-in, with the players' entries of their views.
class UseBenchGameSystem : public WeaponsBenchGameSystem
{
public:
    int GetPlayerCount() override { return int(mPlayers.size()); }
    GamePlayerEntry GetPlayerEntry(int index) override { return mPlayers[size_t(index)]; }

    // MakeUser appends one entry per player, in the same order as UseField::mUsers. The entries
    // are raw pointers to database objects, so the list is cleared before those are removed.
    std::vector<GamePlayerEntry> mPlayers;
};

// A small level with its areas, its players and their running actions. It takes over the
// process-wide context, game system and reference tracker for as long as it lives, so two fields
// must not be alive at once: the end of either would tear down the tracker under the other.
class UseField
{
public:
    // The global context is copied before anything here changes it, so the destructor can put back
    // the one it found.
    explicit UseField(int players) : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterLevel();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        // The entity manager belongs to the new database, which therefore has to exist first.
        mGame.mEntityManager =
            static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mPreviousGame = GameSystemService::Install(&mGame);
        mHands.mModelSets["Ladder.Hands"] = true;
        mHands.mModelSets["Rope.Hands"] = true;
        mHands.mModelSets["Crawl.Hands"] = true;
        mHands.mUseAnimationCurrent = true;
        // A fixed seed starts each field from the same point of the random sequence, so runs can
        // be compared.
        SetRandomSeed(2468);
        // Areas come before players, because StartUse looks up its area in mAreas.
        PlaceAreas();
        for (int i = 0; i < players; ++i)
        {
            StartUse(i);
        }
    }

    ~UseField()
    {
        // The actions were made by areas for users, so they are destroyed while both are still in
        // the database.
        mActions.clear();
        mGame.mPlayers.clear();
        CountdownTimer::ClearAll();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        // The earlier game system and context return only after the database is gone, so that
        // objects being removed still see the surroundings they were made in.
        GameSystemService::Install(mPreviousGame);
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    // Each action's result is dropped: one that reports its end stays in the list and is updated
    // again, which keeps the work per step constant in number of calls.
    void Step()
    {
        for (const std::unique_ptr<ActorAction>& action : mActions)
        {
            (void)action->Update(kDt);
        }
    }

    // IsUsableBy of every area for the player; the count answered true.
    int AskAll(int player)
    {
        // The index wraps, so a caller can simply count upwards: with 64 users, player 64 is user
        // 0 again. At least one user must exist, or the remainder divides by zero.
        HumanoidActor* user = mUsers[size_t(player) % mUsers.size()];
        int usable = 0;
        for (Entity* area : mAreas)
        {
            // Each area is asked about the use it names itself, so no area is refused for being
            // asked about another kind's use.
            usable += area->InteractionHook4(user, int(area->GetUsableAs())) ? 1 : 0;
        }
        return usable;
    }

    // This can be lower than the number of players, as StartUse keeps nothing for a player whose
    // area gave no action.
    size_t GetActionCount() const { return mActions.size(); }
    // The actions that are peeks leaning out from their cover's face, as the step measures them.
    int CountPeeking() const
    {
        int peeking = 0;
        for (const std::unique_ptr<ActorAction>& action : mActions)
        {
            // The cast gives null for climbs and sequences, so they add nothing to the count.
            auto* peek = dynamic_cast<PeekAction*>(action.get());
            peeking += peek != nullptr && peek->GetState() == PeekAction::kPeeking ? 1 : 0;
        }
        return peeking;
    }

private:
    template <typename T>
    T* Create(const char* name)
    {
        // The callback carries mDatabase to the registry, so the new object lands in this field's
        // database. Callers get a borrowed pointer and never delete it.
        AddToDatabaseCallback add(mDatabase);
        T* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, add));
        object->SetName(String(name));
        return object;
    }
    static void Init(CoreObject* object)
    {
        MsgInit message;
        (void)object->SendMessage(message);
    }
    // The entity is moved before it gets its init message, so whatever it works out from its
    // position at that point uses the final place.
    Entity* Place(CoreObject* made, const Vector3& at)
    {
        auto* entity = RttiCast<Entity>(made);
        (void)entity->Teleport(at, RotationAboutVertical(0.0f), true);
        Init(entity);
        return entity;
    }

    void PlaceAreas()
    {
        // Ladders, ropes, sequences, peeks and dismounts are instances of one shared resource per
        // kind. Vault and crawl areas have no resource here and are created one by one.
        auto* ladders = Create<LadderResource>("Ladders");
        auto* ropes = Create<RopeResource>("Ropes");
        ropes->mLength = 6;
        auto* sequence = Create<PlayAnimAreaResource>("Sit");
        sequence->mAnimationManager.Reset(new AnimationStateManager());
        auto* dismount = Create<DismountAreaResource>("Door");
        auto* cover = Create<PeekAreaResource>("Cover");
        for (int i = 0; i < kAreas; ++i)
        {
            // A row of areas 3 m apart; every player is asked about all of them.
            const Vector3 at(3.0f * float(i % 20), 3.0f * float(i / 20), 0.0f);
            // Area 25, for example, is in column 5 of row 1, at (15, 3, 0), and 25 % 7 = 4 makes
            // it a play-animation area. Changing the order of these cases also means changing
            // kFirstArea in StartUse.
            switch (i % kAreaKinds)
            {
                case 0:
                    mAreas.push_back(Place(ladders->CreateInstance(mDatabase, true), at));
                    break;
                case 1:
                    mAreas.push_back(Place(ropes->CreateInstance(mDatabase, true), at));
                    break;
                case 2:
                    mAreas.push_back(Place(Create<VaultAreaInstance>("Wall"), at));
                    break;
                case 3:
                {
                    auto* crawl = Create<CrawlAreaInstance>("Passage");
                    crawl->mExtents = Vector3(0.5f, 2.0f, 0.5f);
                    mAreas.push_back(Place(crawl, at));
                    break;
                }
                case 4:
                    mAreas.push_back(Place(sequence->CreateInstance(mDatabase, true), at));
                    break;
                case 5:
                    mAreas.push_back(Place(cover->CreateInstance(mDatabase, true), at));
                    break;
                default:
                    mAreas.push_back(Place(dismount->CreateInstance(mDatabase, true), at));
                    break;
            }
        }
    }

    // Builds a complete player: the actor with its flags, a resource with two model sets, a
    // first-person view with a dummy controller, and the game system's entry for the pair.
    HumanoidActor* MakeUser(uint32_t character, const Vector3& at, float heading)
    {
        auto* user = Create<ThirdPersonHumanoidActor>("User");
        user->SetFlags(kEntityPlayer | kEntityLocalPlayer | character);
        user->SetCanUse(0xFFFFu);
        auto* resource = Create<EntityResource>("UserResource");
        ModelSet own;
        own.mName = String("Soldier");
        own.mModel.Reset(new SkinnedMeshResourcePS2());
        (void)resource->AddModelSet(own);
        // The second set differs from the first in name only. StartUse activates it by this name
        // for the peeking players, so the two strings must stay equal.
        ModelSet peek = own;
        peek.mName = String("Peek.Soldier");
        (void)resource->AddModelSet(peek);
        // The binding has to be in place before the resource can be given to it on the next line.
        user->SetBinding(std::make_unique<ModelSetBinding>(user));
        user->GetBinding()->SetResource(resource);
        auto* view = Create<FirstPerson>("View");
        view->SetOwner(user);
        view->GetControllers().Push(&DummyControllerImp::StaticClassDescriptor);
        mGame.mPlayers.push_back(GamePlayerEntry{user, view, -1});
        user->EnsureMover();
        (void)user->Teleport(at, RotationAboutVertical(heading), true);
        mUsers.push_back(user);
        return user;
    }

    // The player of the index with the action of its kind, brought to its steady state.
    void StartUse(int index)
    {
        // The kinds go round in fours: ladder, rope, peek, sequence. 64 players therefore give 16
        // of each.
        const int kind = index % 4;
        // Ladders are areas 0, 7, 14, ...; ropes 1, 8, ...; peeks 5, 12, ...; sequences 4, 11, ...
        static constexpr int kFirstArea[] = {0, 1, 5, 4};
        // Player 6 is of kind 2 and second of that kind, so it gets area 5 + 7 * 1 = 12, a peek.
        // The remainder by 28 keeps the highest index at 5 + 7 * 27 = 194, inside the 200 areas;
        // from player 112 on, areas are given out a second time.
        Entity* area = mAreas[size_t(kFirstArea[kind] + kAreaKinds * (index / 4 % 28))];
        // Ladder users start 1.2 up in y and 1 out in z, rope users 0.5 up and 0.2 out, and the
        // other two kinds 0.2 out at the area's own y.
        const Vector3 at = kind == 0 ? area->GetPosition() + Vector3(0.0f, 1.2f, 1.0f)
                                     : area->GetPosition() + Vector3(0.0f, kind == 1 ? 0.5f : 0.0f, 0.2f);
        HumanoidActor* user = MakeUser(kind == 1 ? kEntityKovra : kEntityCorwell, at, kHalfTurn);
        ControlState fresh;
        // The action is requested with the use button held down, as a player starting it would.
        fresh.mUseButton.mDown = 1;
        std::unique_ptr<ActorAction> action(area->InteractionHook5(user, int(area->GetUsableAs()), fresh));
        // The player stays in mUsers and is still asked about by AskAll; only the action is left
        // out, which shows in the "actions" counter.
        if (action == nullptr)
        {
            return;
        }
        // These updates take the action through its opening phase outside the measured time.
        // Events are sent ahead of the update with their number, so "Begin Stow" arrives when one
        // update has already run.
        for (int update = 0; update < 40; ++update)
        {
            if (update == 1)
            {
                (void)action->HandleAnimationEvent(String("Begin Stow"), true);
            }
            // The peek's model set is worn once the glide is over, and the hands let it lean.
            if (kind == 2 && update == 10)
            {
                // The call needs somewhere to write these two answers; nothing reads them.
                bool stateKept = false;
                bool skeletonChanged = false;
                (void)user->GetBinding()->ActivateModelSetByName(String("Peek.Soldier"), true, stateKept,
                                                                 skeletonChanged);
            }
            // This follows the model set of update 10 and leaves 28 updates for the lean to settle
            // before measuring.
            if (kind == 2 && update == 12)
            {
                (void)action->HandleAnimationEvent(String("Allow CoverDirection Change"), true);
            }
            (void)action->Update(kDt);
        }
        mActions.push_back(std::move(action));
    }

    GlobalContext mSaved;
    UseBenchGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    ScriptedHands mHands;
    // Areas and users are borrowed from the database; the actions below are the field's own.
    std::vector<Entity*> mAreas;
    std::vector<HumanoidActor*> mUsers;
    std::vector<std::unique_ptr<ActorAction>> mActions;
};

// Mean time of one step in microseconds, or 0 if none ran. With a state, the benchmark's own loop
// decides the number of steps; the rounds are run in addition, and work without a state.
double StepMicroseconds(UseField& field, benchmark::State* state, int rounds)
{
    Clock::duration whole{};
    long steps = 0;
    auto one = [&]
    {
        // The clock is read around each step, so the loop's bookkeeping stays out of the sum.
        const Clock::time_point start = Clock::now();
        field.Step();
        whole += Clock::now() - start;
        ++steps;
    };
    if (state != nullptr)
    {
        for (auto _ : *state)
        {
            one();
        }
    }
    for (int i = 0; i < rounds; ++i)
    {
        one();
    }
    return steps > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(steps) : 0.0;
}

// The one-player field sits in its own block so that it is destroyed, and the globals restored,
// before the field of 64 is built.
void UseActionsStep(benchmark::State& state)
{
    double single = 0.0;
    {
        UseField one(1);
        single = StepMicroseconds(one, nullptr, 20000);
    }
    UseField field(64);
    state.counters["step_us"] = StepMicroseconds(field, &state, 0);
    state.counters["one_actor_us"] = single;
    // These two show whether the setup worked: 64 actions and 16 peeking mean that the timed step
    // did the full work.
    state.counters["actions"] = double(field.GetActionCount());
    state.counters["peeking"] = double(field.CountPeeking());
    state.SetLabel("64 players' use actions stepped once, one thread");
}
BENCHMARK(UseActionsStep)->Unit(benchmark::kMicrosecond);

void UseAreasIsUsableBy(benchmark::State& state)
{
    UseField field(64);
    long calls = 0;
    long usable = 0;
    int player = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        // Each iteration asks for the next player, so the figure averages over the different
        // positions and characters.
        usable += field.AskAll(player++);
        calls += kAreas;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["calls_per_second"] = seconds > 0.0 ? double(calls) / seconds : 0.0;
    // Summing the answers and reporting them also keeps the calls' results in use.
    state.counters["usable_per_round"] = state.iterations() > 0 ? double(usable) / double(state.iterations()) : 0.0;
}
BENCHMARK(UseAreasIsUsableBy);

} // namespace
