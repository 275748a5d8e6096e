/*
 * Drives the entity manager through the object database and its per-frame passes, and checks its
 * update, removal and dead lists, its spatial tree and the sweeps that run when an entity leaves.
 * Probes write each logged call into one shared log, while the stubbed services write into a
 * transcript, so tests can compare exact orders. The fixture must publish the manager in the game
 * system before entities move, since moves reach the tree that way. It also keeps a counted
 * reference to the probes it adds, so they can be examined after removal. The last test replays
 * random operations against a simple model of the lists.
 */
#include "entity/core/EntityManager.h"

#include "base/math/Box.h"
#include "base/math/ConvexVolume.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "core/script/ScriptMessage.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/ObjectMover.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Every call the manager makes on a probe, as "name.Operation".
std::vector<std::string>& ProbeLog()
{
    // One log serves all probes, so the order of calls between different probes shows. It outlives
    // a single test, which is why the fixture clears it on construction.
    static std::vector<std::string> log;
    return log;
}

// The AI's view of an entity that it knows: always valid.
class KnownToTheAI : public AIObjectInterface
{
public:
    bool IsValid(CoreObject*) const override { return true; }
};

// It holds no state, so one object can serve all probes, and it lives as long as the program, so a
// reference to it cannot outlast it.
KnownToTheAI gKnownToTheAI;

// An entity whose answers the test sets and whose calls it logs; a reference attribute "Target" shows the reference
// sweep.
class ManagerProbe : public TestEntity
{
    DROVMARK_DECLARE_CLASS(ManagerProbe)

public:
    AIObjectRef GetAIObjectRef() override { return mAIVisible ? AIObjectRef(&gKnownToTheAI, this) : AIObjectRef(); }
    // The manager asks this when the entity is added: false keeps the entity out of the update
    // list but not out of the database.
    bool IsUpdated() override { return mUpdated; }
    // Decides where a dead entity goes in the update pass: true moves it to the dead list, false
    // removes it from the database.
    bool KeepAfterDeath() override { return mKeepBody; }
    void Update(float dt) override
    {
        Log("Update");
        // The base update still runs after the logging, unlike in the other overrides here, which
        // only log.
        Entity::Update(dt);
    }
    void UpdatePhase(int phase, float) override { Log("Phase" + std::to_string(phase)); }
    void LateUpdate(float) override { Log("Late"); }
    void PostUpdate(float) override { Log("Post"); }
    void UpdateForView(const Vector3& position, const Vector3& axis, bool firstView, float*) override
    {
        // The %g format prints whole numbers without decimals, so a first camera at (1, 2, 3)
        // gives "View(1 2 3|0 1 0|1)". Six numbers of at most 12 characters and the fixed text
        // come to 85 characters, which fits the buffer with its terminator.
        char text[96];
        std::snprintf(text, sizeof(text), "View(%g %g %g|%g %g %g|%d)", position.x, position.y, position.z, axis.x,
                      axis.y, axis.z, firstView ? 1 : 0);
        Log(text);
    }

    void Log(const std::string& operation) { ProbeLog().push_back(mLabel + "." + operation); }

    // Names the probe in the log and in Labels. The service transcript uses the object's own name
    // instead, so Add sets both to the same text.
    std::string mLabel;
    bool mUpdated = true;
    bool mKeepBody = false;
    bool mAIVisible = false;
    // A plain pointer that holds no count. The removal sweep finds it through the attribute
    // declared below and sets it to null when its target leaves.
    CoreObject* mTarget = nullptr;
};

DROVMARK_DEFINE_CLASS(ManagerProbe, TestEntity)
{
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Target", CoreObject, DROVMARK_MEMBER(mTarget));
}

// A mover that names the entity it moves through a reference attribute, as the movers' reference sweep sees it.
class SweptMover : public ObjectMover
{
    DROVMARK_DECLARE_CLASS(SweptMover)

public:
    void AttachTo(Entity* entity) override { mEntity = entity; }

    // Typed as CoreObject to match the attribute's declared type, so AttachTo and the sweep write
    // the same member.
    CoreObject* mEntity = nullptr;
};

DROVMARK_DEFINE_CLASS(SweptMover, ObjectMover)
{
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Entity", CoreObject, DROVMARK_MEMBER(mEntity));
}

// A level script that writes its reference sweeps into the services' transcript, so that their place among the
// services' steps shows.
class SweptScript : public CoreScript
{
public:
    SweptScript(ServiceTranscript& transcript, const char* label) : mTranscript(transcript), mLabel(label) {}

    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override
    {
        // Logged before the base class does its work, so the line marks when the sweep reached
        // this script.
        mTranscript.Add(mLabel + ".ReplaceReferences " + ServiceTranscript::Name(oldObject) + " " +
                        ServiceTranscript::Name(newObject));
        CoreScript::ReplaceReferences(oldObject, newObject);
    }

    // Held by reference, so the transcript must outlive the script.
    ServiceTranscript& mTranscript;
    std::string mLabel;
};

// The entity world with the level's entity manager, which the game system answers, and the probe classes.
class EntityManagerTest : public EntityWorld
{
protected:
    EntityManagerTest()
    {
        ClassRegistry::RegisterClass(&ManagerProbe::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&SweptMover::StaticClassDescriptor);
        // The manager is the one that the database already owns a place for, so adding or removing
        // an object through the database reaches the same lists the tests inspect.
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mManager;
        ProbeLog().clear();
    }

