#include "level/objects/CheckPoint.h"

#include "base/math/Random.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/script/ScriptMessage.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/FirstPerson.h"
#include "level/LevelLibrary.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/SystemReportCapture.h"
#include "weapons/SpawnPoint.h"
#include "weapons/triggers/Area.h"
#include "weapons/triggers/TriggerManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The AI's squad class as checkpoints know it: by its name.
class AISquad : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AISquad)
};
DROVMARK_DEFINE_CLASS(AISquad, CoreObject) {}

// An actor the test places inside the area or out of it.
class PlacedActor : public Actor
{
    DROVMARK_DECLARE_CLASS(PlacedActor)
};
DROVMARK_DEFINE_CLASS(PlacedActor, Actor) {}

// An area holding the entities the test puts into it; the first alive one of the mask is found.
class ListArea : public Area
{
    DROVMARK_DECLARE_CLASS(ListArea)

public:
    void GetBoundingSphere(Sphere& sphere) override { sphere = Sphere(Vector3(0.0f, 0.0f, 0.0f), 2.0f); }
    Entity* FindFirstEntity(int32_t mask) override
    {
        for (Entity* entity : mInside)
        {
            if ((entity->GetFlags() & uint32_t(mask)) != 0 && entity->IsAlive())
            {
                return entity;
            }
        }
        return nullptr;
    }

    std::vector<Entity*> mInside;
};
DROVMARK_DEFINE_CLASS(ListArea, Area) {}

// The game system as a checkpoint calls it: each checkpoint taken is written down, with the members it spared then.
class TakingGameSystem : public RecordingGameSystem
{
public:
    using RecordingGameSystem::RecordingGameSystem;

    void TakeCheckpoint(CoreObject* checkpoint) override
    {
        std::string line = checkpoint->GetName().GetText();
        if (auto* point = RttiCast<CheckPoint>(checkpoint))
        {
            for (Entity* entity : mWatched)
            {
                line += point->IsMember(entity) ? " +" : " -";
                line += entity->GetName().GetText();
            }
        }
        mTaken.push_back(line);
    }

    std::vector<Entity*> mWatched;
    std::vector<std::string> mTaken;
};

