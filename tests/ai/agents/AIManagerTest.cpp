#include "ai/agents/AIManager.h"

#include "ai/AILibrary.h"
#include "ai/agents/AISignalManager.h"
#include "ai/squads/perception/AIFaction.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/services/AIDangerArea.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include <string>
#include <vector>

namespace
{

// An object the AI can name: any reference through it is valid.
class AnyObject : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
};

struct ManagerFixture : testing::Test
{
    ScriptedAgent* AddIndividual(const char* name)
    {
        auto* agent = new ScriptedAgent(name, &mTrace);
        mManager->AddAgent(agent);
        return agent;
    }
    ScriptedAgent* AddSquad(const char* name)
    {
        auto* squad = new ScriptedAgent(name, &mTrace);
        mManager->AddSquad(squad);
        return squad;
    }

    std::vector<std::string> mTrace;
    Counted<RecordingAIManagerBase> mManager{new RecordingAIManagerBase(&mTrace)};
};

using Lines = std::vector<std::string>;

} // namespace

// Individuals are found by their exact name, squads in their own list.
TEST_F(ManagerFixture, LookupsByNameAreExact)
{
    AIAgent* sergeant = AddIndividual("Sergeant");
    AIAgent* alpha = AddSquad("Alpha");
    EXPECT_EQ(mManager->FindIndividual(String("Sergeant")), sergeant);
    EXPECT_EQ(mManager->FindIndividual(String("sergeant")), nullptr);
    EXPECT_EQ(mManager->FindIndividual(String("Alpha")), nullptr);
    EXPECT_EQ(mManager->FindSquad(String("Alpha")), alpha);
    EXPECT_EQ(mManager->ScriptFindSquad(String("Bravo")), nullptr);
}

// A step lets the squads think before the individuals, each list on its own period; the stimuli are due at the
// first step after the clocks were reset and then every 0.2 s.
TEST_F(ManagerFixture, AStepRunsSquadsThenIndividuals)
{
    AddIndividual("a");
    AddSquad("s");
    mManager->ResetClocks(10.0f);
    mManager->UpdateWorld(10.0f);
    EXPECT_EQ(mTrace, (Lines{"think s 10.0000", "think a 10.0000"}));
    EXPECT_EQ(mManager->GetLastStimulusUpdate(), 10.0f);
    mTrace.clear();
    mManager->UpdateWorld(10.1f);
    EXPECT_TRUE(mTrace.empty());
    EXPECT_EQ(mManager->GetLastStimulusUpdate(), 10.0f);
    mManager->UpdateWorld(10.2f);
    EXPECT_EQ(mTrace, (Lines{"think a 10.2000"}));
    EXPECT_EQ(mManager->GetLastStimulusUpdate(), 10.2f);
    EXPECT_EQ(mManager->GetGameTime(), 10.2f);
}

// The full update adds a body cycle at 30 Hz over the individuals, not the squads.
TEST_F(ManagerFixture, UpdateAlsoRunsTheBodies)
{
    ScriptedAgent* a = AddIndividual("a");
    ScriptedAgent* s = AddSquad("s");
    mManager->ResetClocks(0.0f);
    float now = 0.0f;
    for (int i = 0; i < 30; ++i)
    {
        now += 1.0f / 30.0f;
        mManager->Update(now);
    }
    EXPECT_EQ(a->mBodyUpdates, 30);
    EXPECT_EQ(s->mBodyUpdates, 0);
}

// Removing an agent tells every agent of both lists, the removed one too; a second removal does nothing.
TEST_F(ManagerFixture, RemovingAnAgentTellsEveryAgent)
{
    AddIndividual("a");
    ScriptedAgent* b = AddIndividual("b");
    AddSquad("s");
    const Counted<ScriptedAgent> held(b);
    mManager->RemoveAgent(b);
    EXPECT_EQ(mTrace, (Lines{"agent-removed b b", "agent-removed a b", "agent-removed s b"}));
    mTrace.clear();
    mManager->RemoveAgent(b);
    EXPECT_TRUE(mTrace.empty());
    EXPECT_EQ(mManager->FindIndividual(String("b")), nullptr);
}