    // Label, flags and position are set before the probe joins the database, so the manager sees a
    // finished entity. With the tree already built, Place files the probe even before AddObject.
    // The returned pointer stays valid after a removal because mKept holds a count.
    ManagerProbe* Add(const std::string& label, const Vector3& position = Vector3(0, 0, 0),
                      uint32_t flags = kEntityObject)
    {
        Counted<ManagerProbe> probe(new ManagerProbe());
        probe->mLabel = label;
        probe->SetName(String(label.c_str()));
        probe->SetFlags(flags);
        Place(probe.Get(), position);
        mDatabase->AddObject(probe.Get());
        mKept.push_back(probe);
        return probe.Get();
    }

    static void Place(Entity* entity, const Vector3& position)
    {
        // Teleport is the route by which a move refreshes the entity's record in the tree, so
        // tests position probes through it rather than by writing a field.
        entity->Teleport(position, Quaternion::Identity, true);
    }

    // Works only on lists made up of probes, because the cast is unchecked. Sorting makes the
    // result independent of the order in which a query or a list happens to hold them.
    std::vector<std::string> Labels(const Array<Entity*>& entities)
    {
        std::vector<std::string> labels;
        for (Entity* entity : entities)
        {
            labels.push_back(static_cast<ManagerProbe*>(entity)->mLabel);
        }
        std::sort(labels.begin(), labels.end());
        return labels;
    }

    EntityManager* mManager = nullptr;
    // Keeps removed probes alive until the fixture goes, so tests can still read their labels,
    // records and life after the database has let them go.
    std::vector<Counted<ManagerProbe>> mKept;
};
} // namespace

// Removal.

TEST_F(EntityManagerTest, RemovalSweepsEveryServiceInOrderAndNullsTheOtherEntitiesReferences)
{
    ManagerProbe* bob = Add("Bob", Vector3(1, 0, 0));
    bob->mAIVisible = true;
    ManagerProbe* ann = Add("Ann", Vector3(2, 0, 0));
    // Ann refers to Bob through a reference attribute, which stands for any entity in the level
    // that still points at the one being removed.
    ann->mTarget = bob;
    Counted<SweptMover> mover(new SweptMover());
    mover->mEntity = bob;
    mDatabase->AddObject(mover.Get());
    Counted<ManagerProbe> placeholder(new ManagerProbe());
    placeholder->SetName(String("Removed"));
    SweptScript gameModeScript(mServices.mTranscript, "GameModeScript");
    SweptScript missionScript(mServices.mTranscript, "MissionScript");
    Counted<ScriptMessageQueue> messages(new ScriptMessageQueue());
    // Bob is the sender and Ann the object, so the sweep has to clear one end of the message and
    // leave the other. The message itself must stay in the queue.
    messages->AddDelayedMessage(String("Hello"), bob, ann, String(), 10.0f);
    mServices.mGameSystem.mDeadObject = placeholder.Get();
    mServices.mGameSystem.mGameModeScript = &gameModeScript;
    mServices.mGameSystem.mMissionScript = &missionScript;
    mServices.mGameSystem.mScriptMessageQueue = messages.Get();
    mManager->RebuildTree();
    // Bob also waits in the removal queue, so a direct removal has to take him out of it;
    // otherwise a later pass would meet an entity that is already gone.
    mManager->QueueRemoval(bob);
    // The setup writes lines of its own, such as the trigger manager's for each new entity.
    // Clearing here leaves just the steps of the removal.
    mServices.mTranscript.Clear();

    mDatabase->RemoveObject(bob);

    const std::vector<std::string> expected = {
        "InGameNotifications.ForgetEntity Bob",
        "AIManager.RemoveObject Bob",
        "AIManager.ReplaceReferences Bob null",
        "ExplosionBlast.ReplaceExplosionBlastReference Bob null",
        "BulletTrails.ReplaceReference Bob null",
        "ImpactEffects.RemoveDecalsOf Bob",
        "GameModeScript.ReplaceReferences Bob Removed",
        "MissionScript.ReplaceReferences Bob Removed",
        "GameSystem.ForgetParkedEntity Bob",
        "TriggerManager.ReplaceReference Bob null",
        "GameSoundPlayer.ReplaceOwner Bob null",
    };
    // The whole list is compared, so a missing, extra or reordered step fails the test. A new
    // service in the sweep needs its line added at its place.
    EXPECT_EQ(mServices.mTranscript.GetLines(), expected);
    EXPECT_EQ(ann->mTarget, nullptr);
    EXPECT_EQ(mover->mEntity, nullptr);
    ASSERT_EQ(messages->GetDelayedMessages().GetCount(), 1);
    EXPECT_EQ(messages->GetDelayedMessages()[0]->GetSender(), nullptr);
    EXPECT_EQ(messages->GetDelayedMessages()[0]->GetObject(), ann);
    EXPECT_FALSE(mManager->ContainsObject(bob));
    EXPECT_FALSE(mManager->GetUpdateList().Contains(bob));
    EXPECT_TRUE(mManager->GetRemovalQueue().IsEmpty());
    // Bob's record has left the tree, but the tree as a whole stays built, so queries go on
    // answering for the entities that remain.
    EXPECT_EQ(bob->GetKdRecord().GetNode(), nullptr);
    EXPECT_TRUE(mManager->IsTreeBuilt());
}

