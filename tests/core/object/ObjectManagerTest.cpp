/*
 * Checks how an ObjectManager sorts objects into buckets by class, holds a reference to them,
 * counts changes, tells listeners, and finds and walks what it holds. Listeners are plain
 * functions, so Listen writes to one static list, which SetUp empties together with the log of the
 * test classes. The count of destroyed objects is not reset there, so the tests read it first and
 * compare with that value. A test that goes on using an object after the manager has let go of it
 * takes a reference of its own beforehand.
 */
#include "core/object/ObjectManager.h"

#include "core/object/ObjectReferenceTracker.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/ObjectTestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// What Listen saw at the moment of the call. The count has to be copied, since it changes as soon
// as the manager goes on, and the object pointer may dangle by the time a test reads the record.
struct ListenerCall
{
    CoreObject* object;
    int event;
    void* userData;
    int count; // the object's reference count when told
};

// Returned by reference, so that SetUp and the tests can clear the one list that Listen fills.
std::vector<ListenerCall>& Calls()
{
    static std::vector<ListenerCall> calls;
    return calls;
}

// Reads the object, so it has to be alive during the call: a removal must tell its listeners
// before it gives up what may be the last reference.
void Listen(CoreObject* object, int event, void* userData)
{
    Calls().push_back(ListenerCall{object, event, userData, object->GetReferenceCount()});
}

// A second function to register beside Listen. It records nothing, so Calls() still counts the
// calls of Listen alone.
void ListenToo(CoreObject*, int, void*) {}

class ObjectManagerTest : public ::testing::Test
{
protected:
    // The tests expect absolute numbers of calls and log lines, so entries left by an earlier test
    // would make them fail.
    void SetUp() override
    {
        Calls().clear();
        FxLog().clear();
    }

    // As a member of the fixture it is built before SetUp runs and outlives the managers and
    // objects local to the test body.
    WorldStateGuard mWorld;
};

// Gives the hashes in bucket order. Comparing them with a sorted list checks the order and the
// number of buckets in one step.
std::vector<uint32_t> BucketHashes(const ObjectManager& manager)
{
    std::vector<uint32_t> hashes;
    for (const ObjectManagerBucket& bucket : manager.GetBuckets())
    {
        hashes.push_back(bucket.mClassHash);
    }
    return hashes;
}

// Gives names in the iterator's own order, and an object listed twice appears twice. A null filter
// walks all classes. The object is asked for after IsValid has agreed, also on the first step,
// since an empty walk starts out invalid.
std::vector<std::string> Walk(const ObjectManager& manager, const ClassDescriptor* filter)
{
    std::vector<std::string> names;
    for (ObjectManagerIterator it = manager.Begin(filter); it.IsValid(); it.Next())
    {
        names.push_back(it.GetObject()->GetName().GetText());
    }
    return names;
}
} // namespace

TEST_F(ObjectManagerTest, BucketsAreSortedByClassHashAndExistWhileFilled)
{
    ObjectManager manager;
    FxItem::StaticClassDescriptor.EnsureRegistered();
    FxPlain::StaticClassDescriptor.EnsureRegistered();
    FxSpecialItem::StaticClassDescriptor.EnsureRegistered();
    std::vector<uint32_t> hashes{FxItem::StaticClassDescriptor.GetNameHash(),
                                 FxPlain::StaticClassDescriptor.GetNameHash(),
                                 FxSpecialItem::StaticClassDescriptor.GetNameHash()};
    // Added in an order that is not the hashes' order.
    std::vector<CoreObject*> objects{new FxSpecialItem("S"), new FxItem("I"), new FxPlain()};
    for (CoreObject* object : objects)
    {
        manager.AddObject(object);
        // A new object starts with no references, so this 1 is the manager's own, and the object
        // lives as long as that reference does.
        EXPECT_EQ(object->GetReferenceCount(), 1);
    }
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(BucketHashes(manager), hashes);
    // One change for each addition. The successful removal below makes it 4, and the failed one
    // leaves it there.
    EXPECT_EQ(manager.GetChangeCount(), 3u);

    // Removing the only object of a class takes its bucket away; a second removal finds nothing and tells nobody.
    // The listener's data comes back whole: a pointer to something of the listener's (here on the stack, far above
    // what 32 bits can name).
    int listenerState = 0;
    ASSERT_TRUE(manager.AddListener(&Listen, &listenerState));
    CoreObject* plain = objects[2];
    // Without this reference the first removal would destroy the object, and the second would be
    // given a dangling pointer.
    plain->AddRef();
    EXPECT_TRUE(manager.RemoveObject(plain));
    EXPECT_EQ(manager.GetBuckets().GetCount(), 2);
    EXPECT_EQ(manager.FindClassBucket(&FxPlain::StaticClassDescriptor), nullptr);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].event, 1);
    EXPECT_EQ(Calls()[0].userData, &listenerState);
    EXPECT_EQ(Calls()[0].count, 2); // told before the manager let go
    EXPECT_FALSE(manager.RemoveObject(plain));
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(manager.GetChangeCount(), 4u);
    // The last reference goes here and destroys the object, which the manager no longer lists.
    plain->Release();
}

