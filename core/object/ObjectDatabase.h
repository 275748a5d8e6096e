#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/HashMap.h"
#include "base/containers/String.h"
#include "core/object/ObjectManager.h"

#include <cstdint>

class ClassDescriptor;
class CoreObject;
class MsgBase;
class ResourceLocator;

// One delivery step of a broadcast: the objects of one class, through the manager that holds them.
struct DispatchRecord
{
    ClassDescriptor* mClass;
    MessageHandler mClassHandler;   // the class's handler for the message; may be null
    ObjectManager* mManager;        // the class's manager
    MessageHandler mManagerHandler; // the handler of the manager's own class for the message; may be null
    bool mFirstOfManager;           // the first record of its manager in the list
};

// The delivery plan of one message class to one target class, in delivery order.
struct DispatchList
{
    Array<DispatchRecord> mRecords;
};

// A list of objects with the lookups of the database.
class ObjectList : public Array<CoreObject*>
{
public:
    // The first object whose class is the class or derives from it.
    CoreObject* FindFirstOfClass(const ClassDescriptor* objectClass) const;
    // The first object of the class (or a derived class) with that name and, unless the file is empty, from that
    // file, as ObjectDatabase::FindObject matches them.
    CoreObject* FindByName(const ClassDescriptor* objectClass, const String& name, const String& file,
                           bool exactName) const;
    // The message to each object in list order.
    void SendMessage(MsgBase& message) const;
};

// The container of a world's live objects. It stores none itself: it owns one manager per manager class, binds every
// object class to the manager of its nearest managed ancestor, and has the managers add, remove, find, walk and
// message their objects. While a message is delivered (and in any batch) additions and removals wait in pending
// lists. Broadcasts follow a per-message delivery plan built from the declared delivery order and cached.
//
// Managers must be added before the classes they should take are first bound: a class keeps the manager it was
// first bound to.
class ObjectDatabase
{
public:
    // Empty but for a plain manager, which takes every object that no other manager takes.
    ObjectDatabase();
    // Every object leaves and every manager is released.
    ~ObjectDatabase();

    ObjectDatabase(const ObjectDatabase&) = delete;
    ObjectDatabase& operator=(const ObjectDatabase&) = delete;

    // Takes over the objects of another database, class by class; the other's managers end up empty.
    void MergeFrom(ObjectDatabase& source);

    // Managers.
    bool AddManager(ObjectManager* manager);
    // AddManager, then a MsgInit for the manager naming this database.
    bool AddManagerAndInit(ObjectManager* manager);
    // A new manager of the class (its MsgCreate naming this database), added and initialised; null when the class
    // makes no manager.
    ObjectManager* AddManagerOfClass(ClassDescriptor* managerClass);
    ObjectManager* GetManagerOfClass(ClassDescriptor* managerClass);
    // The first manager of exactly that class, or null.
    ObjectManager* FindManagerOfClass(const ClassDescriptor* managerClass) const;
    // The manager the class is bound to, binding it now when it is not yet; null when no manager takes it.
    ObjectManager* GetClassManager(ClassDescriptor* objectClass);
    // Whether the class has been bound.
    bool HasClassManager(const ClassDescriptor* objectClass) const;
    const Array<ObjectManager*>& GetManagers() const { return mManagers; }

    // Objects.
    void AddObject(CoreObject* object);
    void AddObjects(const Array<CoreObject*>& objects);
    void RemoveObject(CoreObject* object);
    void RemoveObjects(const Array<CoreObject*>& objects);
    bool Contains(CoreObject* object);
    void RemoveAllObjects();
    void BeginBatch();
    // True when the outermost batch closed and the pending changes were applied.
    bool EndBatch();
    int GetBatchDepth() const { return mBatchDepth; }
    // True while the database is being torn down or emptied whole (its destructor, RemoveAllObjects): objects leave
    // it then without being asked, and RemoveObject does nothing.
    bool IsClearing() const { return mClearing; }