// Each case puts one probe through a single pass. A dead entity is taken out unless the checkpoint
// holds it or it sits in a vehicle. Held, it stays in the update list without being updated; in a
// vehicle, it stays and is updated as if alive.
TEST_F(EntityManagerTest, UpdatePassRemovesBeforeItUpdates)
{
    struct Case
    {
        const char* name;
        bool dead;
        bool keepBody;
        bool inCheckpoint;
        bool inVehicle;
        bool updated;      // Update was called
        bool inUpdateList; // afterwards
        bool inDeadList;
        bool inDatabase;
    };
    const Case cases[] = {
        {"alive", false, false, false, false, true, true, false, true},
        {"dead", true, false, false, false, false, false, false, false},
        {"dead, held by the checkpoint", true, false, true, false, false, true, false, true},
        {"dead, its body kept", true, true, false, false, false, false, true, true},
        {"dead in a vehicle", true, false, false, true, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManagerProbe* probe = Add("Probe");
        probe->mKeepBody = c.keepBody;
        if (c.dead)
        {
            probe->Kill();
        }
        Counted<ManagerProbe> vehicle(new ManagerProbe());
        if (c.inVehicle)
        {
            probe->SetVehicle(vehicle.Get());
        }
        if (c.inCheckpoint)
        {
            mServices.mGameSystem.mInCheckpoint.insert(probe);
        }
        ProbeLog().clear();

        mManager->UpdatePass(0.1f);

        // The comparison gives a bool that must match the expectation: true means that the log
        // holds this one call and nothing else, so a second update would fail as well.
        EXPECT_EQ(ProbeLog() == std::vector<std::string>{"Probe.Update"}, c.updated);
        EXPECT_EQ(mManager->GetUpdateList().Contains(probe), c.inUpdateList);
        EXPECT_EQ(mManager->GetDeadList().Contains(probe), c.inDeadList);
        EXPECT_EQ(mManager->ContainsObject(probe), c.inDatabase);

        // The vehicle is local to this case, so the probe leaves it before it goes. Hold and probe
        // are cleared too, since a probe left in the update list would write into the next case's
        // log.
        probe->SetVehicle(nullptr);
        mServices.mGameSystem.mInCheckpoint.clear();
        if (mManager->ContainsObject(probe))
        {
            mDatabase->RemoveObject(probe);
        }
    }
}

// A hold delays a removal and does not cancel it. The dead entity stays in the update list, so the
// next pass looks at it again and takes it out without being asked anew.
TEST_F(EntityManagerTest, AnEntityTheCheckpointHeldGoesOnceTheCheckpointLetsGo)
{
    ManagerProbe* probe = Add("Probe");
    probe->Kill();
    mServices.mGameSystem.mInCheckpoint.insert(probe);
    mManager->UpdatePass(0.1f);
    ASSERT_TRUE(mManager->ContainsObject(probe));

    mServices.mGameSystem.mInCheckpoint.clear();
    mManager->UpdatePass(0.1f);
    EXPECT_FALSE(mManager->ContainsObject(probe));
}

TEST_F(EntityManagerTest, IgnoringTheCheckpointRemovesWhatItHolds)
{
    ManagerProbe* probe = Add("Probe");
    probe->Kill();
    mServices.mGameSystem.mInCheckpoint.insert(probe);
    // The first argument makes the call pass over checkpoint holds. The same probe under
    // UpdatePass would have stayed in the database.
    mManager->RemoveFinished(true, false);
    EXPECT_FALSE(mManager->ContainsObject(probe));
}

TEST_F(EntityManagerTest, QueueingTwiceQueuesOnceAndThePassRemovesTheQueuedEntity)
{
    ManagerProbe* probe = Add("Probe");
    mManager->QueueRemoval(probe);
    mManager->QueueRemoval(probe);
    EXPECT_EQ(mManager->GetRemovalQueue().GetCount(), 1);

    mManager->UpdatePass(0.1f);
    EXPECT_FALSE(mManager->ContainsObject(probe));
    EXPECT_TRUE(mManager->GetRemovalQueue().IsEmpty());
    // Removed before the updates: the queued entity was alive, but never updated.
    EXPECT_TRUE(ProbeLog().empty());
}

// A database that holds its changes back (a batch, a message being delivered) or is being cleared does not come back
// to the manager's RemoveObject at once: the queued entity must still leave the queue, and the removal happen when the
// database applies it.
TEST_F(EntityManagerTest, QueuedRemovalEndsWhenTheDatabaseHoldsItsChangesBack)
{
    ManagerProbe* probe = Add("Probe");
    ManagerProbe* other = Add("Other");
    mManager->QueueRemoval(probe);
    mManager->QueueRemoval(other);

    mDatabase->BeginBatch();
    mManager->RemoveFinished(false, false);
    // The manager has to empty its queue itself here. If it relied on RemoveObject coming back to
    // it, both entries would still be queued while the batch is open, and a loop that runs until
    // the queue is empty would not end.
    EXPECT_TRUE(mManager->GetRemovalQueue().IsEmpty());
    EXPECT_TRUE(mManager->ContainsObject(probe));
    // Closing the batch applies both held removals, so the two probes leave the database now and
    // not during RemoveFinished.
    EXPECT_TRUE(mDatabase->EndBatch());

    EXPECT_FALSE(mManager->ContainsObject(probe));
    EXPECT_FALSE(mManager->ContainsObject(other));
}

TEST_F(EntityManagerTest, RemovingAllObjectsEmptiesTheListsAndTheTree)
{
    ManagerProbe* alive = Add("Alive", Vector3(0, 0, 0));
    ManagerProbe* queued = Add("Queued", Vector3(3, 0, 0));
    ManagerProbe* body = Add("Body", Vector3(6, 0, 0));
    body->mKeepBody = true;
    body->Kill();
    mManager->RebuildTree();
    // The pass moves the killed body from the update list to the dead list, so that all three
    // lists have an entry before everything is removed.
    mManager->UpdatePass(0.1f);
    // Queued after the pass on purpose: queued earlier, it would have been removed by the pass and
    // the queue would be empty again.
    mManager->QueueRemoval(queued);
    ASSERT_TRUE(mManager->GetDeadList().Contains(body));

    mManager->RemoveAllObjects();

    EXPECT_TRUE(mManager->GetUpdateList().IsEmpty());
    EXPECT_TRUE(mManager->GetRemovalQueue().IsEmpty());
    EXPECT_TRUE(mManager->GetDeadList().IsEmpty());
    // Clearing the level also marks the tree as not built, so queries answer empty until the next
    // RebuildTree.
    EXPECT_FALSE(mManager->IsTreeBuilt());
    for (ManagerProbe* probe : {alive, queued, body})
    {
        EXPECT_EQ(probe->GetKdRecord().GetNode(), nullptr) << probe->mLabel;
        EXPECT_FALSE(mManager->ContainsObject(probe)) << probe->mLabel;
    }
}

// The entities outlive a manager that goes: none keeps a record in its tree.
TEST_F(EntityManagerTest, DestroyingTheManagerLeavesNoRecordInItsTree)
{
    Counted<ManagerProbe> probe(new ManagerProbe());
    {
        // A second manager that belongs to no database, so the inner scope alone decides when it
        // is destroyed.
        Counted<EntityManager> manager(new EntityManager());
        manager->AddObject(probe.Get());
        manager->RebuildTree();
        ASSERT_NE(probe->GetKdRecord().GetNode(), nullptr);
    }
    EXPECT_EQ(probe->GetKdRecord().GetNode(), nullptr);
    // The count is back to the test's own reference, so the manager has released what it took when
    // the probe was added.
    EXPECT_EQ(probe->GetReferenceCount(), 1);
}

// Queries.

ConvexVolume SlabVolume(float low, float high)
{
    // Builds a volume bounded in x alone and open in y and z. A point is inside where a plane's
    // value is not negative: with low = -1 and high = 5 the planes give 5 - x and x + 1, so x = 2
    // yields 3 and 3, while x = 40 yields -35 and falls outside.
    ConvexVolume volume;
    // Slots 0 and 1 are the near and far planes, unused here.
    volume.mPlanes.Add(Vector4(0, 0, 0, 0));
    volume.mPlanes.Add(Vector4(0, 0, 0, 0));
    volume.mPlanes.Add(Vector4(-1, 0, 0, high));
    volume.mPlanes.Add(Vector4(1, 0, 0, -low));
    return volume;
}

// An entity is reported when its flags share at least one bit with the mask, so mask 0 finds
// nothing. The box, the sphere and the volume are chosen to cover the same three entities and
// leave out the one at x = 40, so one expected list serves all three queries.
TEST_F(EntityManagerTest, QueriesReportByMaskAndLife)
{
    Add("Actor", Vector3(0, 0, 0), kEntityActor | kEntityAI);
    Add("Crate", Vector3(2, 0, 0), kEntityObject);
    ManagerProbe* corpse = Add("Corpse", Vector3(4, 0, 0), kEntityActor);
    corpse->Kill();
    Add("Far", Vector3(40, 0, 0), kEntityActor | kEntityObject);
    mManager->RebuildTree();

    struct Case
    {
        const char* name;
        uint32_t mask;
        bool aliveOnly;
        std::vector<std::string> found; // sorted
    };
    const Case cases[] = {
        {"mask 0", 0, false, {}},
        {"actors", kEntityActor, false, {"Actor", "Corpse"}},
        {"live actors", kEntityActor, true, {"Actor"}},
        {"objects", kEntityObject, false, {"Crate"}},
        {"either", kEntityActor | kEntityObject, false, {"Actor", "Corpse", "Crate"}},
        {"a bit nobody has", kEntityRemote, false, {}},
    };
    Array<Entity*> found;
    // Starts with a stale entry, so that the first case, which finds nothing, shows that the
    // result array is cleared even when no entity matches.
    found.Add(corpse); // emptied by every query
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mManager->QueryBox(Box(Vector3(-1, -1, -1), Vector3(5, 1, 1)), found, c.mask, c.aliveOnly);
        EXPECT_EQ(Labels(found), c.found) << "box";
        // The sphere spans x from -0.5 to 4.5, which takes in the centres at 0, 2 and 4.
        mManager->QuerySphere(Sphere(Vector3(2, 0, 0), 2.5f), found, c.mask, c.aliveOnly);
        EXPECT_EQ(Labels(found), c.found) << "sphere";
        mManager->QueryVolume(SlabVolume(-1.0f, 5.0f), found, c.mask, c.aliveOnly);
        EXPECT_EQ(Labels(found), c.found) << "volume";
    }
}