class CheckPointTest : public testing::Test
{
protected:
    CheckPointTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterLevel();
        ClassRegistry::RegisterClass(&AISquad::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&PlacedActor::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&ListArea::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = std::make_unique<TriggerManager>();
        mQueue.Reset(new ScriptMessageQueue());
        mGame.mScriptMessageQueue = mQueue.Get();
        mGame.mTriggerManager = mManager.get();
        mPrevious = GameSystemService::Install(&mGame);
        SetRandomSeed(777);
        mArea = Make<ListArea>("Room");
    }
    ~CheckPointTest() override
    {
        GameSystemService::Install(mPrevious);
        // The messages hold the checkpoints that fired, which must go with the database they are in.
        mQueue.Reset();
        mViews.clear();
        mManager.reset();
        delete mDatabase;
        gGlobalContext.mDatabase = nullptr;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    template <typename T>
    T* Make(const char* name)
    {
        AddToDatabaseCallback callback(mDatabase);
        T* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        object->SetName(String(name));
        return object;
    }
    static void Init(CoreObject* object)
    {
        MsgInit message;
        (void)object->SendMessage(message);
    }
    CheckPoint* MakeCheckPoint(const char* name, uint32_t triggeredBy = AreaTrigger::kByPlayer)
    {
        CheckPoint* point = Make<CheckPoint>(name);
        point->SetArea(mArea);
        point->mMask = triggeredBy;
        return point;
    }
    PlacedActor* MakeActor(const char* name, uint32_t flags)
    {
        PlacedActor* actor = Make<PlacedActor>(name);
        actor->SetFlags(flags | kEntityActor);
        return actor;
    }
    // A local player: an actor with its first-person view in the game's player entries.
    PlacedActor* MakePlayer(const char* name)
    {
        PlacedActor* actor = MakeActor(name, kEntityPlayer | kEntityUCF);
        SendCreateCallback callback(nullptr);
        Counted<FirstPerson> view(
            static_cast<FirstPerson*>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
        view->SetOwner(actor);
        mGame.mPlayers.push_back(GamePlayerEntry{actor, view.Get()});
        mViews.push_back(view);
        return actor;
    }
    SpawnPoint* MakeSpawnPoint(const char* name) { return Make<SpawnPoint>(name); }
    void Step(int updates, float dt = 0.1f)
    {
        for (int i = 0; i < updates; ++i)
        {
            mManager->Update(dt);
        }
    }
    std::vector<std::string> ScriptMessages() const
    {
        std::vector<std::string> lines;
        for (const Counted<ScriptMessage>& message : mQueue->GetReadyMessages())
        {
            lines.push_back(message->GetID().GetText());
        }
        return lines;
    }

    SystemReportCapture mReports;
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    TakingGameSystem mGame{mServices.mTranscript};
    GameSystemService* mPrevious = nullptr;
    std::unique_ptr<TriggerManager> mManager;
    Counted<ScriptMessageQueue> mQueue;
    ListArea* mArea = nullptr;
    std::vector<Counted<FirstPerson>> mViews;
};

TEST_F(CheckPointTest, InitialisationMakesAOneShotTriggerOfThePlayerWhateverTheDesignerSet)
{
    struct Case
    {
        const char* name;
        uint32_t triggeredBy;
        uint32_t expected;
    };
    const Case cases[] = {
        {"player", 0x1, 0x1},
        {"nobody", 0x0, 0x1},
        {"friendly", 0x100, 0x1},
        {"enemy", 0x600, 0x1},
        {"neutral and player", 0x801, 0x1},
        {"every kind and other bits", 0x10007f01, 0x10000001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CheckPoint* point = MakeCheckPoint(c.name, c.triggeredBy);
        point->mToggleMode = true;
        point->mAllowedActivationCount = 5;
        Init(point);
        EXPECT_EQ(point->mMask, c.expected);
        EXPECT_FALSE(point->mToggleMode);
        EXPECT_EQ(point->mAllowedActivationCount, 1);
        EXPECT_EQ(point->GetState(), Trigger::kIdle);
        EXPECT_EQ(point->GetLevel(), Trigger::kLevelDown);
        // Its name identifies it in the level's files, as the class's default has it.
        EXPECT_TRUE(point->IsNameIdentifier());
        EXPECT_EQ(point->GetClassDescriptor()->GetClassFlags(), 3u);
    }
}

TEST_F(CheckPointTest, AnEnemyInsideNeverFiresItEvenWhenTheDesignerAskedForEnemies)
{
    CheckPoint* point = MakeCheckPoint("Gate", AreaTrigger::kByEnemy | AreaTrigger::kByFriendly);
    Init(point);
    PlacedActor* enemy = MakeActor("Enemy", kEntityAI | kEntityDraskari);
    mArea->mInside = {enemy};
    point->SetCheckNow();
    Step(30);
    EXPECT_EQ(point->GetState(), Trigger::kIdle);
    EXPECT_TRUE(ScriptMessages().empty());
    EXPECT_TRUE(mGame.mTaken.empty());
    EXPECT_FALSE(point->IsReached());
}

TEST_F(CheckPointTest, AMemberIsListedOnceWithTheSpawnPointOfItsFirstAddition)
{
    CheckPoint* point = MakeCheckPoint("Gate");
    Init(point);
    SpawnPoint* alpha = MakeSpawnPoint("Alpha");
    SpawnPoint* bravo = MakeSpawnPoint("Bravo");
    PlacedActor* first = MakeActor("First", kEntityAI);
    PlacedActor* second = MakeActor("Second", kEntityAI);
    PlacedActor* third = MakeActor("Third", kEntityAI);

    point->AddMember(first, String("alpha"));
    point->AddMember(first, String("Bravo"));
    point->AddMember(second, String("Nowhere"));
    point->AddMember(nullptr, String("Bravo"));
    point->AddMember(third, String("BRAVO"));

    ASSERT_EQ(point->GetMemberCount(), 3);
    EXPECT_EQ(point->GetMemberSpawnPoint(0), alpha);
    EXPECT_EQ(point->GetMemberSpawnPoint(1), nullptr);
    EXPECT_EQ(point->GetMemberSpawnPoint(2), bravo);
    EXPECT_TRUE(point->IsMember(first));
    EXPECT_TRUE(point->IsMember(second));
    EXPECT_TRUE(point->IsMember(third));
}

TEST_F(CheckPointTest, OnlyActorsCountAsMembers)
{
    CheckPoint* point = MakeCheckPoint("Gate");
    Init(point);
    PlacedActor* soldier = MakeActor("Soldier", kEntityAI);
    PlacedActor* crate = MakeActor("Crate", 0);
    crate->SetFlags(kEntityObject);
    PlacedActor* stranger = MakeActor("Stranger", kEntityAI);
    point->AddMember(soldier, String());
    point->AddMember(crate, String());

    EXPECT_TRUE(point->IsMember(soldier));
    EXPECT_FALSE(point->IsMember(crate));
    EXPECT_FALSE(point->IsMember(stranger));
    EXPECT_FALSE(point->IsMember(nullptr));
}

TEST_F(CheckPointTest, OnlySquadsAreTakenAsSquadsAndEachOnce)
{
    CheckPoint* point = MakeCheckPoint("Gate");
    Init(point);
    AISquad* squad = Make<AISquad>("Squad");
    PlacedActor* soldier = MakeActor("Soldier", kEntityAI);

    point->AddSquad(squad);
    point->AddSquad(squad);
    point->AddSquad(soldier);
    point->AddSquad(nullptr);

    EXPECT_EQ(point->GetSquadCount(), 1);
    EXPECT_TRUE(point->HasSquad(squad));
    EXPECT_FALSE(point->HasSquad(soldier));
}

TEST_F(CheckPointTest, WhatWasAddedBeforeInitialisationIsDroppedWithItsSpawnPoint)
{
    CheckPoint* point = MakeCheckPoint("Gate");
    MakeSpawnPoint("Alpha");
    SpawnPoint* bravo = MakeSpawnPoint("Bravo");
    PlacedActor* early = MakeActor("Early", kEntityAI);
    PlacedActor* late = MakeActor("Late", kEntityAI);
    AISquad* squad = Make<AISquad>("Squad");
    point->AddMember(early, String("Alpha"));
    point->AddSquad(squad);

    Init(point);
    point->AddMember(late, String("Bravo"));

    EXPECT_FALSE(point->IsMember(early));
    EXPECT_FALSE(point->HasSquad(squad));
    ASSERT_EQ(point->GetMemberCount(), 1);
    // The spawn point of the member added after the initialisation is its own, not the dropped member's.
    EXPECT_EQ(point->GetMemberSpawnPoint(0), bravo);
}

TEST_F(CheckPointTest, AMemberOrSquadThatLeavesTheLevelLeavesTheLists)
{
    CheckPoint* point = MakeCheckPoint("Gate");
    Init(point);
    SpawnPoint* alpha = MakeSpawnPoint("Alpha");
    SpawnPoint* bravo = MakeSpawnPoint("Bravo");
    PlacedActor* leaving = MakeActor("Leaving", kEntityAI);
    PlacedActor* staying = MakeActor("Staying", kEntityAI);
    AISquad* squad = Make<AISquad>("Squad");
    point->AddMember(leaving, String("Alpha"));
    point->AddMember(staying, String("Bravo"));
    point->AddSquad(squad);
    Counted<PlacedActor> held(leaving);
    Counted<AISquad> heldSquad(squad);

    mDatabase->RemoveObject(leaving);
    // Squads leave the level through the AI, which tells the functions of the level.
    point->ReplaceReferences(squad, nullptr);
    (void)alpha;

    EXPECT_FALSE(point->IsMember(leaving));
    EXPECT_FALSE(point->HasSquad(squad));
    ASSERT_EQ(point->GetMemberCount(), 1);
    EXPECT_TRUE(point->IsMember(staying));
    EXPECT_EQ(point->GetMemberSpawnPoint(0), bravo);
}

TEST_F(CheckPointTest, APlayerEnteringTakesTheCheckpointOnceSparingItsMembers)
{
    CheckPoint* point = MakeCheckPoint("Bridge");
    Init(point);
    PlacedActor* player = MakePlayer("Player");
    PlacedActor* member = MakeActor("Member", kEntityAI | kEntityUCF);
    PlacedActor* other = MakeActor("Other", kEntityAI | kEntityUCF);
    AISquad* squad = Make<AISquad>("Squad");
    point->AddMember(member, String());
    point->AddSquad(squad);
    mGame.mWatched = {member, other};

    mArea->mInside = {player};
    point->SetCheckNow();
    Step(1);
    // The rising edge waits for the pre-trigger delay of 0 until the next look.
    Step(1);
    ASSERT_EQ(mGame.mTaken, (std::vector<std::string>{"Bridge +Member -Other"}));
    EXPECT_EQ(ScriptMessages(), (std::vector<std::string>{"Trigger_Up"}));
    EXPECT_TRUE(point->IsReached());
    EXPECT_EQ(point->GetReachedBy(), mViews[0].Get());
    EXPECT_FALSE(point->IsMember(member));
    EXPECT_EQ(point->GetMemberCount(), 0);
    EXPECT_TRUE(point->HasSquad(squad));

    // Leaving and coming back, for long past every delay, takes nothing more.
    for (int round = 0; round < 3; ++round)
    {
        mArea->mInside.clear();
        point->SetCheckNow();
        Step(30);
        mArea->mInside = {player};
        point->SetCheckNow();
        Step(30);
    }
    EXPECT_EQ(mGame.mTaken.size(), 1u);
    EXPECT_EQ(point->GetState(), Trigger::kExhausted);
}

TEST_F(CheckPointTest, WithoutALocalPlayersViewOrInAGameOfManyNoCheckpointIsTaken)
{
    struct Case
    {
        const char* name;
        bool withView;
        int gameType;
        bool reached;
    };
    const Case cases[] = {
        {"a player's actor without a view", false, 0, false},
        {"a local player in a network game", true, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mGame.mTaken.clear();
        mGame.mPlayers.clear();
        mGame.mGameType = c.gameType;
        mQueue->ClearReadyMessages();
        // An area of its own: the one a removed trigger alone held goes with it.
        mArea = Make<ListArea>(c.name);
        CheckPoint* point = MakeCheckPoint(c.name);
        Init(point);
        PlacedActor* player = c.withView ? MakePlayer("Player") : MakeActor("Remote", kEntityPlayer | kEntityUCF);
        PlacedActor* member = MakeActor("Member", kEntityAI);
        point->AddMember(member, String());
        mArea->mInside = {player};
        point->SetCheckNow();
        Step(2);
        EXPECT_EQ(ScriptMessages(), (std::vector<std::string>{"Trigger_Up"}));
        EXPECT_TRUE(mGame.mTaken.empty());
        EXPECT_EQ(point->IsReached(), c.reached);
        EXPECT_EQ(point->IsMember(member), !c.reached);
        mDatabase->RemoveObject(point);
    }
}

std::vector<uint8_t> Record(CheckPoint* point)
{
    CheckpointStream stream;
    point->SaveState(stream);
    return std::vector<uint8_t>(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
}

TEST_F(CheckPointTest, ItsRecordIsTheTriggersAndComesBackAsTheFiredState)
{
    CheckPoint* point = MakeCheckPoint("Bridge");
    Init(point);
    PlacedActor* player = MakePlayer("Player");
    mArea->mInside = {player};
    point->SetCheckNow();
    Step(2);
    ASSERT_EQ(point->GetState(), Trigger::kTriggered);
    const std::vector<uint8_t> bytes = Record(point);
    ASSERT_EQ(bytes.size(), size_t(Trigger::kStateRecordSize));

    CheckPoint* copy = MakeCheckPoint("Copy");
    Init(copy);
    CheckpointStream stream;
    stream.WriteBytes(bytes.data(), int(bytes.size()));
    stream.StartReading();
    copy->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(copy->GetState(), Trigger::kTriggered);
    EXPECT_EQ(copy->GetLevel(), Trigger::kLevelUp);
    EXPECT_EQ(Record(copy), bytes);
}

TEST_F(CheckPointTest, ASpoiltRecordIsRefusedAsCorruptAndChangesNothing)
{
    struct Case
    {
        const char* name;
        size_t offset;
        int32_t value;
        int size;
    };
    // enabled (1), state (4), time in state, activations, three delays (4 each), level (4), timer (4), check now (1).
    const Case cases[] = {
        {"state 5", 1, 5, 4},   {"state -1", 1, -1, 4},    {"level 0", 25, 0, 4},        {"level 3", 25, 3, 4},
        {"enabled 2", 0, 2, 1}, {"check now 7", 33, 7, 1}, {"activations -1", 9, -1, 4},
    };
    CheckPoint* source = MakeCheckPoint("Source");
    Init(source);
    const std::vector<uint8_t> good = Record(source);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, size_t(c.size));
        CheckPoint* target = MakeCheckPoint(c.name);
        Init(target);
        const std::vector<uint8_t> before = Record(target);
        CheckpointStream stream;
        stream.WriteBytes(bytes.data(), int(bytes.size()));
        stream.StartReading();
        SystemReportCapture::Clear();
        target->LoadState(stream);
        EXPECT_TRUE(stream.HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
        EXPECT_EQ(Record(target), before);
    }
}

} // namespace
