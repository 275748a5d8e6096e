/*
 * Exercises an object database through its public calls: adding, removing, batching, searching,
 * iterating, merging, loading and delivering messages. Each test builds its own database on the
 * stack and fills it with small classes that write to one shared log, FxLog, as they are added,
 * removed or reached by a message, so the order of log entries is what the expectations compare.
 * The Ord classes drive the tests of delivery order, whose declarations live in a process-wide
 * table and so must be removed around each such test. A second log, filled by a listener on a
 * manager, shows when a change reaches that manager, which can be later than the moment the object
 * itself is told.
 */
#include "core/object/ObjectDatabase.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MessageOrderTable.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/QuickSort.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/ObjectTestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A message and classes of their own for the delivery-order tests, so that no other test's classes or declarations
// take part in their plans.
class OrdMessage : public MsgBase
{
    DROVMARK_DECLARE_CLASS(OrdMessage)

public:
    using MsgBase::MsgBase;
    OrdMessage() = default;
};

// Logs its own name for each OrdMessage it receives, so the log shows the order of single objects,
// not just of classes. The handler is registered here alone; OrdA, OrdB, OrdC, OrdLoose and
// OrdLoose2 have empty definitions and are still delivered to through this base.
class OrdItem : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OrdItem)

public:
    explicit OrdItem(const char* name = "") : mName(name) {}
    String GetName() const override { return mName; }
    bool HasOwnName() const override { return true; }
    void OnMessage(OrdMessage&) { FxLog().push_back(mName.GetText()); }

    String mName;
};

class OrdA : public OrdItem
{
    DROVMARK_DECLARE_CLASS(OrdA)

public:
    using OrdItem::OrdItem;
};

class OrdB : public OrdItem
{
    DROVMARK_DECLARE_CLASS(OrdB)

public:
    using OrdItem::OrdItem;
};

// Derives from OrdA so that it has a declared ancestor without a declaration of its own. It also
// falls to OrdManager, which is made for OrdA.
class OrdC : public OrdA
{
    DROVMARK_DECLARE_CLASS(OrdC)

public:
    using OrdA::OrdA;
};

// Handles the message, held by the plain manager.
class OrdLoose : public OrdItem
{
    DROVMARK_DECLARE_CLASS(OrdLoose)

public:
    using OrdItem::OrdItem;
};

class OrdLoose2 : public OrdItem
{
    DROVMARK_DECLARE_CLASS(OrdLoose2)

public:
    using OrdItem::OrdItem;
};

// Handles nothing.
class OrdPlain : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OrdPlain)

public:
    explicit OrdPlain(const char* name = "") : mName(name) {}
    String GetName() const override { return mName; }
    bool HasOwnName() const override { return true; }

    String mName;
};

// Takes OrdA and its derived classes away from the plain manager, so that a plan has to mix the
// classes of two managers. Its own handler logs a fixed word, which shows when and how often the
// manager itself is told.
class OrdManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(OrdManager)

public:
    OrdManager() : ObjectManager(&OrdA::StaticClassDescriptor) {}
    void OnMessage(OrdMessage&) { FxLog().push_back("OrdManager"); }
};

DROVMARK_DEFINE_CLASS(OrdMessage, MsgBase) {}

DROVMARK_DEFINE_CLASS(OrdItem, CoreObject)
{
    // Ties the message class to the member function. Without this line the class would count as
    // one that does not handle OrdMessage, as OrdPlain does, and would be left out of the plans.
    DROVMARK_MESSAGE_HANDLER(OrdMessage, OnMessage);
}

DROVMARK_DEFINE_CLASS(OrdA, OrdItem) {}

DROVMARK_DEFINE_CLASS(OrdB, OrdItem) {}

DROVMARK_DEFINE_CLASS(OrdC, OrdA) {}

DROVMARK_DEFINE_CLASS(OrdLoose, OrdItem) {}

DROVMARK_DEFINE_CLASS(OrdLoose2, OrdItem) {}

DROVMARK_DEFINE_CLASS(OrdPlain, CoreObject) {}

DROVMARK_DEFINE_CLASS(OrdManager, ObjectManager)
{
    DROVMARK_MESSAGE_HANDLER(OrdMessage, OnMessage);
}

// Takes OrdMessage's order declarations away on both sides of a test, so that a test's declarations are the only ones,
// also when it runs again in the same process.
struct OrdOrdersForgotten
{
    OrdOrdersForgotten() { Forget(); }
    ~OrdOrdersForgotten() { Forget(); }
    // The table is a singleton that outlives each test, so both the constructor and the destructor
    // come here. The destructor also runs when a failed ASSERT leaves the test early.
    static void Forget() { MessageOrderTable::GetInstance().RemoveMessage(&OrdMessage::StaticClassDescriptor); }
};