TEST_F(EntityManagerTest, QueriesFollowMovesAndRemovals)
{
    ManagerProbe* runner = Add("Runner", Vector3(0, 0, 0));
    Add("Still", Vector3(1, 0, 0));
    mManager->RebuildTree();
    Array<Entity*> found;
    const Sphere nearOrigin(Vector3(0, 0, 0), 2.0f);

    // No rebuild follows the move: the record itself has to travel, so the runner must vanish from
    // the old place and appear at the new one.
    Place(runner, Vector3(30, 0, 0));
    mManager->QuerySphere(nearOrigin, found, kEntityObject, false);
    EXPECT_EQ(Labels(found), std::vector<std::string>{"Still"});
    mManager->QuerySphere(Sphere(Vector3(30, 0, 0), 1.0f), found, kEntityObject, false);
    EXPECT_EQ(Labels(found), std::vector<std::string>{"Runner"});

    // Added after the rebuild: it joins the tree when it is placed.
    ManagerProbe* late = Add("Late", Vector3(-1, 0, 0));
    mManager->QuerySphere(nearOrigin, found, kEntityObject, false);
    EXPECT_EQ(Labels(found), (std::vector<std::string>{"Late", "Still"}));

    mDatabase->RemoveObject(late);
    mManager->QuerySphere(nearOrigin, found, kEntityObject, false);
    EXPECT_EQ(Labels(found), std::vector<std::string>{"Still"});
}

