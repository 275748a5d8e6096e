/*
 * Checks that an entity reaches the level's entity manager through the installed game system
 * service. The fixture publishes the database's manager there, so a Teleport refiles the entity in
 * the tree and a script's Remove fills the removal queue. Both tests then install a null service,
 * repeat the call and expect the manager's state to stay as it was.
 */
#include "entity/core/Entity.h"

#include "core/script/CoreScript.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// The entity world with the database's entity manager as the game system's, its tree built.
class EntityInLevel : public EntityWorld
{
protected:
    EntityInLevel()
    {
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mManager;
    }

    int Count(const Box& box)
    {
        Array<Entity*> found;
        // The full mask still needs a shared flag bit, which is why the mover is given
        // kEntityObject before it is counted.
        mManager->QueryBox(box, found, 0xffffffffu, false);
        return found.GetCount();
    }

    EntityManager* mManager = nullptr;
};

const Box kAtOrigin(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
const Box kFarAway(Vector3(49.5f, -0.5f, -0.5f), Vector3(50.5f, 0.5f, 0.5f));

} // namespace

TEST_F(EntityInLevel, AMoveRefreshesTheEntitysRecordInTheManagersTree)
{
    ASSERT_NE(mManager, nullptr);
    TestEntity* entity = MakeEntity("Mover");
    entity->SetFlags(kEntityObject);
    mManager->RebuildTree();
    ASSERT_EQ(Count(kAtOrigin), 1);
    entity->Teleport(Vector3(50.0f, 0.0f, -1.0f), Quaternion::Identity, true);
    EXPECT_EQ(Count(kAtOrigin), 0);
    EXPECT_EQ(Count(kFarAway), 1);

    // Without a game system the tree is not told.
    GameSystemService* previous = GameSystemService::Install(nullptr);
    // The entity is back near the origin, yet the tree keeps the record from x = 50, so the count
    // at the origin stays 0.
    entity->Teleport(Vector3(0.0f, 0.0f, -1.0f), Quaternion::Identity, true);
    (void)entity->GetWorldBounds();
    GameSystemService::Install(previous);
    EXPECT_EQ(Count(kAtOrigin), 0);
}

TEST_F(EntityInLevel, ALevelScriptsRemoveQueuesTheEntityUnlessTheCheckpointHoldsIt)
{
    ASSERT_NE(mManager, nullptr);
    TestEntity* kept = MakeEntity("Kept");
    TestEntity* gone = MakeEntity("Gone");
    mServices.mGameSystem.mInCheckpoint.insert(kept);
    CoreScript script;
    ASSERT_TRUE(
        LoadScriptSource(script.GetContext(), "function remove() kept:Remove() gone:Remove() gone:Remove() end"));
    script.SetGlobalObject(String("kept"), kept);
    script.SetGlobalObject(String("gone"), gone);
    ASSERT_TRUE(script.GetContext().CallFunction("remove")) << script.GetContext().GetLastError().GetText();
    const Array<Entity*>& queue = mManager->GetRemovalQueue();
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue[0], gone);

    // Without a game system nothing is queued.
    GameSystemService* previous = GameSystemService::Install(nullptr);
    // The hold is lifted first, so that the absent game system is the one reason left for not
    // queueing.
    mServices.mGameSystem.mInCheckpoint.clear();
    kept->Remove();
    GameSystemService::Install(previous);
    // The one entry is still "gone", queued earlier by the script.
    EXPECT_EQ(mManager->GetRemovalQueue().GetCount(), 1);
}
