/*
 * Checks how class descriptors become names that objects can be made from. The tests hand
 * null-terminated lists of descriptors to the registry's static functions, then look classes up,
 * create objects and read counts and order back through the single instance. Manager classes are
 * kept apart from ordinary ones and serve to equip new databases. A creation callback decides
 * which messages a new object gets and whether a database takes a reference to it. The registry,
 * the current database and the FxLog record are shared by the tests, so the fixture guards the
 * world state and clears the log before each test.
 */
#include "core/object/ClassRegistry.h"

#include "base/system/ConsoleSystem.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/ObjectTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A second manager class, taking FxPlain.
class FxPlainManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(FxPlainManager)

public:
    // The descriptor passed here is the class this manager takes, which is why GetClassManager
    // answers it for FxPlain instead of the plain manager.
    FxPlainManager() : ObjectManager(&FxPlain::StaticClassDescriptor) {}
};

DROVMARK_DEFINE_CLASS(FxPlainManager, ObjectManager) {}

// Classes of another library that took the names of the tests' classes.
namespace clashing
{
// Equal in name to the shared FxItem but with a descriptor of its own, so the registry meets one
// name at two addresses.
class FxItem : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FxItem)
};
DROVMARK_DEFINE_CLASS(FxItem, CoreObject) {}

// The same clash among manager classes. The tests use its descriptor and make no instance.
class FxManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(FxManager)
};
DROVMARK_DEFINE_CLASS(FxManager, ObjectManager) {}
} // namespace clashing

// Classes only for counting the name table.
#define FX_NUMBERED_CLASS(Name)                                                                                        \
    class Name : public CoreObject                                                                                     \
    {                                                                                                                  \
        DROVMARK_DECLARE_CLASS(Name)                                                                                   \
    };                                                                                                                 \
    DROVMARK_DEFINE_CLASS(Name, CoreObject) {}

// With FxItem, FxSpecialItem and FxStateful these six make nine classes, one more than eight slots
// could hold.
FX_NUMBERED_CLASS(FxNumbered1)
FX_NUMBERED_CLASS(FxNumbered2)
FX_NUMBERED_CLASS(FxNumbered3)
FX_NUMBERED_CLASS(FxNumbered4)
FX_NUMBERED_CLASS(FxNumbered5)
FX_NUMBERED_CLASS(FxNumbered6)

// Every test starts from an empty registry and leaves one.
class ClassRegistryTest : public ::testing::Test
{
protected:
    // FxLog hands out one shared list, so entries of an earlier test would otherwise be compared
    // with this test's messages.
    void SetUp() override { FxLog().clear(); }

    // As a fixture member the guard is built before SetUp and destroyed after the test body
    // returns, when the body's local databases are already gone.
    WorldStateGuard mWorld;
};

// Keeps the database's own order, which matters because the tests also pick managers by index.
std::vector<std::string> ManagerClassNames(const ObjectDatabase& database)
{
    std::vector<std::string> names;
    for (ObjectManager* manager : database.GetManagers())
    {
        names.push_back(manager->GetClassDescriptor()->GetName().GetText());
    }
    return names;
}
} // namespace