TEST_F(EntityManagerTest, QueriesAreEmptyUntilTheTreeIsBuilt)
{
    Add("One", Vector3(0, 0, 0));
    ManagerProbe* two = Add("Two", Vector3(1, 0, 0));
    Array<Entity*> found;
    const Box around(Vector3(-5, -5, -5), Vector3(5, 5, 5));
    mManager->QueryBox(around, found, kEntityObject, false);
    EXPECT_TRUE(found.IsEmpty());

    // A removal while the level loads leaves the tree unbuilt: the queries stay empty rather than answer from the
    // entities that happened to move since.
    mDatabase->RemoveObject(two);
    Add("Three", Vector3(2, 0, 0));
    EXPECT_FALSE(mManager->IsTreeBuilt());
    mManager->QueryBox(around, found, kEntityObject, false);
    EXPECT_TRUE(found.IsEmpty());

    // The rebuild files the entities now in the database, including the one added while there was
    // no tree, and not the one removed in the meantime.
    mManager->RebuildTree();
    mManager->QueryBox(around, found, kEntityObject, false);
    EXPECT_EQ(Labels(found), (std::vector<std::string>{"One", "Three"}));

    mManager->ClearTree();
    mManager->QueryBox(around, found, kEntityObject, false);
    EXPECT_TRUE(found.IsEmpty());
}

TEST_F(EntityManagerTest, AnEntityWithoutBoundsIsNotInsertedByAMove)
{
    mManager->RebuildTree();
    Counted<ManagerProbe> empty(new ManagerProbe());
    // Empty bounds give the tree nothing to file the entity by, so the move must leave it without
    // a node rather than insert an invalid box.
    empty->mLocalBounds = Box::Empty;
    mDatabase->AddObject(empty.Get());
    Place(empty.Get(), Vector3(3, 0, 0));
    EXPECT_EQ(empty->GetKdRecord().GetNode(), nullptr);

    // Once it has bounds, the next move files it.
    empty->mLocalBounds = Box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    Place(empty.Get(), Vector3(4, 0, 0));
    EXPECT_NE(empty->GetKdRecord().GetNode(), nullptr);
}

// An entity that moved while the tree was built is filed whether or not it joined the level; when it goes without
// having joined, the tree must not keep its record.
TEST_F(EntityManagerTest, AnEntityThatNeverJoinedTheLevelLeavesNoRecordWhenItGoes)
{
    mManager->RebuildTree();
    {
        Counted<ManagerProbe> passing(new ManagerProbe());
        // The probe is not added to any database, and its move alone files it in the built tree.
        Place(passing.Get(), Vector3(1, 0, 0));
        ASSERT_NE(passing->GetKdRecord().GetNode(), nullptr);
    }
    // The inner scope dropped the last reference. The tree's own count shows that the record went
    // with the entity, whatever a query's mask would let through.
    EXPECT_EQ(mManager->GetTree().CountObjects(), 0);
    Array<Entity*> found;
    mManager->QueryBox(Box(Vector3(-5, -5, -5), Vector3(5, 5, 5)), found, ~0u, false);
    EXPECT_TRUE(found.IsEmpty());
}

// A script may still hold an entity the level removed, and move it: the tree, which the removal sweep left, must not
// take it back, or it would keep the record of an entity that goes later with no manager to tell.
TEST_F(EntityManagerTest, AnEntityMovedAfterItLeftTheDatabaseStaysOutOfTheTree)
{
    mManager->RebuildTree();
    // The test's own reference plays the part of the script that still holds the entity after the
    // level has removed it.
    Counted<ManagerProbe> held(Add("Held", Vector3(0, 0, 0)));
    ASSERT_NE(held->GetKdRecord().GetNode(), nullptr);
    mDatabase->RemoveObject(held.Get());
    ASSERT_EQ(held->GetKdRecord().GetNode(), nullptr);
    Place(held.Get(), Vector3(1, 0, 0));
    EXPECT_EQ(held->GetKdRecord().GetNode(), nullptr);
    EXPECT_EQ(mManager->GetTree().CountObjects(), 0);
    // Back in a database it is filed again by its next move once its bounds were taken (as every frame does).
    mDatabase->AddObject(held.Get());
    ASSERT_TRUE(held->GetWorldBounds()->IsValid());
    Place(held.Get(), Vector3(2, 0, 0));
    EXPECT_NE(held->GetKdRecord().GetNode(), nullptr);
}

// Passes.

TEST_F(EntityManagerTest, OneFrameCallsThePassesInOrder)
{
    Add("A");
    Add("B");
    ManagerProbe* dormant = Add("Dormant");
    mManager->SetUpdated(dormant, false);
    // Switching off an entity that is already off must change nothing. Since every pass walks the
    // update list, "Dormant" appears nowhere in the expected log.
    mManager->SetUpdated(dormant, false);
    WorldNode first;
    first.SetTranslation(1, 2, 3);
    WorldNode second;
    second.SetTranslation(4, 5, 6);
    // Two cameras show how the view pass nests: an entity is called for each camera in turn, with
    // the flag set for the first alone, then gets its phase 1 before the next entity starts.
    mServices.mCameraManager.mCameras = {&first, &second};

    mManager->UpdatePass(0.1f);
    mManager->PhaseZeroPass(0.1f);
    mManager->LatePass(0.1f);
    mManager->PostPass(0.1f);
    mManager->ViewPass(0.1f);
    mManager->FinalPhasePass(0.1f);

    const std::vector<std::string> expected = {
        // The update walks backwards, the other passes forwards.
        "B.Update",
        "A.Update",
        "A.Phase0",
        "B.Phase0",
        "A.Late",
        "B.Late",
        "A.Post",
        "B.Post",
        "A.View(1 2 3|0 1 0|1)",
        "A.View(4 5 6|0 1 0|0)",
        "A.Phase1",
        "B.View(1 2 3|0 1 0|1)",
        "B.View(4 5 6|0 1 0|0)",
        "B.Phase1",
        "A.Phase3",
        "B.Phase3",
    };
    EXPECT_EQ(ProbeLog(), expected);
}