// Adds a new FxItem to the message's database from inside a delivery.
class FxSpawner : public FxItem
{
    DROVMARK_DECLARE_CLASS(FxSpawner)

public:
    using FxItem::FxItem;
    // The base call comes first so that the spawner's own delivery is logged like that of a plain
    // FxItem. The message must carry a database, since mTargetDatabase is used without a check.
    void OnBroadcast(FxBroadcast& message) override
    {
        FxItem::OnBroadcast(message);
        FxItem* spawned = new FxItem("spawned");
        message.mTargetDatabase->AddObject(spawned);
        // Looks the new object up while the delivery is still running. The result is kept for the
        // test to compare afterwards.
        mSeenDuringDelivery = message.mTargetDatabase->FindObject(&FxItem::StaticClassDescriptor, "spawned", "", true);
    }

    CoreObject* mSeenDuringDelivery = nullptr;
};

DROVMARK_DEFINE_CLASS(FxSpawner, FxItem) {}

struct ListenerLog
{
    std::vector<std::string> events;
};

ListenerLog& Listened()
{
    static ListenerLog log;
    return log;
}

// Event 0 is written as "+", and other values as "-". The name is copied into a std::string, so
// the entry stays valid after a removal has destroyed the object.
void Listen(CoreObject* object, int event, void*)
{
    Listened().events.push_back((event == 0 ? "+" : "-") + std::string(object->GetName().GetText()));
}

class ObjectDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FxLog().clear();
        Listened().events.clear();
    }

    // A member of the fixture, so it is built before SetUp and lives until the test body and its
    // local databases are gone.
    WorldStateGuard mWorld;
};

// Keeps the order of the array, so callers can compare order as well as content. The array must
// hold no null, as every entry is dereferenced.
std::vector<std::string> Names(const Array<CoreObject*>& objects)
{
    std::vector<std::string> names;
    for (const CoreObject* object : objects)
    {
        names.push_back(object->GetName().GetText());
    }
    return names;
}

// Takes a copy, so a log passed in keeps its real order. It is meant for results whose order is
// not under test. Uppercase sorts before lowercase, so "Door" comes before "door".
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Writes a plan as class names, with a star where mFirstOfManager is set. An OrdB record that is
// the first of its manager becomes "OrdB*", so a single comparison covers both the order and the
// flags.
std::vector<std::string> Plan(const DispatchList& list)
{
    std::vector<std::string> plan;
    for (const DispatchRecord& record : list.mRecords)
    {
        plan.push_back(std::string(record.mClass->GetName().GetText()) + (record.mFirstOfManager ? "*" : ""));
    }
    return plan;
}
} // namespace

TEST_F(ObjectDatabaseTest, ObjectsOfUnmanagedClassesGoToThePlainManager)
{
    ObjectDatabase database;
    ASSERT_EQ(database.GetManagers().GetCount(), 1);
    ObjectManager* plain = database.GetManagers()[0];
    EXPECT_EQ(plain->GetClassDescriptor(), &ObjectManager::StaticClassDescriptor);
    EXPECT_EQ(plain->GetReferenceCount(), 1);

    FxItem* item = new FxItem("Item");
    // A class is bound to a manager by the first object added, not by being registered, hence
    // false here and true after AddObject.
    EXPECT_FALSE(database.HasClassManager(&FxItem::StaticClassDescriptor));
    database.AddObject(item);
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"Added:Item"}));
    EXPECT_TRUE(database.HasClassManager(&FxItem::StaticClassDescriptor));
    EXPECT_EQ(database.GetClassManager(&FxItem::StaticClassDescriptor), plain);
    // The database holds the only reference. RemoveObject below therefore destroys the item, and
    // the pointer must not be used after it.
    EXPECT_EQ(item->GetReferenceCount(), 1);
    EXPECT_TRUE(database.Contains(item));
    EXPECT_FALSE(database.Contains(plain)); // managers are never contents
    EXPECT_EQ(database.FindFirstObjectOfClass(&FxItem::StaticClassDescriptor), item);
    // A search by a base class also finds objects of derived classes. The next check shows that it
    // does not work the other way round: an FxItem is no FxSpecialItem.
    EXPECT_EQ(database.FindFirstObjectOfClass(&CoreObject::StaticClassDescriptor), item);
    EXPECT_EQ(database.FindFirstObjectOfClass(&FxSpecialItem::StaticClassDescriptor), nullptr);

    // The counter is not reset between tests, so only its growth can be checked.
    int destroyed = FxDestroyed();
    database.RemoveObject(item);
    EXPECT_EQ(FxDestroyed(), destroyed + 1);
    EXPECT_EQ(FxLog().back(), "Removed:Item");
}