TEST_F(ObjectManagerTest, RemovalMovesTheLastObjectIntoTheGap)
{
    ObjectManager manager;
    FxItem* a = new FxItem("A");
    FxItem* b = new FxItem("B");
    FxItem* c = new FxItem("C");
    for (FxItem* item : {a, b, c})
    {
        manager.AddObject(item);
    }
    int destroyed = FxDestroyed();
    // With A, B and C at 0, 1 and 2, taking out B puts C at 1, so the walk gives A, C.
    EXPECT_TRUE(manager.RemoveObject(b)); // the manager's reference was the only one
    EXPECT_EQ(FxDestroyed(), destroyed + 1);
    EXPECT_EQ(Walk(manager, nullptr), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(manager.ContainsObject(a));
    EXPECT_TRUE(manager.ContainsObject(c));
    // Lives on the stack and is merely asked about. It must not be added: the manager's last
    // release would try to destroy it.
    FxItem outside("Outside");
    EXPECT_FALSE(manager.ContainsObject(&outside));
}

TEST_F(ObjectManagerTest, ListenersAndDuplicates)
{
    ObjectManager manager;
    int first = 0;
    int second = 0;
    EXPECT_TRUE(manager.AddListener(&Listen, &first));
    EXPECT_FALSE(manager.AddListener(&Listen, &second)); // the function is what counts
    EXPECT_TRUE(manager.AddListener(&ListenToo, &first));
    FxItem* item = new FxItem("A");
    manager.AddObject(item);
    manager.AddObject(item); // no duplicate check: listed twice
    EXPECT_EQ(item->GetReferenceCount(), 2);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].event, 0);
    EXPECT_EQ(Calls()[0].userData, &first); // the refused registration changed nothing
    EXPECT_EQ(Calls()[0].count, 1);         // told after the reference was taken
    EXPECT_EQ(Walk(manager, nullptr), (std::vector<std::string>{"A", "A"}));
    // Each removal takes out one listing and one reference. The count goes from 2 to 1 and then to
    // 0, so the second call destroys the item and its emptied bucket goes too.
    EXPECT_TRUE(manager.RemoveObject(item));
    EXPECT_TRUE(manager.RemoveObject(item));
    EXPECT_EQ(manager.GetBuckets().GetCount(), 0);
}