TEST_F(EntityManagerTest, ViewPassRunsOnlyAfterAPhaseZeroPassInTheFrame)
{
    Add("A");
    // No phase zero pass has run yet, so the view pass does nothing, not even phase 1.
    mManager->ViewPass(0.1f);
    EXPECT_TRUE(ProbeLog().empty());

    mManager->PhaseZeroPass(0.1f);
    mManager->ViewPass(0.1f);
    // The first view pass used up the permission that the phase zero pass gave, so this second one
    // adds nothing. With no cameras set, the first one logs phase 1 without any view call.
    mManager->ViewPass(0.1f);
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"A.Phase0", "A.Phase1"}));

    ProbeLog().clear();
    mManager->PhaseZeroPass(0.1f);
    // The final phase pass closes the frame: a view pass after it is too late, even though none
    // has run since phase zero.
    mManager->FinalPhasePass(0.1f);
    mManager->ViewPass(0.1f);
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"A.Phase0", "A.Phase3"}));
}

TEST_F(EntityManagerTest, SetUpdatedKeepsOneEntryAndAddingListsOnlyUpdatedEntities)
{
    ManagerProbe* probe = Add("Probe");
    // Adding the probe already listed it, so this must not list it twice. A duplicate would be
    // updated twice in a pass.
    mManager->SetUpdated(probe, true);
    EXPECT_EQ(mManager->GetUpdateList().GetCount(), 1);
    mManager->SetUpdated(probe, false);
    EXPECT_TRUE(mManager->GetUpdateList().IsEmpty());

    Counted<ManagerProbe> still(new ManagerProbe());
    // Set before AddObject, because the manager decides on adding whether the entity enters the
    // update list.
    still->mUpdated = false;
    mDatabase->AddObject(still.Get());
    EXPECT_TRUE(mManager->ContainsObject(still.Get()));
    EXPECT_TRUE(mManager->GetUpdateList().IsEmpty());
    // The trigger manager hears of both entities, also of the one that is not updated.
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("TriggerManager.AddNewEntity").size(), 2u);
}

TEST_F(EntityManagerTest, CheckpointHoldsTheEntitiesOfCheckpointClasses)
{
    ManagerProbe* saved = Add("Saved");
    ManagerProbe* skipped = Add("Skipped");
    mServices.mGameSystem.mCheckpointClasses.insert(saved);
    CheckpointStream stream;
    mManager->SaveCheckpoint(stream);

    // Guards the byte reads below: a shorter stream ends the test here.
    ASSERT_GE(stream.GetSize(), 8);
    const uint8_t* bytes = stream.GetBytes();
    // Reads the first four bytes with the lowest one first, so 01 00 00 00 gives 1 on any
    // platform.
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 1);
    EXPECT_TRUE(stream.ContainsObject(saved));
    EXPECT_FALSE(stream.ContainsObject(skipped));
}

// Dead bodies.

TEST_F(EntityManagerTest, TheTrimKeepsTheFiveBodiesThatMatterMost)
{
    struct Body
    {
        float x;
        bool visible;
    };
    struct Case
    {
        const char* name;
        std::vector<Body> bodies; // labelled b0, b1, ... in order
        std::vector<float> players;
        std::vector<std::string> kept; // sorted
    };
    const Case cases[] = {
        {"five stay whatever they are",
         {{50, false}, {60, false}, {70, false}, {80, false}, {90, false}},
         {0},
         {"b0", "b1", "b2", "b3", "b4"}},
        {"seven hidden bodies, two players: the two farthest go",
         {{10, false}, {95, false}, {30, false}, {-40, false}, {-5, false}, {200, false}, {65, false}},
         {0, 100},
         {"b0", "b1", "b2", "b4", "b6"}},
        {"a visible far body before a hidden near one",
         {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {900, true}},
         {0},
         {"b0", "b1", "b2", "b3", "b5"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Counted<ManagerProbe>> players;
        for (float x : c.players)
        {
            Counted<ManagerProbe> player(new ManagerProbe());
            Place(player.Get(), Vector3(x, 0, 0));
            players.push_back(player);
            // The second member is the player's view. An entry that has one counts as a local
            // player, from whom distances are measured.
            mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{player.Get(), player.Get()});
        }
        // A player entry without a view is no local player.
        Counted<ManagerProbe> remote(new ManagerProbe());
        mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{remote.Get(), nullptr});
        std::vector<ManagerProbe*> bodies;
        for (size_t i = 0; i < c.bodies.size(); ++i)
        {
            ManagerProbe* body = Add("b" + std::to_string(i), Vector3(c.bodies[i].x, 0, 0));
            body->SetVisible(c.bodies[i].visible);
            body->mKeepBody = true;
            body->Kill();
            bodies.push_back(body);
        }

        // One pass does both steps: it moves the killed bodies to the dead list and then trims
        // that list to five.
        mManager->UpdatePass(0.1f);

        EXPECT_EQ(Labels(mManager->GetDeadList()), c.kept);
        for (ManagerProbe* body : bodies)
        {
            bool kept = std::count(c.kept.begin(), c.kept.end(), body->mLabel) != 0;
            EXPECT_EQ(mManager->ContainsObject(body), kept) << body->mLabel;
        }
        // With the second argument set as well, the bodies the trim had kept leave the dead list
        // too, so the next case starts with none.
        mManager->RemoveFinished(true, true);
        EXPECT_TRUE(mManager->GetDeadList().IsEmpty());
        for (ManagerProbe* body : bodies)
        {
            if (mManager->ContainsObject(body))
            {
                mDatabase->RemoveObject(body);
            }
        }
        // The entries hold pointers to players that go at the end of this case, so they are
        // dropped before the next case adds its own.
        mServices.mGameSystem.mPlayers.clear();
    }
}