TEST_F(ObjectDatabaseTest, ChangesWithinABatchWait)
{
    ObjectDatabase database;
    ObjectManager* plain = database.GetManagers()[0];
    // The listener sits on the manager, so it reports only what really reaches it, while FxLog
    // records what the objects are told. The two logs differ within a batch.
    ASSERT_TRUE(plain->AddListener(&Listen, nullptr));
    FxItem* resident = new FxItem("Resident");
    database.AddObject(resident);
    Listened().events.clear();
    int destroyed = FxDestroyed();

    database.BeginBatch();
    // Batches nest. The first EndBatch only closes the inner one and returns false; the second
    // returns true and applies the waiting changes.
    database.BeginBatch();
    // Added and removed within the batch: never reaches the manager, and its reference is given back.
    FxItem* passing = new FxItem("Passing");
    database.AddObject(passing);
    EXPECT_TRUE(database.Contains(passing));
    EXPECT_EQ(passing->GetReferenceCount(), 1);
    database.RemoveObject(passing);
    EXPECT_EQ(FxDestroyed(), destroyed + 1);
    // Removed twice: one removal waits.
    database.RemoveObject(resident);
    // The object is told twice, which is why "Removed:Resident" appears twice in FxLog below, yet
    // the manager sees a single removal and a single reference is given back.
    database.RemoveObject(resident);
    EXPECT_FALSE(database.Contains(resident));
    // Contains already answers as if the removal were done, but FindObject still finds the object
    // because it has not left its manager yet.
    EXPECT_EQ(database.FindObject(&FxItem::StaticClassDescriptor, "Resident", "", true), resident);
    FxItem* late = new FxItem("Late");
    database.AddObject(late);
    EXPECT_TRUE(Listened().events.empty());

    EXPECT_FALSE(database.EndBatch());
    EXPECT_TRUE(Listened().events.empty());
    EXPECT_TRUE(database.EndBatch());
    // Waiting additions are applied before waiting removals: Late was added after Resident was
    // removed, and still comes first.
    EXPECT_EQ(Listened().events, (std::vector<std::string>{"+Late", "-Resident"}));
    // Two in total: Passing went within the batch, Resident when the batch ended.
    EXPECT_EQ(FxDestroyed(), destroyed + 2);
    EXPECT_EQ(late->GetReferenceCount(), 1);
    EXPECT_TRUE(database.Contains(late));
    // Objects are told at the moment of the call, so this log follows the order of the calls, not
    // the order in which the manager got the changes.
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"Added:Resident", "Added:Passing", "Removed:Passing",
                                                 "Removed:Resident", "Removed:Resident", "Added:Late"}));
}

TEST_F(ObjectDatabaseTest, FindingByClassNameAndFile)
{
    ObjectDatabase database;
    FxItem* door = new FxItem("Door");
    FxItem* lowerDoor = new FxItem("door");
    FxSpecialItem* special = new FxSpecialItem("Door");
    database.AddObject(door);
    database.AddObject(lowerDoor);
    database.AddObject(special);
    // Door gets no file, while the other two get different ones, so a file in the search can
    // single out one object of three with nearly the same name.
    ObjectReferenceTracker::SetFile(lowerDoor, "levels/a");
    ObjectReferenceTracker::SetFile(special, "levels/b");
    FxStateful::StaticClassDescriptor.EnsureRegistered(); // FxItem has derived classes either way

    // One search and its two expected results: first is what FindObject returns, count is how many
    // FindObjects collects.
    struct Case
    {
        ClassDescriptor* objectClass;
        const char* name;
        const char* file;
        bool exact;
        CoreObject* first;
        int count;
    };
    // An empty file matches objects of any file. The exact flag governs the case of both name and
    // file: "Door" with "LEVELS/A" and exact off finds the object named "door" in "levels/a". With
    // exact on and no file, "Door" gives two hits, the FxItem and the FxSpecialItem, because the
    // search takes in derived classes.
    for (const Case& c : {
             Case{&FxItem::StaticClassDescriptor, "Door", "", true, door, 2},
             Case{&FxItem::StaticClassDescriptor, "door", "", true, lowerDoor, 1},
             Case{&FxItem::StaticClassDescriptor, "DOOR", "", false, door, 3},
             Case{&FxItem::StaticClassDescriptor, "Door", "LEVELS/A", false, lowerDoor, 1},
             Case{&FxItem::StaticClassDescriptor, "Door", "levels/b", true, special, 1},
             Case{&FxItem::StaticClassDescriptor, "Door", "levels/c", false, nullptr, 0},
             Case{&FxSpecialItem::StaticClassDescriptor, "Door", "", true, special, 1},
             Case{&CoreObject::StaticClassDescriptor, "door", "", false, door, 3},
             Case{&FxPlain::StaticClassDescriptor, "Door", "", false, nullptr, 0},
         })
    {
        std::string what = std::string(c.objectClass->GetName().GetText()) + " " + c.name + " " + c.file;
        EXPECT_EQ(database.FindObject(c.objectClass, c.name, c.file, c.exact), c.first) << what;
        Array<CoreObject*> found;
        // A leftover entry on purpose. FindObjects has to empty the array first, or the rows that
        // expect 0 would count 1.
        found.Add(door);
        database.FindObjects(c.objectClass, c.name, c.file, found, c.exact);
        EXPECT_EQ(found.GetCount(), c.count) << what;
    }

    Array<CoreObject*> all;
    database.FindAllObjectsOfClass(&FxItem::StaticClassDescriptor, all);
    EXPECT_EQ(Sorted(Names(all)), (std::vector<std::string>{"Door", "Door", "door"}));
    // Uses the array that still holds three objects; a count of 1 shows that this call replaces
    // the content as well.
    database.FindAllObjectsOfClass(&FxSpecialItem::StaticClassDescriptor, all);
    EXPECT_EQ(all.GetCount(), 1);
}