// The manager goes with the level: squads first, then the individuals, each list from its last entry.
TEST_F(ManagerFixture, TeardownRemovesSquadsFirst)
{
    AddIndividual("a");
    AddIndividual("b");
    AddSquad("s");
    mTrace.clear();
    mManager = nullptr;
    EXPECT_EQ(mTrace, (Lines{"agent-removed b s", "agent-removed a s", "agent-removed s s", "agent-removed b a",
                             "agent-removed a a", "agent-removed b b"}));
}

// A change of faction reaches every individual in list order, then every squad, but only for a reference that names an
// object.
TEST_F(ManagerFixture, AFactionChangeReachesEveryAgent)
{
    struct Soldier : AIObjectInterface
    {
        bool IsValid(CoreObject*) const override { return true; }
        int GetKind(CoreObject*) const override { return 2; }
    } soldier;
    AddIndividual("Ann");
    AddSquad("Alpha");
    AddIndividual("Bob");
    mManager->OnObjectFactionChanged(AIObjectRef());
    EXPECT_EQ(mTrace, Lines{});
    mManager->OnObjectFactionChanged(AIObjectRef(&soldier, nullptr));
    Lines expected;
    for (int32_t i = 0; i < mManager->GetAgents().GetCount(); ++i)
    {
        expected.push_back(std::string("refile ") + mManager->GetAgents()[i]->GetOwnName().GetText());
    }
    expected.push_back("refile Alpha");
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(mTrace, expected);
}

// Forgetting reaches every agent for a reference that names an object, and nobody for one that does not.
TEST_F(ManagerFixture, ForgettingNeedsAValidReference)
{
    AddIndividual("a");
    AddSquad("s");
    static AnyObject anything;
    mManager->ForgetObject(AIObjectRef(&anything, nullptr));
    mManager->ForgetObject(AIObjectRef());
    EXPECT_TRUE(mTrace.empty());
    mManager->ForgetObject(AIObjectRef(&anything, mManager.Get()));
    mManager->ForgetEntity(nullptr);
    EXPECT_EQ(mTrace, (Lines{"forget-object a", "forget-object s", "forget-entity a", "forget-entity s"}));
}

// A completed scripted command reaches the mission script as the goal's class name followed by "Complete".
TEST_F(ManagerFixture, CommandCompletionNamesTheGoalClass)
{
    ScriptedAgent* a = AddIndividual("a");
    const Counted<ScriptedGoal> goal(new ScriptedGoal("patrol"));
    mManager->NotifyCommandComplete(a, goal.Get());
    EXPECT_EQ(mTrace, (Lines{"event ScriptedGoalComplete a"}));
}

// Level start restarts the AI generator at 0, whatever was drawn before.
TEST_F(ManagerFixture, LevelStartResetsTheGenerator)
{
    (void)mManager->Random("before");
    EXPECT_NE(mManager->GetRandom().GetState(), 0u);
    MsgInit init;
    mManager->OnInit(init);
    EXPECT_EQ(mManager->Random("first"), 0.0f);
}

namespace
{

// A level's database with the AI's classes registered, as the manager finds it at level start.
struct LevelStartFixture : testing::Test
{
    template <typename T>
    T* Make(const char* name)
    {
        return mLevel.Make<T>(name);
    }
    void StartLevel() { mLevel.StartLevel(*mManager); }

    AILevelDatabase mLevel;
    Counted<RecordingAIManagerBase> mManager{new RecordingAIManagerBase()};
};

} // namespace

// Factions are found ignoring letter case; the default faction is made at level start and is not among them.
TEST_F(LevelStartFixture, FactionsAreFoundIgnoringCase)
{
    AIFaction* blue = Make<AIFaction>("Blue");
    AIFaction* red = Make<AIFaction>("Red");
    StartLevel();
    EXPECT_EQ(mManager->FindFaction(String("blue")), blue);
    EXPECT_EQ(mManager->FindFaction(String("RED")), red);
    EXPECT_EQ(mManager->FindFaction(String("Green")), nullptr);
    ASSERT_NE(mManager->GetDefaultFaction(), nullptr);
    EXPECT_EQ(mManager->GetDefaultFaction()->GetName(), String("Default"));
    EXPECT_EQ(mManager->GetDefaultFaction()->mShortName, String("DEF"));
    EXPECT_EQ(mManager->FindFaction(String("Default")), nullptr);
}