TEST_F(EntityManagerTest, SortingTheSameBodiesTwiceGivesTheSameOrder)
{
    // No players: every hidden body is as far as every other, and the order comes from the sort's own steps.
    std::vector<Counted<ManagerProbe>> bodies;
    Array<Entity*> first;
    for (int i = 0; i < 9; ++i)
    {
        Counted<ManagerProbe> body(new ManagerProbe());
        // Bodies 0, 3 and 6 are visible, so exactly three must come first in the sorted order.
        body->SetVisible(i % 3 == 0);
        Place(body.Get(), Vector3(float(i), 0, 0));
        bodies.push_back(body);
        first.Add(body.Get());
    }
    // A copy in the same starting order. Equal bodies may land in any order, but the same input
    // has to give the same output.
    Array<Entity*> second(first);
    const Array<Entity*> noPlayers;
    EntityManager::SortDeadBodies(first.GetData(), first.GetCount(), noPlayers);
    EntityManager::SortDeadBodies(second.GetData(), second.GetCount(), noPlayers);
    EXPECT_TRUE(first == second);
    for (int i = 0; i < first.GetCount(); ++i)
    {
        EXPECT_EQ(first[i]->IsVisible(), i < 3) << i;
    }

    // With a player, the order is the distance order, whatever order the bodies came in.
    Counted<ManagerProbe> player(new ManagerProbe());
    // At 4.2 no two bodies are equally far, so the order is fully determined. The visible ones
    // come at 1.2, 1.8 and 4.2 (bodies 3, 6, 0), then the hidden ones from 0.2 (body 4) up to 3.8
    // (body 8). At 4.0, bodies 2 and 6 or 1 and 7 would be level in distance.
    Place(player.Get(), Vector3(4.2f, 0, 0));
    Array<Entity*> players;
    players.Add(player.Get());
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        Array<Entity*> shuffled(first);
        // Seeded with the round number, so a failing round can be repeated with the same shuffle.
        std::mt19937 random{uint32_t(round)};
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        EntityManager::SortDeadBodies(shuffled.GetData(), shuffled.GetCount(), players);
        std::vector<float> xs;
        for (Entity* body : shuffled)
        {
            xs.push_back(body->GetPosition().x);
        }
        EXPECT_EQ(xs, (std::vector<float>{3, 6, 0, 4, 5, 2, 7, 1, 8}));
    }
}