TEST_F(ObjectDatabaseTest, PendingAdditionsAreFoundButNotWalked)
{
    ObjectDatabase database;
    database.AddObject(new FxItem("Settled"));
    database.BeginBatch();
    // First object of its class, added while a batch is open, so the class is bound but its
    // manager has no object of it yet.
    FxLifecycle* waiting = new FxLifecycle();
    database.AddObject(waiting);
    FxItem* waitingItem = new FxItem("Waiting");
    database.AddObject(waitingItem);

    Array<CoreObject*> found;
    // Bound just now, with nothing in a manager yet: only the waiting object.
    database.FindAllObjectsOfClass(&FxLifecycle::StaticClassDescriptor, found);
    EXPECT_EQ(found.GetCount(), 1);
    EXPECT_EQ(database.FindFirstObjectOfClass(&FxLifecycle::StaticClassDescriptor), waiting);
    // Never bound: nothing.
    database.FindAllObjectsOfClass(&FxStateful::StaticClassDescriptor, found);
    EXPECT_EQ(found.GetCount(), 0);
    database.FindAllObjectsOfClass(&FxItem::StaticClassDescriptor, found);
    // Objects already in a manager come first, waiting ones after them.
    EXPECT_EQ(Names(found), (std::vector<std::string>{"Settled", "Waiting"}));
    EXPECT_EQ(database.FindObject(&FxItem::StaticClassDescriptor, "Waiting", "", true), waitingItem);

    std::vector<std::string> walked;
    ObjectDatabaseIterator it;
    for (it.Begin(database); !it.IsAtEnd(); it.Next())
    {
        walked.push_back(it.GetObject()->GetName().GetText());
    }
    // The iterator walks the managers' own objects only, so neither the FxLifecycle nor "Waiting"
    // shows up, although the searches above find both.
    EXPECT_EQ(walked, (std::vector<std::string>{"Settled"}));
    EXPECT_TRUE(database.EndBatch());
}

TEST_F(ObjectDatabaseTest, TheObjectKeptUnderAClassIsItsFirstObjectOfExactlyThatClass)
{
    ObjectDatabase database;
    EXPECT_EQ(database.LookupIdEntry(nullptr), nullptr);
    EXPECT_EQ(database.LookupIdEntry(&FxPlain::StaticClassDescriptor), nullptr);
    EXPECT_FALSE(database.HasClassManager(&FxPlain::StaticClassDescriptor)) << "asking binds nothing";

    FxSpecialItem* special = new FxSpecialItem("Special");
    FxItem* first = new FxItem("First");
    FxItem* second = new FxItem("Second");
    // The derived object goes in first on purpose. If derived classes counted, the lookup for
    // FxItem would return special and not first.
    database.AddObject(special);
    database.AddObject(first);
    database.AddObject(second);
    // Exactly the class: a derived class's object is kept under its own class.
    EXPECT_EQ(database.LookupIdEntry(&FxItem::StaticClassDescriptor), first);
    EXPECT_EQ(database.LookupIdEntry(&FxSpecialItem::StaticClassDescriptor), special);
    EXPECT_EQ(database.LookupIdEntry(&CoreObject::StaticClassDescriptor), nullptr);

    // Within a batch an object waiting for its removal is no longer kept; one waiting to be added is, after the
    // managers' objects.
    database.BeginBatch();
    database.RemoveObject(first);
    // With first waiting for its removal, the next object of the class moves up at once, before
    // the batch ends.
    EXPECT_EQ(database.LookupIdEntry(&FxItem::StaticClassDescriptor), second);
    database.RemoveObject(second);
    EXPECT_EQ(database.LookupIdEntry(&FxItem::StaticClassDescriptor), nullptr);
    FxItem* third = new FxItem("Third");
    database.AddObject(third);
    EXPECT_EQ(database.LookupIdEntry(&FxItem::StaticClassDescriptor), third);
    EXPECT_TRUE(database.EndBatch());
    // Ending the batch moves third into its manager and takes the other two out, and the answer
    // stays the same.
    EXPECT_EQ(database.LookupIdEntry(&FxItem::StaticClassDescriptor), third);
}

TEST_F(ObjectDatabaseTest, IterationVisitsEveryManager)
{
    ObjectDatabase database;
    // The manager must be there before the first FxItem is added, since a class stays with the
    // manager it was bound to.
    ASSERT_NE(database.AddManagerOfClass(&FxManager::StaticClassDescriptor), nullptr);
    database.AddObject(new FxItem("Managed"));
    database.AddObject(new FxPlain());
    database.AddObject(new FxSpecialItem("Special"));
    EXPECT_EQ(database.GetClassManager(&FxItem::StaticClassDescriptor), database.GetManagers()[1]);
    EXPECT_EQ(database.GetClassManager(&FxPlain::StaticClassDescriptor), database.GetManagers()[0]);

    // The names in each row must be written in sorted order, because only the collected names are
    // sorted before the comparison.
    struct Case
    {
        const ClassDescriptor* filter;
        std::vector<std::string> names;
    };
    for (const Case& c :
         {Case{nullptr, {"FxPlain", "Managed", "Special"}},
          Case{&FxItem::StaticClassDescriptor, {"Managed", "Special"}},
          Case{&FxSpecialItem::StaticClassDescriptor, {"Special"}}, Case{&FxStateful::StaticClassDescriptor, {}}})
    {
        std::vector<std::string> names;
        ObjectDatabaseIterator it;
        // A null filter visits every object of both managers. A class filter lets objects of
        // derived classes through too, so FxItem yields "Managed" and "Special".
        for (it.Begin(database, c.filter); !it.IsAtEnd(); it.Next())
        {
            names.push_back(it.GetObject()->GetName().GetText());
        }
        EXPECT_EQ(Sorted(names), c.names);
    }
}