TEST_F(ClassRegistryTest, ManagerClassesAreKeptApartAndEquipEveryDatabase)
{
    // Managers and ordinary classes may be mixed in any order. The list carries no length, so the
    // null at its end is what stops the walk.
    ClassDescriptor* list[] = {&FxManager::StaticClassDescriptor,     &FxItem::StaticClassDescriptor,
                               &ObjectManager::StaticClassDescriptor, &FxPlainManager::StaticClassDescriptor,
                               &FxPlain::StaticClassDescriptor,       nullptr};
    ClassRegistry::RegisterClasses(list);

    EXPECT_EQ(ClassRegistry::FindClass("FxItem"), &FxItem::StaticClassDescriptor);
    EXPECT_EQ(ClassRegistry::FindClass("FxPlain"), &FxPlain::StaticClassDescriptor);
    EXPECT_EQ(ClassRegistry::FindClass("fxitem"), nullptr); // names compare with case
    // A manager's name has to fail both ways, in lookup and in creation, so that a manager cannot
    // be made by name like an ordinary object.
    for (const char* manager : {"FxManager", "ObjectManager", "FxPlainManager"})
    {
        EXPECT_EQ(ClassRegistry::FindClass(manager), nullptr) << manager;
        SendCreateCallback callback(nullptr);
        EXPECT_EQ(ClassRegistry::CreateObjectByName(manager, callback), nullptr) << manager;
    }
    // FxManager, ObjectManager and FxPlainManager; the two ordinary classes of the list are not
    // counted.
    EXPECT_EQ(ClassRegistry::GetInstance().GetManagerClasses().GetCount(), 3);

    // One manager per manager class: the database's own plain manager is the ObjectManager class's.
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    // ObjectManager comes first although FxManager was listed before it; the other two follow in
    // list order.
    EXPECT_EQ(ManagerClassNames(*database), (std::vector<std::string>{"ObjectManager", "FxManager", "FxPlainManager"}));
    for (ObjectManager* manager : database->GetManagers())
    {
        // A count above one would mean that somebody besides the database holds the manager, which
        // would then outlive the database.
        EXPECT_EQ(manager->GetReferenceCount(), 1);
    }
    // Each class goes to the manager of its nearest managed ancestor.
    EXPECT_EQ(database->GetClassManager(&FxSpecialItem::StaticClassDescriptor), database->GetManagers()[1]);
    // FxPlain is the class named in FxPlainManager's constructor, hence index 2. FxLifecycle has
    // no nearer managed ancestor and falls back to the plain manager at index 0.
    EXPECT_EQ(database->GetClassManager(&FxPlain::StaticClassDescriptor), database->GetManagers()[2]);
    EXPECT_EQ(database->GetClassManager(&FxLifecycle::StaticClassDescriptor), database->GetManagers()[0]);
    // The caller owns what CreateObjectDatabase returns and has to delete it.
    delete database;
}

TEST_F(ClassRegistryTest, RegisteringTwiceKeepsTheFirst)
{
    // The result tells whether the class was added. A second entry for the same class would equip
    // a database with two managers of it.
    EXPECT_TRUE(ClassRegistry::RegisterManagerClass(&FxManager::StaticClassDescriptor));
    EXPECT_FALSE(ClassRegistry::RegisterManagerClass(&FxManager::StaticClassDescriptor));
    EXPECT_EQ(ClassRegistry::GetInstance().GetManagerClasses().GetCount(), 1);

    EXPECT_TRUE(ClassRegistry::RegisterClass(&FxItem::StaticClassDescriptor));
    EXPECT_FALSE(ClassRegistry::RegisterClass(&FxItem::StaticClassDescriptor));
    // One, not two: the manager class registered above is not part of this count.
    EXPECT_EQ(ClassRegistry::GetInstance().GetClassCount(), 1);
}

// A library registered twice is quiet; a second class of a taken name is refused and reported, so that files naming
// the class keep making the first one.
TEST_F(ClassRegistryTest, ASecondClassOfATakenNameIsRefusedAndReported)
{
    SystemReportCapture reports;
    ClassDescriptor* list[] = {&FxItem::StaticClassDescriptor, &FxManager::StaticClassDescriptor, nullptr};
    ClassRegistry::RegisterClasses(list);
    // The same descriptors under the same names are no clash, so this pass must stay silent even
    // though it adds nothing.
    ClassRegistry::RegisterClasses(list);
    EXPECT_TRUE(SystemReportCapture::Reports().empty());

    // Now the names are taken by other descriptors. Each kind reports once, with its own wording,
    // in list order.
    ClassDescriptor* clashes[] = {&clashing::FxItem::StaticClassDescriptor, &clashing::FxManager::StaticClassDescriptor,
                                  nullptr};
    ClassRegistry::RegisterClasses(clashes);
    EXPECT_EQ(SystemReportCapture::Reports(),
              (std::vector<std::string>{"(ClassRegistry) Two classes are named 'FxItem'; the second is not registered",
                                        "(ClassRegistry) Two manager classes are named 'FxManager'; the second is not "
                                        "registered"}));
    EXPECT_EQ(ClassRegistry::FindClass("FxItem"), &FxItem::StaticClassDescriptor);
    EXPECT_EQ(ClassRegistry::GetInstance().GetManagerClasses().GetCount(), 1);
    // The count alone could not tell a refused class from one that replaced the first; the address
    // can.
    EXPECT_EQ(ClassRegistry::GetInstance().GetManagerClasses()[0], &FxManager::StaticClassDescriptor);
}