TEST_F(ObjectManagerTest, IteratorFilters)
{
    ObjectManager manager;
    manager.AddObject(new FxItem("Item"));
    manager.AddObject(new FxSpecialItem("Special"));
    manager.AddObject(new FxPlain());
    // Registered but never added: a known class without a bucket, for the empty walk below.
    FxStateful::StaticClassDescriptor.EnsureRegistered();

    // Objects of several classes come out in the order of their class hashes, not of their
    // addition. Sorting the names keeps the expectations free of hash values.
    auto sorted = [](std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    };
    // FxSpecialItem has no derived classes: its bucket alone. FxItem has: its own and its derived classes'.
    EXPECT_EQ(Walk(manager, &FxSpecialItem::StaticClassDescriptor), (std::vector<std::string>{"Special"}));
    EXPECT_EQ(sorted(Walk(manager, &FxItem::StaticClassDescriptor)), (std::vector<std::string>{"Item", "Special"}));
    // CoreObject is the base of all three classes, so this filter takes in everything held. The
    // object made without a name is listed as FxPlain.
    EXPECT_EQ(sorted(Walk(manager, &CoreObject::StaticClassDescriptor)),
              (std::vector<std::string>{"FxPlain", "Item", "Special"}));
    EXPECT_EQ(Walk(manager, &FxStateful::StaticClassDescriptor), std::vector<std::string>{});
    EXPECT_EQ(Walk(manager, nullptr).size(), 3u);

    // An iterator that belongs to no manager has to answer IsValid too, as must one begun on a
    // manager without buckets.
    ObjectManagerIterator none;
    EXPECT_FALSE(none.IsValid());
    ObjectManager empty;
    EXPECT_FALSE(empty.Begin(nullptr).IsValid());
}

TEST_F(ObjectManagerTest, RemoveAllKeepsEmptyBucketsForReuse)
{
    ObjectManager manager;
    ASSERT_TRUE(manager.AddListener(&Listen, nullptr));
    FxItem* kept = new FxItem("Kept");
    // Keeps the object alive through RemoveAllObjects, so that it can be added again afterwards.
    kept->AddRef();
    manager.AddObject(kept);
    manager.AddObject(new FxPlain());
    // The two additions were reported. They are dropped here so that an empty list below speaks
    // for RemoveAllObjects alone.
    Calls().clear();
    uint32_t changes = manager.GetChangeCount();
    int destroyed = FxDestroyed();

    // Unlike RemoveObject, this tells no listener, leaves the change count alone and keeps the
    // buckets, though it gives up the references just the same.
    manager.RemoveAllObjects();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(manager.GetChangeCount(), changes);
    // The FxPlain had no other owner and is destroyed, while kept falls from 2 references to 1.
    EXPECT_EQ(FxDestroyed(), destroyed + 1);
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    EXPECT_EQ(manager.GetBuckets().GetCount(), 2);
    EXPECT_FALSE(manager.Begin(nullptr).IsValid()); // empty buckets are passed over

    // Taken while the bucket is empty. The same address after the next addition shows that the
    // bucket was filled again and not made anew.
    const ObjectManagerBucket* bucket = manager.FindClassBucket(&FxItem::StaticClassDescriptor);
    manager.AddObject(kept);
    EXPECT_EQ(manager.GetBuckets().GetCount(), 2);
    EXPECT_EQ(manager.FindClassBucket(&FxItem::StaticClassDescriptor), bucket);
    EXPECT_EQ(Walk(manager, nullptr), (std::vector<std::string>{"Kept"}));
    // Drops the test's reference, from 2 to 1. The manager's own keeps the object until the
    // manager goes.
    kept->Release();
}

TEST_F(ObjectManagerTest, FindObjectByNameAndFile)
{
    ObjectManager manager;
    FxItem* first = new FxItem("Door");
    // Same class and same name as the first, so the file name alone can tell the two apart.
    FxItem* second = new FxItem("Door");
    FxPlain* plain = new FxPlain();
    manager.AddObject(first);
    manager.AddObject(second);
    manager.AddObject(plain);
    // The file is kept in the tracker, not in the object. The first Door gets no entry and is
    // found with an empty file name.
    ObjectReferenceTracker::SetFile(second, "levels/b");

    struct Case
    {
        const char* name;
        const char* file;
        CoreObject* found;
    };
    // Object names are compared with case, so "door" finds nothing, while file names are not:
    // "LEVELS/B" finds the object entered under "levels/b". A right name with a wrong file finds
    // nothing. An object made without a name is found under its class name.
    for (Case c : {Case{"Door", "", first}, Case{"Door", "LEVELS/B", second}, Case{"door", "", nullptr},
                   Case{"Door", "levels/c", nullptr}, Case{"FxPlain", "", plain}})
    {
        EXPECT_EQ(manager.FindObject(c.name, c.file), c.found) << c.name << " " << c.file;
    }
}