    // Finding: a class matches itself and, when its type record says it has derived classes, every derived class.
    CoreObject* FindFirstObjectOfClass(ClassDescriptor* objectClass);
    // An empty file matches every file; the name is compared with or without case.
    CoreObject* FindObject(ClassDescriptor* objectClass, const String& name, const String& file, bool exactName);
    // Every match, after the output is cleared; no references are taken.
    void FindObjects(ClassDescriptor* objectClass, const String& name, const String& file, Array<CoreObject*>& out,
                     bool exactName);
    void FindAllObjectsOfClass(ClassDescriptor* objectClass, Array<CoreObject*>& out);
    // The object the database keeps under the class's key: its first object of exactly that class (a batch's waiting
    // additions after the managers' objects; an object waiting for its removal is not kept any more). How a world
    // finds the one object of a class it has (the physics world). Asking binds no class.
    CoreObject* LookupIdEntry(const ClassDescriptor* objectClass) const;
    // FindObject, else the class's manager loads it.
    CoreObject* FindOrLoadObject(ClassDescriptor* objectClass, const String& name, const String& file, bool sendInit,
                                 bool exactName);

    // Messages.
    bool BroadcastMessage(MsgBase& message);
    // Delivers the message to every object of the target class and its derived classes, class by class in the
    // message's delivery order, each manager's own handler first. The result is that of closing the batch the
    // delivery runs in.
    bool SendMessageToClass(MsgBase& message, ClassDescriptor* targetClass);
    DispatchList* GetDispatchList(ClassDescriptor* messageClass, ClassDescriptor* targetClass);
    // Orders the objects by the delivery order of the message's classes, for delivering it one by one.
    void OrderByHandlingClass(Array<CoreObject*>& objects, MsgBase& message);
    // Objects that all take one place in that order (one class, the common case of a loaded file) are ordered by the
    // quicksort's steps alone, without comparing them, unless this is switched off. Answers the previous setting.
    static bool SetEqualOrderShortcut(bool on);

    ResourceLocator* GetLocator() const { return mLocator; }

private:
    friend class ObjectDatabaseIterator;

    struct PendingObject
    {
        ObjectManager* mManager = nullptr;
        Counted<CoreObject> mObject;
    };

    struct DispatchCacheEntry
    {
        ClassDescriptor* mMessageClass;
        uint32_t mTargetHash;
        DispatchList* mList;
    };

    static uint32_t KeyHash(uint32_t nameHash) { return nameHash; }

    ObjectManager* ResolveClassManager(ClassDescriptor* objectClass);
    // The managers that hold objects of the class or of its derived classes; null for a class never bound.
    const Array<ObjectManager*>* GetManagerList(const ClassDescriptor* objectClass) const;
    void BuildDispatchList(DispatchList& list, ClassDescriptor* messageClass, ClassDescriptor* targetClass);
    void ClearDispatchCache();
    int FindPendingAddition(const CoreObject* object) const;
    bool IsPendingRemoval(const CoreObject* object) const;
    void ReleasePending();

    ResourceLocator* mLocator;
    int32_t mBatchDepth = 0;
    Array<PendingObject> mPendingAdditions;
    Array<PendingObject> mPendingRemovals;
    // Each holds a reference, taken by AddManager and given back when the database clears: bare pointers counted
    // through CountedLists.h, as the list goes out as a plain list (GetManagers, the iterators' copies).
    Array<ObjectManager*> mManagers;
    // Keyed by the class descriptor's name hash.
    HashMap<uint32_t, ObjectManager*, HashKeyFunction<&ObjectDatabase::KeyHash>> mClassManagers;
    HashMap<uint32_t, Array<ObjectManager*>, HashKeyFunction<&ObjectDatabase::KeyHash>> mClassManagerLists;
    Array<DispatchCacheEntry> mDispatchCache;
    // The delivery order table's change count at which the cache was last valid; binding a class moves it away.
    uint32_t mDispatchStamp = 0;
    bool mClearing = false;
};

// Walks the objects of a database of one class and its derived classes, manager by manager. Objects waiting to be
// added are not visited. Valid only while the managers do not change.
class ObjectDatabaseIterator
{
public:
    ObjectDatabaseIterator() = default;

    void Begin(ObjectDatabase& database, const ClassDescriptor* filterClass = nullptr);
    void Next();
    bool IsAtEnd() const { return !mIterator.IsValid(); }
    CoreObject* GetObject() const { return mIterator.GetObject(); }

private:
    // From the current manager on, the first that has an object of the class.
    void Settle();

    const ClassDescriptor* mFilterClass = nullptr;
    // A copy: binding a class moves the database's lists.
    Array<ObjectManager*> mManagers;
    int mManager = 0;
    ObjectManagerIterator mIterator;
};