TEST_F(ClassRegistryTest, CreationCallbacks)
{
    ObjectDatabase database;
    // With no current database, the one seen by the object below can only have come from the
    // callback.
    gGlobalContext.mDatabase = nullptr;

    // Create before Init, and the database holds the one reference.
    AddToDatabaseInitCallback addInit(&database);
    CoreObject* created = ClassRegistry::CreateObject(&FxLifecycle::StaticClassDescriptor, addInit);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"Create", "Init"}));
    EXPECT_EQ(created->GetReferenceCount(), 1);
    EXPECT_TRUE(database.Contains(created));
    EXPECT_EQ(static_cast<FxLifecycle*>(created)->mCreateDatabase, &database);

    struct Case
    {
        const char* what;
        ObjectCreationCallback* callback;
        std::vector<std::string> log;
        int count;
        bool inDatabase;
    };
    SendCreateCallback create(&database);
    SendCreateInitCallback createInit(&database);
    AddToDatabaseCallback add(&database);
    // The expected count follows from who keeps the object: the two sending callbacks leave it at
    // 0 without an owner, while the adding one ends at 1, held by the database.
    for (const Case& c :
         {Case{"create", &create, {"Create"}, 0, false}, Case{"create+init", &createInit, {"Create", "Init"}, 0, false},
          Case{"add", &add, {"Create"}, 1, true}})
    {
        // Without this the first case would compare Create, Init, Create with its single expected
        // Create.
        FxLog().clear();
        CoreObject* object = ClassRegistry::CreateObject(&FxLifecycle::StaticClassDescriptor, *c.callback);
        ASSERT_NE(object, nullptr) << c.what;
        EXPECT_EQ(FxLog(), c.log) << c.what;
        EXPECT_EQ(object->GetReferenceCount(), c.count) << c.what;
        EXPECT_EQ(database.Contains(object), c.inDatabase) << c.what;
        // Nobody owns an object outside the database. Taking and dropping a reference moves its
        // count 0, 1, 0, and that last step destroys it.
        if (!c.inDatabase)
        {
            object->AddRef();
            object->Release();
        }
    }

    // No database given: the messages name the current one, and the object enters it.
    ObjectDatabase current;
    gGlobalContext.mDatabase = &current;
    AddToDatabaseCallback addCurrent(nullptr);
    CoreObject* object = ClassRegistry::CreateObject(&FxLifecycle::StaticClassDescriptor, addCurrent);
    EXPECT_EQ(static_cast<FxLifecycle*>(object)->mCreateDatabase, &current);
    EXPECT_TRUE(current.Contains(object));
    EXPECT_FALSE(database.Contains(object));
}

TEST_F(ClassRegistryTest, AReferenceTakenAndDroppedWhileCreatingDestroysNothing)
{
    ClassDescriptor* list[] = {&FxRefTaker::StaticClassDescriptor, nullptr};
    ClassRegistry::RegisterClasses(list);
    // The destruction counter runs on across tests, so later values are compared with this start.
    int destroyed = FxDestroyed();
    SendCreateCallback create(nullptr);
    // FxRefTaker takes and drops a reference while it is being created. From a bare count of 0
    // that would destroy the object before the caller gets it, so both ways of creating have to
    // prevent it.
    CoreObject* first = ClassRegistry::CreateObject(&FxRefTaker::StaticClassDescriptor, create);
    CoreObject* second = ClassRegistry::CreateObjectByName("FxRefTaker", create);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FxDestroyed(), destroyed);
    // Whatever kept the object alive during creation must leave no reference behind.
    EXPECT_EQ(first->GetReferenceCount(), 0);
    EXPECT_EQ(second->GetReferenceCount(), 0);
    for (CoreObject* object : {first, second})
    {
        object->AddRef();
        object->Release();
    }
    EXPECT_EQ(FxDestroyed(), destroyed + 2);
}