TEST_F(ObjectDatabaseTest, ALateManagerDoesNotTakeABoundClass)
{
    ObjectDatabase database;
    FxItem* early = new FxItem("Early");
    // Binds FxItem to the plain manager, the only one at this point.
    database.AddObject(early);
    ObjectManager* plain = database.GetManagers()[0];
    ObjectManager* late = database.AddManagerOfClass(&FxManager::StaticClassDescriptor);
    ASSERT_NE(late, nullptr);
    // Both lookups return the manager just added, and the count of 2 below shows that asking for
    // it made no further one.
    EXPECT_EQ(database.GetManagerOfClass(&FxManager::StaticClassDescriptor), late);
    EXPECT_EQ(database.FindManagerOfClass(&FxManager::StaticClassDescriptor), late);
    EXPECT_EQ(database.GetManagers().GetCount(), 2);

    // The class keeps the plain manager; a class bound from now on goes to the new one.
    FxItem* after = new FxItem("After");
    database.AddObject(after);
    EXPECT_EQ(database.GetClassManager(&FxItem::StaticClassDescriptor), plain);
    EXPECT_TRUE(plain->ContainsObject(after));
    // FxSpecialItem is bound on its own, at its first object. That its base class belongs to the
    // plain manager does not matter, so it goes to the late one.
    FxSpecialItem* special = new FxSpecialItem("Special");
    database.AddObject(special);
    EXPECT_EQ(database.GetClassManager(&FxSpecialItem::StaticClassDescriptor), late);
    EXPECT_TRUE(late->ContainsObject(special));
    // Both hold objects of FxItem classes, and both are searched.
    Array<CoreObject*> all;
    database.FindAllObjectsOfClass(&FxItem::StaticClassDescriptor, all);
    EXPECT_EQ(Sorted(Names(all)), (std::vector<std::string>{"After", "Early", "Special"}));
}

TEST_F(ObjectDatabaseTest, ABroadcastReachesNoObjectAddedDuringIt)
{
    ObjectDatabase database;
    database.AddObject(new FxSpawner("Spawner"));
    database.AddObject(new FxItem("Existing"));
    FxLog().clear();

    FxBroadcast message(nullptr, &database);
    EXPECT_TRUE(database.BroadcastMessage(message));
    // The new object is told that it was added, but there is no "FxItem:spawned": it waits until
    // the delivery is over.
    EXPECT_EQ(Sorted(FxLog()), (std::vector<std::string>{"Added:spawned", "FxItem:Existing", "FxItem:Spawner"}));
    CoreObject* spawned = database.FindObject(&FxItem::StaticClassDescriptor, "spawned", "", true);
    ASSERT_NE(spawned, nullptr);
    EXPECT_TRUE(database.Contains(spawned));
    // The cast relies on the name: "Spawner" is used by one object here, and that object is an
    // FxSpawner.
    auto* spawner = static_cast<FxSpawner*>(database.FindObject(&FxItem::StaticClassDescriptor, "Spawner", "", true));
    EXPECT_EQ(spawner->mSeenDuringDelivery, spawned); // found among the waiting additions

    FxLog().clear();
    // No object of this class exists, so the message reaches nobody.
    database.SendMessageToClass(message, &FxSpecialItem::StaticClassDescriptor);
    EXPECT_TRUE(FxLog().empty());
    database.BroadcastMessage(message);
    // The first spawned object is now in its manager and gets the message. The spawner adds a
    // second object of the same name during this broadcast, which is not reached either, so the
    // count is 1 and not 2.
    EXPECT_EQ(std::count(FxLog().begin(), FxLog().end(), "FxItem:spawned"), 1);
}