// Hostility is one way: a faction attacks only those it lists.
TEST_F(LevelStartFixture, HostilityIsOneWay)
{
    AIFaction* blue = Make<AIFaction>("Blue");
    AIFaction* red = Make<AIFaction>("Red");
    blue->mEnemies.Add(red);
    EXPECT_TRUE(blue->IsEnemy(red));
    EXPECT_FALSE(red->IsEnemy(blue));
    EXPECT_FALSE(blue->IsEnemy(blue));
    EXPECT_FALSE(blue->IsEnemy(nullptr));
}

namespace
{

// Members of a faction the test names; the default one when it names none.
// An object the test places.
class PlacedObject : public CoreObject
{
public:
    Vector3 mAt;
};

class Member : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    CoreObject* GetFaction(CoreObject* object) const override
    {
        return mFaction != nullptr ? mFaction : AIObjectInterface::GetFaction(object);
    }
    AIFaction* mFaction = nullptr;
};

} // namespace

// References are enemies as their factions are, one way; never of themselves, even in a faction hostile to itself;
// objects without a faction of their own are in the default one.
TEST_F(LevelStartFixture, ReferencesAreEnemiesAsTheirFactions)
{
    AIFaction* blue = Make<AIFaction>("Blue");
    AIFaction* red = Make<AIFaction>("Red");
    blue->mEnemies.Add(red);
    red->mEnemies.Add(red);
    StartLevel();
    AIManagerService* previous = AIManagerService::Install(mManager.Get());
    Member blueSide;
    blueSide.mFaction = blue;
    Member redSide;
    redSide.mFaction = red;
    Member neutral;
    Counted<CoreObject> a(new CoreObject());
    Counted<CoreObject> b(new CoreObject());
    AIObjectRef soldier(&blueSide, a.Get());
    AIObjectRef raider(&redSide, b.Get());
    AIObjectRef otherRaider(&redSide, a.Get());
    AIObjectRef civilian(&neutral, b.Get());
    EXPECT_EQ(neutral.GetFaction(b.Get()), mManager->GetDefaultFaction());
    EXPECT_TRUE(soldier.IsEnemyOf(raider));
    EXPECT_FALSE(raider.IsEnemyOf(soldier));
    EXPECT_TRUE(raider.IsEnemyOf(otherRaider));
    EXPECT_FALSE(raider.IsEnemyOf(raider));
    EXPECT_FALSE(soldier.IsEnemyOf(civilian));
    EXPECT_FALSE(mManager->IsHostileTo(a.Get(), red)); // an object that is no faction
    AIManagerService::Install(previous);
}

// A bullet along the X axis from the origin to (10, 0, 0) with radius 5 counts a near miss for each hostile individual
// whose position is within 5 of the segment, ends included.
TEST_F(LevelStartFixture, NearMissesCountHostileIndividualsCloseToTheSegment)
{
    AIFaction* blue = Make<AIFaction>("Blue");
    AIFaction* red = Make<AIFaction>("Red");
    blue->mEnemies.Add(red);
    StartLevel();
    AIManagerService* previous = AIManagerService::Install(mManager.Get());
    struct Placed : Member
    {
        Vector3 GetPosition(CoreObject* object) const override { return static_cast<const PlacedObject*>(object)->mAt; }
    };
    Placed blueSide;
    blueSide.mFaction = blue;
    Placed redSide;
    redSide.mFaction = red;
    Counted<PlacedObject> shooterObject(new PlacedObject());
    const AIObjectRef shooter(&blueSide, shooterObject.Get());
    struct Case
    {
        const char* mName;
        Vector3 mAt;
        bool mHostile;
        int32_t mNearMisses;
    };
    const Case cases[] = {
        {"beside the middle", Vector3(5.0f, 4.0f, 0.0f), true, 1},
        {"exactly the radius above", Vector3(5.0f, 0.0f, 5.0f), true, 1},
        {"beyond the radius", Vector3(5.0f, 5.01f, 0.0f), true, 0},
        {"behind the start", Vector3(-4.0f, 3.0f, 0.0f), true, 1},
        {"too far behind the start", Vector3(-4.0f, 3.1f, 0.0f), true, 0},
        {"past the end", Vector3(14.9f, 0.0f, 0.0f), true, 1},
        {"a friend on the line", Vector3(5.0f, 0.0f, 0.0f), false, 0},
    };
    std::vector<Counted<PlacedObject>> objects;
    std::vector<ScriptedAgent*> agents;
    for (const Case& c : cases)
    {
        objects.emplace_back(new PlacedObject());
        objects.back()->mAt = c.mAt;
        auto* agent = new ScriptedAgent(c.mName, nullptr);
        agent->mOwnObject = AIObjectRef(c.mHostile ? &redSide : &blueSide, objects.back().Get());
        mManager->AddAgent(agent);
        agents.push_back(agent);
    }
    mManager->CountNearMisses(shooter, Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f), 5.0f);
    for (size_t i = 0; i < agents.size(); ++i)
    {
        SCOPED_TRACE(cases[i].mName);
        EXPECT_EQ(agents[i]->mNearMisses, cases[i].mNearMisses);
    }
    // A segment of no length is its start point.
    mManager->CountNearMisses(shooter, Vector3(5.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f), 4.5f);
    EXPECT_EQ(agents[0]->mNearMisses, 2);
    EXPECT_EQ(agents[1]->mNearMisses, 1);
    AIManagerService::Install(previous);
}