TEST_F(ObjectManagerTest, UnflaggedListsAndObjectLists)
{
    ObjectManager manager;
    FxItem* flagged = new FxItem("Flagged");
    flagged->SetFlagged(true);
    FxItem* loose = new FxItem("Loose");
    FxPlain* plain = new FxPlain();
    plain->SetFlagged(true);
    manager.AddObject(flagged);
    manager.AddObject(loose);
    manager.AddObject(plain);

    Array<Array<CoreObject*>> lists;
    // A list already in the array before the call. The count of 1 below shows that the result is
    // not appended to it.
    lists.Add(Array<CoreObject*>());
    manager.GetUnflaggedObjectsByClass(lists);
    ASSERT_EQ(lists.GetCount(), 1); // the all-flagged FxPlain bucket gives no list
    ASSERT_EQ(lists[0].GetCount(), 1);
    EXPECT_EQ(lists[0][0], loose);

    Array<Array<CoreObject*>*> objectLists;
    manager.GetObjectLists(objectLists);
    ASSERT_EQ(objectLists.GetCount(), 2);
    // The lists are pointers to the buckets' own arrays, not copies, so they must not be kept
    // beyond changes to the buckets.
    EXPECT_EQ(objectLists[0], &manager.GetBuckets()[0].mObjects);

    Array<CoreObject*> collected;
    manager.CollectReferences(collected);
    // All three are collected, flagged or not.
    EXPECT_EQ(collected.GetCount(), 3);
    // Gives null although an FxItem named "Flagged" is held: this call does not search the
    // manager's own objects.
    EXPECT_EQ(manager.LoadObject(nullptr, &FxItem::StaticClassDescriptor, "Flagged", "", false), nullptr);
}

TEST_F(ObjectManagerTest, SendMessageToClassReachesExactlyThatClass)
{
    ObjectManager manager;
    manager.AddObject(new FxItem("A"));
    manager.AddObject(new FxSpecialItem("S"));
    manager.AddObject(new FxItem("B"));
    // The handler is looked up once by the caller and passed in, so the manager does not search
    // for it per object.
    MessageHandler handler =
        FxItem::StaticClassDescriptor.FindMessageHandler(FxBroadcast::StaticClassDescriptor.GetNameHash());
    ASSERT_NE(handler, nullptr);
    FxBroadcast message;
    manager.SendMessageToClass(message, &FxItem::StaticClassDescriptor, handler);
    // The FxSpecialItem is left out although its class derives from FxItem, unlike in a filtered
    // walk. Within the bucket the objects are reached in the order of their addition.
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"FxItem:A", "FxItem:B"}));
    FxLog().clear();
    manager.SendMessageToClass(message, &FxStateful::StaticClassDescriptor, handler); // no bucket
    EXPECT_TRUE(FxLog().empty());
}

TEST_F(ObjectManagerTest, DestructionReleasesWhatIsHeld)
{
    int destroyed = FxDestroyed();
    FxItem* survivor = new FxItem("Survivor");
    survivor->AddRef();
    {
        // The inner scope ends the manager's life before the counts are checked. A goes with it,
        // while the survivor falls from 2 references to 1.
        ObjectManager manager;
        manager.AddObject(new FxItem("A"));
        manager.AddObject(survivor);
        EXPECT_EQ(manager.GetManagedClass(), &CoreObject::StaticClassDescriptor);
    }
    EXPECT_EQ(FxDestroyed(), destroyed + 1);
    EXPECT_EQ(survivor->GetReferenceCount(), 1);
    survivor->Release();

    // A derived manager can name a narrower class than the CoreObject that a plain manager
    // reports.
    FxManager special;
    EXPECT_EQ(special.GetManagedClass(), &FxItem::StaticClassDescriptor);
}