TEST_F(ObjectDatabaseTest, BroadcastsFollowTheDeclaredOrder)
{
    // Declared before the database, so it is destroyed after it, and the declarations stay in
    // place as long as the database exists.
    OrdOrdersForgotten forgetOrders;
    ObjectDatabase database;
    // OrdA and OrdC go to the OrdManager, the other classes to the plain manager.
    ASSERT_NE(database.AddManagerOfClass(&OrdManager::StaticClassDescriptor), nullptr);
    MessageOrderTable& table = MessageOrderTable::GetInstance();
    // The first class named goes before the second: OrdB before OrdA.
    ASSERT_TRUE(
        table.AddOrder(&OrdMessage::StaticClassDescriptor, &OrdB::StaticClassDescriptor, &OrdA::StaticClassDescriptor));
    // The classes are mixed on purpose, so that the order of adding cannot pass for the planned
    // one. Within a class the order of adding remains: a1 is delivered to before a2, although six
    // objects lie between them.
    for (CoreObject* object : std::initializer_list<CoreObject*>{
             new OrdA("a1"), new OrdLoose("loose1"), new OrdB("b1"), new OrdC("c1"), new OrdItem("item1"),
             new OrdPlain("plain1"), new OrdLoose2("second1"), new OrdA("a2")})
    {
        database.AddObject(object);
    }
    ObjectManager* plain = database.GetManagers()[0];
    ObjectManager* ordManager = database.GetManagers()[1];
    EXPECT_EQ(database.GetClassManager(&OrdC::StaticClassDescriptor), ordManager);
    EXPECT_EQ(database.GetClassManager(&OrdB::StaticClassDescriptor), plain);

    // The declared classes first. Each other class goes after its nearest declared ancestor (OrdC after OrdA), or
    // after the last declared class, and from there on to the first place right behind a record of its own manager
    // (OrdLoose2 behind OrdItem), or to the end. Classes nobody handles the message for are left out. A star marks
    // the first record of each manager.
    DispatchList* list =
        database.GetDispatchList(&OrdMessage::StaticClassDescriptor, &CoreObject::StaticClassDescriptor);
    EXPECT_EQ(Plan(*list), (std::vector<std::string>{"OrdB*", "OrdA*", "OrdC", "OrdItem", "OrdLoose2", "OrdLoose"}));
    // The same pointer again: without a new declaration the plan is kept and not rebuilt.
    EXPECT_EQ(database.GetDispatchList(&OrdMessage::StaticClassDescriptor, &CoreObject::StaticClassDescriptor), list);

    OrdMessage message(nullptr, &database);
    EXPECT_TRUE(database.BroadcastMessage(message));
    // A manager's own handler runs once, before the first class it delivers to.
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"b1", "OrdManager", "a1", "a2", "c1", "item1", "second1", "loose1"}));

    FxLog().clear();
    // Covers the class and those derived from it, so c1 is reached through OrdA. The manager's
    // handler runs again, once for this send.
    database.SendMessageToClass(message, &OrdA::StaticClassDescriptor);
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"OrdManager", "a1", "a2", "c1"}));

    // A new declaration makes the plan be built again.
    ASSERT_TRUE(
        table.AddOrder(&OrdMessage::StaticClassDescriptor, &OrdC::StaticClassDescriptor, &OrdB::StaticClassDescriptor));
    list = database.GetDispatchList(&OrdMessage::StaticClassDescriptor, &CoreObject::StaticClassDescriptor);
    // OrdC now has a declaration of its own and leads. The star of the OrdManager moves from OrdA
    // to OrdC, its new first record.
    EXPECT_EQ(Plan(*list), (std::vector<std::string>{"OrdC*", "OrdB*", "OrdA", "OrdItem", "OrdLoose2", "OrdLoose"}));
    FxLog().clear();
    database.BroadcastMessage(message);
    // The OrdManager's classes are now split by OrdB, yet its handler runs only before c1 and not
    // a second time before a1.
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"OrdManager", "c1", "b1", "a1", "a2", "item1", "second1", "loose1"}));

    // Delivery one by one: by the plan's classes; those it leaves out go last, as the sort's steps leave them.
    std::vector<CoreObject*> made;
    Array<CoreObject*> objects;
    for (const char* name : {"a1", "p1", "a2", "p2", "a3", "b1", "c1", "p3"})
    {
        CoreObject* object;
        // The first letter of the name picks the class, and "p" takes the default.
        switch (name[0])
        {
            case 'a':
                object = new OrdA(name);
                break;
            case 'b':
                object = new OrdB(name);
                break;
            case 'c':
                object = new OrdC(name);
                break;
            default:
                object = new OrdPlain(name);
                break;
        }
        // These objects are not added to the database, so the test holds the reference that keeps
        // them alive and gives it back at the end.
        object->AddRef();
        made.push_back(object);
        objects.Add(object);
    }
    database.OrderByHandlingClass(objects, message);
    // The sort is not stable: a3 lands before a2, and the OrdPlain objects end up reversed. The
    // expectation fixes this exact result, so another sorting method would fail here even with the
    // classes in the right order.
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"c1", "b1", "a1", "a3", "a2", "p3", "p2", "p1"}));
    for (CoreObject* object : made)
    {
        object->Release();
    }
}

