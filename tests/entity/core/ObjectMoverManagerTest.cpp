/*
 * Checks that the mover manager runs two passes each frame, Update on the movers and then
 * UpdateWaypoint, both in the order the movers were added. Movers join and leave through the
 * object database, not by a call to the manager. When one leaves, the manager's list shrinks and
 * the mission script is told to drop its references. Movers and script write to one shared call
 * list, so the tests can compare the order across both.
 */
#include "entity/core/ObjectMoverManager.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "entity/core/ObjectMover.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Shared by the movers and the script; the fixture clears it, so no test sees the calls of the one
// before.
std::vector<std::string> gCalls;

// A mover that names its calls; on its first Update it may take another mover out of the database.
class LoggingMover : public ObjectMover
{
    DROVMARK_DECLARE_CLASS(LoggingMover)

public:
    void AttachTo(Entity*) override {}
    void Update(float dt) override
    {
        // std::to_string writes six decimals, so a step of 0.5 is logged as "0.500000".
        gCalls.push_back(std::string(GetName().GetText()) + ".Update " + std::to_string(dt));
        if (mRemoveOnUpdate != nullptr)
        {
            // The member is cleared before the removal, so the removal happens once and later
            // updates only log.
            CoreObject* leaving = mRemoveOnUpdate;
            mRemoveOnUpdate = nullptr;
            mDatabase->RemoveObject(leaving);
        }
    }
    void UpdateWaypoint() override { gCalls.push_back(std::string(GetName().GetText()) + ".UpdateWaypoint"); }

    CoreObject* mRemoveOnUpdate = nullptr;
    ObjectDatabase* mDatabase = nullptr;
};

DROVMARK_DEFINE_CLASS(LoggingMover, ObjectMover) {}

// Writes which object it was told to let go of.
class ReleasingScript : public CoreScript
{
public:
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override
    {
        // Logged before the base class does its work; a null newObject means the reference is
        // dropped, not exchanged, and is written as "none".
        gCalls.push_back("script.ReplaceReferences " + std::string(oldObject->GetName().GetText()) +
                         (newObject == nullptr ? " none" : " other"));
        CoreScript::ReplaceReferences(oldObject, newObject);
    }
};

class ObjectMoverManagerTest : public EntityWorld
{
protected:
    ObjectMoverManagerTest()
    {
        gCalls.clear();
        ClassRegistry::RegisterClass(&LoggingMover::StaticClassDescriptor);
        // The manager is looked up in the world's database, the one AddMover adds to. The tests
        // assert that it was found before using it.
        mManager =
            static_cast<ObjectMoverManager*>(mDatabase->FindManagerOfClass(&ObjectMoverManager::StaticClassDescriptor));
        // Makes the logging script the current mission script, so that the notice of a leaving
        // mover lands in gCalls.
        mServices.mGameSystem.mMissionScript = &mScript;
    }

    LoggingMover* AddMover(const char* name)
    {
        Counted<LoggingMover> mover(new LoggingMover());
        mover->SetName(String(name));
        mDatabase->AddObject(mover.Get());
        // The raw pointer carries no count and the local one ends here, so the caller may use it
        // only while the mover stays in the database.
        return mover.Get();
    }

    ObjectMoverManager* mManager = nullptr;
    ReleasingScript mScript;
};

TEST_F(ObjectMoverManagerTest, EveryMoverMovesInOrderBeforeAnyGetsItsSecondCall)
{
    ASSERT_NE(mManager, nullptr);
    // Added out of alphabetical order, so the expected list tells order of adding from order by
    // name.
    AddMover("B");
    AddMover("A");
    AddMover("C");
    mManager->Update(0.5f);
    const std::vector<std::string> expected = {
        "B.Update 0.500000", "A.Update 0.500000", "C.Update 0.500000",
        "B.UpdateWaypoint",  "A.UpdateWaypoint",  "C.UpdateWaypoint",
    };
    EXPECT_EQ(gCalls, expected);
}

TEST_F(ObjectMoverManagerTest, AMoverLeavingTheDatabaseLeavesTheListAndTheScript)
{
    ASSERT_NE(mManager, nullptr);
    LoggingMover* first = AddMover("First");
    LoggingMover* second = AddMover("Second");
    AddMover("Third");
    // The first mover takes the second out during the frame: the second is not run, the third still is.
    first->mRemoveOnUpdate = second;
    // Must be set before the frame runs, since the mover's Update calls RemoveObject through it.
    first->mDatabase = mDatabase;
    mManager->Update(0.25f);
    // Second is missing from both passes. Third still gets its Update although the list shrinks
    // while the first pass is walking it, so the removal must not make the walk skip a mover.
    const std::vector<std::string> expected = {
        "First.Update 0.250000", "script.ReplaceReferences Second none",
        "Third.Update 0.250000", "First.UpdateWaypoint",
        "Third.UpdateWaypoint",
    };
    EXPECT_EQ(gCalls, expected);
    ASSERT_EQ(mManager->GetMoverCount(), 2);
    EXPECT_EQ(mManager->GetMover(0), first);

    gCalls.clear();
    // The same removal outside a frame gives the same notice and takes the count from 2 to 1.
    mDatabase->RemoveObject(first);
    EXPECT_EQ(gCalls, std::vector<std::string>{"script.ReplaceReferences First none"});
    EXPECT_EQ(mManager->GetMoverCount(), 1);
}

} // namespace