TEST_F(ClassRegistryTest, UnknownOrAbstractClassesMakeNothing)
{
    SystemReportCapture reports;
    // Registered on purpose: the failures below then come from the class being abstract, not from
    // an unknown name.
    ClassDescriptor* list[] = {&FxAbstract::StaticClassDescriptor, nullptr};
    ClassRegistry::RegisterClasses(list);
    ObjectDatabase database;
    AddToDatabaseInitCallback callback(&database);

    EXPECT_EQ(ClassRegistry::CreateObjectByName("FxMissing", callback), nullptr);
    EXPECT_EQ(SystemReportCapture::Reports(),
              std::vector<std::string>{"(ClassRegistry) Unknown class 'FxMissing'; no object is created"});
    EXPECT_EQ(ClassRegistry::CreateObjectByName("FxAbstract", callback), nullptr);
    EXPECT_EQ(ClassRegistry::CreateObject(&FxAbstract::StaticClassDescriptor, callback), nullptr);
    // Asking for the root class lists whatever the callback might have added, so zero rules out a
    // half-made object left in the database.
    Array<CoreObject*> all;
    database.FindAllObjectsOfClass(&CoreObject::StaticClassDescriptor, all);
    EXPECT_EQ(all.GetCount(), 0);

    // Not a CoreObject class: refused, nothing leaks.
    SystemReportCapture::Clear();
    // The descriptor is passed directly, so no name lookup takes part; the refusal rests on the
    // class's ancestry.
    EXPECT_EQ(ClassRegistry::CreateObject(&FxBroadcast::StaticClassDescriptor, callback), nullptr);
    EXPECT_EQ(SystemReportCapture::Reports(),
              std::vector<std::string>{"(ClassRegistry) 'FxBroadcast' is not a CoreObject class; nothing is created"});
}

TEST_F(ClassRegistryTest, DerivedClassesAndTableGrowth)
{
    Array<ClassDescriptor*> found;
    found.Add(&FxPlain::StaticClassDescriptor);
    // Nothing is registered yet, so there is no match, and the FxPlain already in the caller's
    // list must survive the failed call.
    EXPECT_FALSE(ClassRegistry::GetClassesDerivedFrom(&FxItem::StaticClassDescriptor, found));
    ASSERT_EQ(found.GetCount(), 1); // left as it was

    ClassDescriptor* list[] = {&FxItem::StaticClassDescriptor,      &FxSpecialItem::StaticClassDescriptor,
                               &FxStateful::StaticClassDescriptor,  &FxNumbered1::StaticClassDescriptor,
                               &FxNumbered2::StaticClassDescriptor, &FxNumbered3::StaticClassDescriptor,
                               &FxNumbered4::StaticClassDescriptor, &FxNumbered5::StaticClassDescriptor,
                               &FxNumbered6::StaticClassDescriptor, nullptr};
    ClassRegistry::RegisterClasses(list);
    EXPECT_EQ(ClassRegistry::GetInstance().GetClassCount(), 9);
    EXPECT_EQ(ClassRegistry::GetInstance().GetTableCapacity(), 16);
    // Growing changes the slot a name belongs in, so every class is looked up again to catch one
    // lost in the move.
    for (ClassDescriptor* const* entry = list; *entry != nullptr; ++entry)
    {
        EXPECT_EQ(ClassRegistry::FindClass((*entry)->GetName()), *entry) << (*entry)->GetName().GetText();
    }

    ASSERT_TRUE(ClassRegistry::GetClassesDerivedFrom(&FxItem::StaticClassDescriptor, found));
    // FxItem counts as derived from itself and is joined by FxSpecialItem and FxStateful; the
    // numbered classes derive straight from CoreObject. A successful call replaces the list, so
    // the earlier FxPlain is gone.
    ASSERT_EQ(found.GetCount(), 3);
    for (ClassDescriptor* descriptor : found)
    {
        EXPECT_TRUE(descriptor->IsKindOf(&FxItem::StaticClassDescriptor));
    }
    EXPECT_FALSE(found.Contains(&FxPlain::StaticClassDescriptor));
}
