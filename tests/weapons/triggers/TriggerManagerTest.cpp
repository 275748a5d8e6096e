/*
 * Checks the trigger manager's list of functions, the order of its updates, its short-lived list
 * of new entities and its checkpoint section. Functions enter the manager as they are created and
 * initialised in the fixture's database, so the tests seldom add them by hand. The order of
 * updates is read from the log that the functions share.
 */
#include "weapons/triggers/TriggerManager.h"

#include "core/object/CheckpointStream.h"
#include "entity/core/EntityFlags.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/triggers/TriggerFixture.h"

namespace
{

// A function whose due time the test sets, and which logs its updates.
class DueFunction : public RecordingFunction
{
    DROVMARK_DECLARE_CLASS(DueFunction)

public:
    float GetUpdateDelay() override { return mDelay; }
    // Writes only the name, so the log is the order of the updates. There is no null check: mLog
    // has to be set before the manager updates.
    void Update(float) override { mLog->push_back(GetName().GetText()); }
    float mDelay = 0.0f;
};

} // namespace

DROVMARK_DEFINE_CLASS(DueFunction, RecordingFunction) {}

namespace
{

class TriggerManagerTest : public TriggerFixture
{
protected:
    // The fixture's constructor has already emptied and refilled the registry, so this class is
    // added after it. Make creates objects through the registry.
    TriggerManagerTest() { ClassRegistry::RegisterClass(&DueFunction::StaticClassDescriptor); }

    DueFunction* MakeDue(const char* name, float delay)
    {
        DueFunction* function = Make<DueFunction>(name);
        function->mDelay = delay;
        function->mLog = &mLog;
        Init(function);
        return function;
    }
};

TEST_F(TriggerManagerTest, FunctionsJoinAndLeaveWithTheDatabase)
{
    DueFunction* a = MakeDue("A", 1.0f);
    DueFunction* b = MakeDue("B", 1.0f);
    MakeDue("C", 1.0f);
    ASSERT_EQ(mManager->GetFunctionCount(), 3);
    mDatabase->RemoveObject(a);
    // The last entry takes the place of the one that left.
    ASSERT_EQ(mManager->GetFunctionCount(), 2);
    // A, B, C becomes C, B: removal does not keep the order in which the functions joined.
    EXPECT_STREQ(mManager->GetFunction(0)->GetName().GetText(), "C");
    EXPECT_EQ(mManager->GetFunction(1), b);
    // Not registered: nothing changes.
    mManager->RemoveFunction(a);
    EXPECT_EQ(mManager->GetFunctionCount(), 2);
}

TEST_F(TriggerManagerTest, UpdateRunsTheSoonestFirstAndEqualDueTimesInAFixedOrder)
{
    MakeDue("A", 2.0f);
    MakeDue("B", 0.5f);
    MakeDue("C", 1.0f);
    MakeDue("D", 0.5f);
    MakeDue("E", 3.0f);
    MakeDue("F", 0.5f);
    mManager->Update(0.0333668f);
    const std::vector<std::string> first = mLog;
    // B, D and F share the due time 0.5 and take the first three places; then come C at 1, A at 2
    // and E at 3.
    EXPECT_EQ(std::vector<std::string>(first.begin() + 3, first.end()), (std::vector<std::string>{"C", "A", "E"}));
    // The pivot generator starts afresh at every sort: the same list gives the same order.
    mLog.clear();
    mManager->Update(0.0333668f);
    EXPECT_EQ(mLog, first);
    // Pinned: the order of the three equal due times that the rule gives for this list.
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 3), (std::vector<std::string>{"F", "D", "B"}));
}

TEST_F(TriggerManagerTest, NewEntitiesAreForgottenAfterAnUpdateAndWhenRemoved)
{
    BoxEntity* bob = MakeEntity("Bob", kEntityPlayer, Vector3(), 1.0f);
    BoxEntity* ann = MakeEntity("Ann", kEntityDraskari, Vector3(), 1.0f);
    mManager->AddNewEntity(bob);
    mManager->AddNewEntity(ann);
    Array<Entity*> players;
    // The flag picks the entities: Bob is a player and is collected, Ann is not.
    mManager->CollectNewEntities(players, kEntityPlayer, true);
    ASSERT_EQ(players.GetCount(), 1);
    EXPECT_EQ(players[0], bob);
    // Replacing Bob by null drops his entry and leaves no hole, so 2 entries become 1.
    mManager->ReplaceReference(bob, nullptr);
    EXPECT_EQ(mManager->GetNewEntityCount(), 1);
    mManager->Update(0.02f);
    EXPECT_EQ(mManager->GetNewEntityCount(), 0);
}

TEST_F(TriggerManagerTest, CheckpointSectionRoundTripsAndRefusesAWrongCount)
{
    InputTrigger* trigger = Make<InputTrigger>("T");
    Init(trigger);
    MakeDue("A", 1.0f);
    trigger->mInput = true;
    // One update with an active input leads to PreTrigger, the state that the checkpoint has to
    // bring back.
    trigger->Update(0.02f);
    CheckpointStream stream;
    mManager->SaveState(stream);
    trigger->mInput = false;
    // The live trigger is reset after the save, so PreTrigger further down can only come from the
    // stream.
    trigger->Reset(true);
    stream.StartReading();
    ASSERT_TRUE(mManager->LoadState(stream));
    EXPECT_EQ(trigger->GetState(), Trigger::kPreTrigger);
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());

    std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
    // The section begins with the function count. T and A make 2, so a first byte of 3 no longer
    // fits the level and the load must fail.
    bytes[0] = 3;
    std::unique_ptr<CheckpointStream> wrong = stream.CopyWithBytes(bytes.data(), int(bytes.size()));
    SystemReportCapture reports;
    EXPECT_FALSE(mManager->LoadState(*wrong));
    EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game, 3 triggered functions where the level has 2"));
}

} // namespace