namespace
{

// The delivery order as the comparison alone gives it: every comparison looks both classes up in the plan.
void OrderByComparisons(ObjectDatabase& database, Array<CoreObject*>& objects, MsgBase& message)
{
    DispatchList* list = database.GetDispatchList(message.GetClassDescriptor(), &CoreObject::StaticClassDescriptor);
    // Index of the object's class in the plan, or -1 if the plan leaves it out. Classes are
    // compared by name hash.
    auto position = [list](const CoreObject* object)
    {
        for (int r = 0; r < list->mRecords.GetCount(); ++r)
        {
            if (list->mRecords[r].mClass->GetNameHash() == object->GetClassDescriptor()->GetNameHash())
            {
                return r;
            }
        }
        return -1;
    };
    // True only if a must come strictly before b. With the plan OrdB, OrdA, an OrdB has position 0
    // and goes before an OrdA at 1. Both go before an OrdPlain at -1. Two objects of one class, or
    // two classes the plan leaves out, give false both ways and count as equal.
    auto before = [&position](CoreObject* a, CoreObject* b)
    {
        if (a->GetClassDescriptor()->GetNameHash() == b->GetClassDescriptor()->GetNameHash())
        {
            return false;
        }
        int positionA = position(a);
        int positionB = position(b);
        return positionA >= 0 && (positionB < 0 || positionA < positionB);
    };
    // QuickSort takes inclusive bounds, so an empty array would give it an upper bound of -1.
    if (objects.GetCount() > 1)
    {
        QuickSort(objects.GetData(), 0, objects.GetCount() - 1, before);
    }
}

} // namespace

TEST_F(ObjectDatabaseTest, OrderingForDeliveryMatchesTheComparisonSortOnRandomMixes)
{
    OrdOrdersForgotten forgetOrders;
    ObjectDatabase database;
    ASSERT_NE(database.AddManagerOfClass(&OrdManager::StaticClassDescriptor), nullptr);
    ASSERT_TRUE(MessageOrderTable::GetInstance().AddOrder(&OrdMessage::StaticClassDescriptor,
                                                          &OrdB::StaticClassDescriptor, &OrdA::StaticClassDescriptor));
    // Named classes (declared, inherited, handled) and classes the plan leaves out, one object of each to bind them.
    std::vector<CoreObject*> pool;
    // Makes 56 objects, eight of each of seven classes. Only the first of each class goes into the
    // database; that is enough to bind the class. The order of the classes in the list matters,
    // because the rounds below pick a class by its index.
    for (int i = 0; i < 8; ++i)
    {
        for (CoreObject* object : std::initializer_list<CoreObject*>{new OrdA(), new OrdB(), new OrdC(), new OrdItem(),
                                                                     new OrdLoose(), new OrdPlain(), new FxPlain()})
        {
            object->AddRef();
            pool.push_back(object);
            if (i == 0)
            {
                database.AddObject(object);
            }
        }
    }
    OrdMessage message(nullptr, &database);

    // A fixed start value, so every run tests the same mixes and a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&state](uint32_t range)
    {
        state = state * 1103515245u + 12345u;
        // Drops the low 8 bits, which repeat after short cycles in a generator of this kind. The
        // range must not be 0.
        return (state >> 8) % range;
    };
    // Puts the static switch back to what the setter returned when the test leaves, also when an
    // ASSERT in a round ends it early, so that later tests are not affected.
    struct ShortcutGuard
    {
        ~ShortcutGuard() { ObjectDatabase::SetEqualOrderShortcut(mSaved); }
        bool mSaved = ObjectDatabase::SetEqualOrderShortcut(true);
    } shortcutGuard;
    for (int round = 0; round < 600; ++round)
    {
        SCOPED_TRACE(round);
        // Half of the rounds without the shortcut for objects of one place.
        ObjectDatabase::SetEqualOrderShortcut(round % 2 == 0);
        // Some rounds hold one class only, the usual case of a loaded file.
        bool oneClass = round % 5 == 0;
        // Drawn in every round, also where it is not used, so the sequence of numbers does not
        // depend on oneClass.
        uint32_t only = next(7);
        // Up to 63 objects in the first 580 rounds and up to 1999 in the last 20. Counts of 0 and
        // 1 can occur as well.
        int count = static_cast<int>(next(round < 580 ? 64 : 2000));
        Array<CoreObject*> objects;
        for (int i = 0; i < count; ++i)
        {
            uint32_t kind = oneClass ? only : next(7);
            // The pool holds groups of seven in the order of the list above: group 3 with kind 5
            // gives index 26, an OrdPlain. The same object may be picked more than once.
            objects.Add(pool[7 * next(8) + kind]);
        }
        // Copied before either sort runs, so both start from the same order. As the sort is not
        // stable, a different start could give a different result among equals.
        Array<CoreObject*> expected(objects);
        OrderByComparisons(database, expected, message);
        database.OrderByHandlingClass(objects, message);
        // Compares the objects themselves, not their classes, so objects of equal rank must end up
        // in the same places too.
        ASSERT_TRUE(objects == expected);
    }
    for (CoreObject* object : pool)
    {
        object->Release();
    }
}