// Within a frame's pass the individuals are read once, at the first segment, and again only when one joins, leaves or
// changes side; outside a pass every segment sees where they are now.
TEST_F(LevelStartFixture, ANearMissPassReadsTheIndividualsOnceUntilTheyChange)
{
    AIFaction* blue = Make<AIFaction>("Blue");
    AIFaction* red = Make<AIFaction>("Red");
    blue->mEnemies.Add(red);
    StartLevel();
    AIManagerService* previous = AIManagerService::Install(mManager.Get());
    struct Counting : Member
    {
        Vector3 GetPosition(CoreObject* object) const override
        {
            ++mReads;
            return static_cast<const PlacedObject*>(object)->mAt;
        }
        mutable int32_t mReads = 0;
    };
    Counting blueSide;
    blueSide.mFaction = blue;
    Counting redSide;
    redSide.mFaction = red;
    Counted<PlacedObject> shooterObject(new PlacedObject());
    const AIObjectRef shooter(&blueSide, shooterObject.Get());
    Counted<PlacedObject> near(new PlacedObject());
    near->mAt = Vector3(5.0f, 1.0f, 0.0f);
    Counted<PlacedObject> far(new PlacedObject());
    far->mAt = Vector3(5.0f, 50.0f, 0.0f);
    auto* first = new ScriptedAgent("first", nullptr);
    first->mOwnObject = AIObjectRef(&redSide, near.Get());
    auto* second = new ScriptedAgent("second", nullptr);
    second->mOwnObject = AIObjectRef(&redSide, far.Get());
    mManager->AddAgent(first);
    mManager->AddAgent(second);
    const auto shoot = [&] { mManager->CountNearMisses(shooter, Vector3(), Vector3(10.0f, 0.0f, 0.0f), 5.0f); };

    mManager->BeginNearMissPass();
    shoot();
    shoot();
    EXPECT_EQ(redSide.mReads, 2);
    EXPECT_EQ(first->mNearMisses, 2);
    // Moved within the pass: not seen, as nothing moves during one.
    far->mAt = Vector3(5.0f, -2.0f, 0.0f);
    shoot();
    EXPECT_EQ(second->mNearMisses, 0);
    // A side change is seen at the next segment: the first one goes over to the shooter's side.
    first->mOwnObject = AIObjectRef(&blueSide, near.Get());
    mManager->OnObjectFactionChanged(first->mOwnObject);
    shoot();
    EXPECT_EQ(first->mNearMisses, 3);
    EXPECT_EQ(second->mNearMisses, 1);
    // So is one who joins.
    Counted<PlacedObject> late(new PlacedObject());
    late->mAt = Vector3(2.0f, 0.0f, 0.0f);
    auto* third = new ScriptedAgent("third", nullptr);
    third->mOwnObject = AIObjectRef(&redSide, late.Get());
    mManager->AddAgent(third);
    shoot();
    EXPECT_EQ(third->mNearMisses, 1);
    mManager->EndNearMissPass();

    // After the pass each segment reads them afresh.
    late->mAt = Vector3(2.0f, 40.0f, 0.0f);
    shoot();
    EXPECT_EQ(third->mNearMisses, 1);
    EXPECT_EQ(second->mNearMisses, 3);
    AIManagerService::Install(previous);
}