// The three lists against a model of what each pass must leave, under random additions, queueing, deaths, direct
// removals, update switches and checkpoint holds.
TEST_F(EntityManagerTest, ListsAgreeWithAReferenceUnderRandomOperations)
{
    struct Model
    {
        // The first four sets mirror the database and the manager's three lists. The last one
        // mirrors the checkpoint's holds, which belong to the game system.
        std::set<ManagerProbe*> inDatabase, updated, queued, dead, held;
        // Leaves the holds alone, since a removal does not release them. A leftover entry does no
        // harm: probes are picked from the database set, and holds are looked up just for probes
        // in the update set.
        void Forget(ManagerProbe* probe)
        {
            inDatabase.erase(probe);
            updated.erase(probe);
            queued.erase(probe);
            dead.erase(probe);
        }
    };
    // One local player at the origin; every probe stands at its own distance from it.
    Counted<ManagerProbe> player(new ManagerProbe());
    // The player is neither placed nor added to the database, so it is not filed in the tree,
    // whose count is compared with the database's at each step.
    mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{player.Get(), player.Get()});
    mManager->RebuildTree();

    std::mt19937 random(4321);
    Model model;
    std::vector<ManagerProbe*> probes;
    auto pick = [&](const std::set<ManagerProbe*>& from) -> ManagerProbe*
    {
        if (from.empty())
        {
            // An empty set has nothing to pick, and the modulo below would divide by zero. Callers
            // skip their action on null.
            return nullptr;
        }
        auto it = from.begin();
        std::advance(it, random() % from.size());
        return *it;
    };
    auto asSet = [](const Array<Entity*>& list)
    {
        std::set<ManagerProbe*> set;
        for (Entity* entity : list)
        {
            set.insert(static_cast<ManagerProbe*>(entity));
        }
        return set;
    };
    for (int step = 0; step < 3000; ++step)
    {
        // Out of twelve equally likely values, three add a probe, one queues, two kill, one
        // removes, one switches updating, one toggles a hold and three run a pass. Additions
        // outnumber direct removals, so the lists have something to work on.
        int action = int(random() % 12);
        if (action < 3)
        {
            // Positions run 1, 2, 3 and so on, so each probe's x is its distance from the player
            // at the origin and no two are level. The model can therefore predict exactly which
            // bodies the trim drops.
            ManagerProbe* probe = Add("p" + std::to_string(probes.size()), Vector3(float(probes.size() + 1), 0, 0));
            probe->mKeepBody = random() % 3 == 0;
            probe->SetVisible(random() % 4 == 0);
            probes.push_back(probe);
            model.inDatabase.insert(probe);
            model.updated.insert(probe);
        }
        else if (action < 4)
        {
            if (ManagerProbe* probe = pick(model.inDatabase))
            {
                mManager->QueueRemoval(probe);
                model.queued.insert(probe);
            }
        }
        else if (action < 6)
        {
            if (ManagerProbe* probe = pick(model.inDatabase))
            {
                // The model does not change here: a death moves nothing between the lists until
                // the next pass finds it.
                probe->Kill();
            }
        }
        else if (action < 7)
        {
            if (ManagerProbe* probe = pick(model.inDatabase))
            {
                mDatabase->RemoveObject(probe);
                model.Forget(probe);
            }
        }
        else if (action < 8)
        {
            ManagerProbe* probe = pick(model.inDatabase);
            // Dead probes are left out, because a body in the dead list could otherwise be put
            // back into the update list and stand in both.
            if (probe != nullptr && probe->IsAlive())
            {
                bool updated = random() % 2 == 0;
                mManager->SetUpdated(probe, updated);
                if (updated)
                {
                    model.updated.insert(probe);
                }
                else
                {
                    model.updated.erase(probe);
                }
            }
        }
        else if (action < 9)
        {
            if (ManagerProbe* probe = pick(model.inDatabase))
            {
                // A toggle: insert reports false when the probe was held already, and the hold is
                // then released.
                if (!model.held.insert(probe).second)
                {
                    model.held.erase(probe);
                }
                mServices.mGameSystem.mInCheckpoint = std::set<CoreObject*>(model.held.begin(), model.held.end());
            }
        }
        else
        {
            // Queued entities go whether or not the checkpoint holds them; the holds count only
            // for the dead ones found in the update list.
            std::set<ManagerProbe*> removed(model.queued);
            // Walks a copy, because the body of the loop erases from the set itself, which would
            // invalidate the iterator in use.
            for (ManagerProbe* probe : std::set<ManagerProbe*>(model.updated))
            {
                if (probe->IsAlive() || model.held.count(probe) != 0)
                {
                    continue;
                }
                model.updated.erase(probe);
                (probe->mKeepBody ? model.dead : removed).insert(probe);
            }
            // Queued bodies still take up places here, as they leave the dead set further down.
            // With six bodies, one of the best five being queued, the sixth is trimmed and the
            // queued one goes too, which leaves four.
            if (model.dead.size() > size_t(EntityManager::kDeadBodiesKept))
            {
                std::vector<ManagerProbe*> bodies(model.dead.begin(), model.dead.end());
                std::sort(bodies.begin(), bodies.end(),
                          [](ManagerProbe* a, ManagerProbe* b)
                          {
                              if (a->IsVisible() != b->IsVisible())
                              {
                                  return a->IsVisible();
                              }
                              // With the player at the origin and all positions positive,
                              // comparing x is comparing distance.
                              return a->GetPosition().x < b->GetPosition().x;
                          });
                for (size_t i = EntityManager::kDeadBodiesKept; i < bodies.size(); ++i)
                {
                    // Holds are not consulted: a body that the checkpoint took hold of after it
                    // entered the dead list is still trimmed.
                    removed.insert(bodies[i]);
                    model.dead.erase(bodies[i]);
                }
            }
            for (ManagerProbe* probe : removed)
            {
                // Forgetting comes before the expected updates are worked out, because an entity
                // removed by the pass is not updated in it. It also empties the queued set, all of
                // which is in the removed set.
                model.Forget(probe);
            }
            std::vector<std::string> expectedUpdates;
            // What stays listed dead is held by the checkpoint: listed, but not updated.
            for (ManagerProbe* probe : model.updated)
            {
                if (probe->IsAlive())
                {
                    expectedUpdates.push_back(probe->mLabel + ".Update");
                }
            }
            std::sort(expectedUpdates.begin(), expectedUpdates.end());
            ProbeLog().clear();

            mManager->UpdatePass(0.1f);

            std::vector<std::string> updates;
            for (const std::string& line : ProbeLog())
            {
                if (line.ends_with(".Update"))
                {
                    updates.push_back(line);
                }
            }
            // Both lists are sorted, so this compares who was updated and how often, not the order
            // of the walk.
            std::sort(updates.begin(), updates.end());
            ASSERT_EQ(updates, expectedUpdates) << "step " << step;
        }

        // Checked after every step and not just after passes, so a queueing, a death or a direct
        // removal that disturbs the wrong list shows at the step that caused it.
        ASSERT_EQ(asSet(mManager->GetUpdateList()), model.updated) << "step " << step;
        ASSERT_EQ(asSet(mManager->GetRemovalQueue()), model.queued) << "step " << step;
        ASSERT_EQ(asSet(mManager->GetDeadList()), model.dead) << "step " << step;
        // No entity is listed twice.
        ASSERT_EQ(size_t(mManager->GetUpdateList().GetCount()), model.updated.size()) << "step " << step;
        ASSERT_EQ(size_t(mManager->GetDeadList().GetCount()), model.dead.size()) << "step " << step;
        for (ManagerProbe* probe : probes)
        {
            bool present = model.inDatabase.count(probe) != 0;
            ASSERT_EQ(mManager->ContainsObject(probe), present) << probe->mLabel << " step " << step;
            // The tree was built before the first step and probes are placed as they are added, so
            // being in the database and having a node go together. A dead body keeps its node
            // until it is removed.
            ASSERT_EQ(probe->GetKdRecord().GetNode() != nullptr, present) << probe->mLabel << " step " << step;
        }
        // Counts from the tree's side, which catches a record left behind by an entity whose own
        // node pointer was already cleared.
        ASSERT_EQ(mManager->GetTree().CountObjects(), int(model.inDatabase.size())) << "step " << step;
    }
}