TEST_F(ObjectDatabaseTest, RemovingEverything)
{
    FxItem* kept = new FxItem("Kept");
    // A reference of the test's own, so the item outlives both its removal and the database.
    kept->AddRef();
    int destroyed = FxDestroyed();
    {
        ObjectDatabase database;
        database.AddManagerOfClass(&FxManager::StaticClassDescriptor);
        database.AddObject(kept);
        database.AddObject(new FxPlain());
        database.AddObject(new FxItem("Gone"));
        FxLog().clear();

        database.RemoveAllObjects();
        EXPECT_EQ(Sorted(FxLog()), (std::vector<std::string>{"Removed:Gone", "Removed:Kept"}));
        // Gone and the FxPlain are destroyed. Kept loses only the database's reference and is left
        // with the test's one.
        EXPECT_EQ(FxDestroyed(), destroyed + 2);
        EXPECT_EQ(kept->GetReferenceCount(), 1);
        EXPECT_FALSE(database.Contains(kept));
        EXPECT_EQ(database.FindFirstObjectOfClass(&CoreObject::StaticClassDescriptor), nullptr);

        // Added again, so that the database has something to release when the scope ends. The log
        // is then cleared, which leaves only what the destructor causes.
        database.AddObject(kept);
        FxLog().clear();
    }
    // Destroying the database tells and releases what it holds, and releases its managers.
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"Removed:Kept"}));
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    kept->Release();
}

TEST_F(ObjectDatabaseTest, MergingTakesTheOthersObjects)
{
    ObjectDatabase target;
    ObjectDatabase source;
    source.AddObject(new FxItem("One"));
    source.AddObject(new FxItem("Two"));
    source.AddObject(new FxPlain());
    // Moves the objects and their references: the source is empty afterwards, and each object
    // still has a count of exactly 1.
    target.MergeFrom(source);

    Array<CoreObject*> found;
    source.FindAllObjectsOfClass(&CoreObject::StaticClassDescriptor, found);
    EXPECT_EQ(found.GetCount(), 0);
    target.FindAllObjectsOfClass(&CoreObject::StaticClassDescriptor, found);
    EXPECT_EQ(Sorted(Names(found)), (std::vector<std::string>{"FxPlain", "One", "Two"}));
    for (CoreObject* object : found)
    {
        EXPECT_EQ(object->GetReferenceCount(), 1);
    }
}

TEST_F(ObjectDatabaseTest, FindOrLoadAsksTheClassManager)
{
    ObjectDatabase database;
    database.AddManagerOfClass(&FxManager::StaticClassDescriptor);
    FxItem* present = new FxItem("Present");
    database.AddObject(present);
    FxItem loaded("Loaded");
    // A static pointer to a local object, so it must be set back to null before the test ends.
    FxManager::sLoadResult = &loaded;
    FxLog().clear();

    // The object is already there, so it is returned without asking the manager to load, and the
    // log stays empty.
    EXPECT_EQ(database.FindOrLoadObject(&FxItem::StaticClassDescriptor, "Present", "", true, true), present);
    EXPECT_TRUE(FxLog().empty());
    EXPECT_EQ(database.FindOrLoadObject(&FxSpecialItem::StaticClassDescriptor, "Door", "levels/x", true, false),
              &loaded);
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"Load:FxSpecialItem:Door:levels/x:init"}));
    // The plain manager loads nothing.
    EXPECT_EQ(database.FindOrLoadObject(&FxPlain::StaticClassDescriptor, "Door", "", false, true), nullptr);
    FxManager::sLoadResult = nullptr;

    // References resolve through the current database, without MsgInit and with the name's case.
    gGlobalContext.mDatabase = &database;
    FxLog().clear();
    CoreObject* resolved = nullptr;
    // The text after "#" up to the colon is the file, the rest the name, as the log entry shows:
    // "levels/y" and "Window". The manager is asked, but its load result is null by now, so the
    // reference is not resolved.
    EXPECT_FALSE(ResolveObjectReference("#levels/y:Window", resolved, &FxItem::StaticClassDescriptor));
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"Load:FxItem:Window:levels/y:noinit"}));
}

TEST_F(ObjectDatabaseTest, CurrentWorldRecordIsSavedAndRestoredWhole)
{
    ObjectDatabase world;
    ObjectDatabase temporary;
    gGlobalContext.Clear();
    gGlobalContext.mDatabase = &world;
    gGlobalContext.mTime = 3.5f;

    // A full copy of the record, taken before Clear wipes it. The time is checked along with the
    // database to show that more than the pointer is saved.
    GlobalContext saved(gGlobalContext);
    gGlobalContext.Clear();
    gGlobalContext.mDatabase = &temporary;
    // Creation without a database names the current one: the temporary database while it is current.
    AddToDatabaseCallback callback(nullptr);
    CoreObject* object = ClassRegistry::CreateObject(&FxLifecycle::StaticClassDescriptor, callback);
    EXPECT_TRUE(temporary.Contains(object));
    EXPECT_EQ(gGlobalContext.mTime, 0.0f);

    gGlobalContext.Assign(saved);
    EXPECT_EQ(gGlobalContext.mDatabase, &world);
    EXPECT_EQ(gGlobalContext.mTime, 3.5f);
    // Built without arguments, so it takes the current database, which is world again only after
    // the Assign above.
    MsgInit init;
    EXPECT_EQ(init.mTargetDatabase, &world);
    // Switching the current database back does not move the object; it stays in temporary, where
    // it was created.
    EXPECT_FALSE(world.Contains(object));
}