// The distances four at a time answer as one at a time, to the bit: random individuals (a few on the radius exactly,
// some not a number or infinitely far) and random segments, some of no length.
TEST_F(LevelStartFixture, NearMissesFourAtATimeAnswerAsOneAtATime)
{
    AIFaction* blue = Make<AIFaction>("Blue");
    AIFaction* red = Make<AIFaction>("Red");
    blue->mEnemies.Add(red);
    StartLevel();
    struct Placed : Member
    {
        Vector3 GetPosition(CoreObject* object) const override { return static_cast<const PlacedObject*>(object)->mAt; }
    };
    Placed blueSide;
    blueSide.mFaction = blue;
    Placed redSide;
    redSide.mFaction = red;
    Counted<PlacedObject> shooterObject(new PlacedObject());
    const AIObjectRef shooter(&blueSide, shooterObject.Get());
    std::mt19937 random(75);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    const auto point = [&] { return Vector3(coordinate(random), coordinate(random), coordinate(random)); };
    // 71 individuals: a run of 64 and a part run.
    std::vector<Counted<PlacedObject>> objects;
    std::vector<ScriptedAgent*> agents;
    for (int i = 0; i < 71; ++i)
    {
        objects.emplace_back(new PlacedObject());
        objects.back()->mAt = point();
        auto* agent = new ScriptedAgent("soldier", nullptr);
        agent->mOwnObject = AIObjectRef(&redSide, objects.back().Get());
        mManager->AddAgent(agent);
        agents.push_back(agent);
    }
    objects[3]->mAt = Vector3(0.0f, 5.0f, 0.0f);
    objects[5]->mAt = Vector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    objects[66]->mAt = Vector3(std::numeric_limits<float>::infinity(), 1.0f, 0.0f);
    const auto counts = [&]
    {
        std::vector<int32_t> result;
        for (ScriptedAgent* agent : agents)
        {
            result.push_back(agent->mNearMisses);
            agent->mNearMisses = 0;
        }
        return result;
    };
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        const Vector3 from = round == 0 ? Vector3(-10.0f, 0.0f, 0.0f) : point();
        const Vector3 to = round == 0 ? Vector3(10.0f, 0.0f, 0.0f) : (round % 10 == 1 ? from : point());
        const float radius = round % 7 == 0 ? 5.0f : coordinate(random) * 0.5f;
        AIManager::SetVectorNearMisses(false);
        mManager->CountNearMisses(shooter, from, to, radius);
        const std::vector<int32_t> plain = counts();
        AIManager::SetVectorNearMisses(true);
        mManager->CountNearMisses(shooter, from, to, radius);
        EXPECT_EQ(counts(), plain);
        if (round == 0)
        {
            EXPECT_EQ(plain[3], 1);
        }
    }
}

// Individuals strictly inside the radius are found, in list order (the newest first), after what the list held.
TEST_F(LevelStartFixture, AgentsInARadiusAreThoseStrictlyInside)
{
    StartLevel();
    struct Placed : Member
    {
        Vector3 GetPosition(CoreObject* object) const override { return static_cast<const PlacedObject*>(object)->mAt; }
    };
    Placed placed;
    const struct
    {
        const char* mName;
        Vector3 mAt;
    } cases[] = {
        {"inside", Vector3(1.0f, 2.0f, 2.0f)}, // 3 away
        {"on the radius", Vector3(0.0f, 0.0f, 4.0f)},
        {"beyond", Vector3(4.0f, 0.1f, 0.0f)},
        {"at the centre", Vector3()},
    };
    std::vector<Counted<PlacedObject>> objects;
    for (const auto& c : cases)
    {
        objects.emplace_back(new PlacedObject());
        objects.back()->mAt = c.mAt;
        auto* agent = new ScriptedAgent(c.mName, nullptr);
        agent->mOwnObject = AIObjectRef(&placed, objects.back().Get());
        mManager->AddAgent(agent);
    }
    Array<AIAgent*> found;
    found.Add(nullptr);
    mManager->FindAgentsInRadius(Vector3(), found, 4.0f);
    std::vector<std::string> names;
    for (int32_t i = 1; i < found.GetCount(); ++i)
    {
        names.push_back(found[i]->GetOwnName().GetText());
    }
    EXPECT_EQ(found[0], nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"at the centre", "inside"}));
}

// The level's signal manager is the one of its database.
TEST_F(LevelStartFixture, TheSignalManagerIsTheLevels)
{
    auto* signals =
        static_cast<AISignalManager*>(mLevel.Get()->GetManagerOfClass(&AISignalManager::StaticClassDescriptor));
    StartLevel();
    EXPECT_NE(signals, nullptr);
    EXPECT_EQ(mManager->GetSignalManager(), signals);
}

namespace
{

std::vector<std::string> AreaNames(const AIManager& manager)
{
    std::vector<std::string> names;
    for (const Counted<AIDangerArea>& area : manager.GetDangerAreas())
    {
        names.push_back(area->GetName().GetText());
    }
    return names;
}

} // namespace

// An expired area's place is taken by the last one, and the walk looks at that place again.
TEST_F(LevelStartFixture, ExpiredDangerAreasMakeRoomFromTheEnd)
{
    StartLevel();
    mManager->ResetClocks(10.0f);
    for (const char* name : {"A", "B", "C", "D"})
    {
        mManager->CreateDangerArea(String(name))->mExpiryTime = std::string(name) == "B" ? 1.0f : -1.0f;
    }
    EXPECT_EQ(mManager->GetDangerAreas()[0]->mCreationTime, 10.0f);
    mManager->UpdateWorld(12.0f);
    EXPECT_EQ(AreaNames(*mManager), (std::vector<std::string>{"A", "D", "C"}));
}

// An area goes at the first step at which more than its expiry time has passed since its creation; -1 never expires.
TEST_F(LevelStartFixture, DangerAreasExpireAfterTheirTime)
{
    struct Case
    {
        float mExpiry;
        float mStep;
        bool mStays;
    };
    const Case cases[] = {
        {5.0f, 15.0f, true}, {5.0f, 15.1f, false}, {0.0f, 10.0f, true}, {0.0f, 10.05f, false}, {-1.0f, 1000.0f, true},
    };
    StartLevel();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "expiry " << c.mExpiry << " at " << c.mStep);
        mManager->ResetClocks(10.0f);
        AIDangerArea* area = mManager->CreateDangerArea(String("area"));
        area->mExpiryTime = c.mExpiry;
        mManager->UpdateWorld(c.mStep);
        EXPECT_EQ(mManager->GetDangerAreas().GetCount(), c.mStays ? 1 : 0);
        mManager->RemoveDangerArea(area);
        EXPECT_EQ(mManager->GetDangerAreas().GetCount(), 0);
    }
}

// The level's placed areas are listed at its start; forgetting an object removes the areas it stands for.
TEST_F(LevelStartFixture, PlacedAreasAreListedAndForgottenWithTheirSource)
{
    Make<AIDangerArea>("Minefield");
    StartLevel();
    EXPECT_EQ(AreaNames(*mManager), (std::vector<std::string>{"Minefield"}));
    static AnyObject anything;
    const AIObjectRef grenade(&anything, mManager.Get());
    mManager->CreateDangerArea(String("Grenade"))->mSource = grenade;
    mManager->ForgetObject(grenade);
    EXPECT_EQ(AreaNames(*mManager), (std::vector<std::string>{"Minefield"}));
    AIDangerArea* stranger = nullptr;
    mManager->RemoveDangerArea(stranger);
    EXPECT_EQ(mManager->GetDangerAreas().GetCount(), 1);
    // An area handed to a maker stays while the maker holds it, whatever becomes of its source.
    AIDangerArea* wake = mManager->AddDangerArea(String("Wake"));
    wake->mSource = grenade;
    mManager->ForgetObject(grenade);
    EXPECT_EQ(AreaNames(*mManager), (std::vector<std::string>{"Minefield", "Wake"}));
    mManager->RemoveDangerArea(wake);
    EXPECT_EQ(AreaNames(*mManager), (std::vector<std::string>{"Minefield"}));
}
