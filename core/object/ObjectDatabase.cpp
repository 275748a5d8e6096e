/*
 * Files objects under managers by class, finds them again, and delivers messages class by class. A
 * class is bound to a manager when first needed, and lists kept for its ancestors let a search for
 * a base class reach the managers of derived ones. While the batch depth is above zero, additions
 * and removals wait in two pending lists; closing the outermost batch hands them to the managers.
 * Messages go out by cached plans, built from the message order table and rebuilt once the table's
 * change count or this database's class bindings have moved.
 */
#include "core/object/ObjectDatabase.h"

#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/CountedLists.h"
#include "core/object/MessageOrderTable.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/QuickSort.h"
#include "core/object/ResourceLocator.h"

#include <cstdint>
#include <utility>

namespace
{
// The depth that stands for "not an ancestor". Being the largest int32_t, it also starts the
// search for the nearest ancestor in BuildDispatchList, where a real depth is smaller.
constexpr int32_t kNotAncestor = 0x7fffffff;

// Shared by all databases. While it is off, OrderByHandlingClass runs the comparing sort even when
// all positions are equal.
bool sEqualOrderShortcut = true;

// Searches ask this once up front, so that for a class without derived classes the match is a
// comparison of hashes and the IsKindOf test is skipped.
bool HasDerivedClasses(const ClassDescriptor* objectClass)
{
    const RttiNode* node = objectClass->GetRttiNode();
    return node != nullptr && node->HasDerived();
}

// Exact class by name hash, or a derived class when the class has any.
bool ClassMatches(const ClassDescriptor* candidate, const ClassDescriptor* objectClass, bool hasDerived)
{
    return candidate->GetNameHash() == objectClass->GetNameHash() || (hasDerived && candidate->IsKindOf(objectClass));
}

// The first object stands for the whole bucket in the derived-class test. An empty bucket can
// still match by its exact hash, so a caller that wants an object must check for emptiness itself.
bool BucketMatches(const ObjectManagerBucket& bucket, const ClassDescriptor* objectClass, bool hasDerived)
{
    if (bucket.mClassHash == objectClass->GetNameHash())
    {
        return true;
    }
    return hasDerived && !bucket.mObjects.IsEmpty() && bucket.mObjects[0]->GetClassDescriptor()->IsKindOf(objectClass);
}

// An empty file accepts an object from whichever file. The file is compared without regard to case
// even when exactName is set; that flag governs the name alone.
bool NameMatches(const CoreObject* object, const String& name, const String& file, bool exactName)
{
    if (file.GetLength() > 0 && !ObjectReferenceTracker::Lookup(object).EqualsNoCase(file))
    {
        return false;
    }
    String objectName = object->GetName();
    return exactName ? objectName == name : objectName.EqualsNoCase(name);
}

// The cast to CoreClassDescriptor holds only for classes derived from CoreObject, so the kind is
// tested first and other classes get no handler.
MessageHandler FindClassHandler(ClassDescriptor* objectClass, uint32_t messageHash)
{
    if (!objectClass->IsKindOf(&CoreObject::StaticClassDescriptor))
    {
        return nullptr;
    }
    return static_cast<CoreClassDescriptor*>(objectClass)->FindMessageHandler(messageHash);
}
} // namespace

// Lists.

CoreObject* ObjectList::FindFirstOfClass(const ClassDescriptor* objectClass) const
{
    for (CoreObject* object : *this)
    {
        if (object->GetClassDescriptor()->IsKindOf(objectClass))
        {
            return object;
        }
    }
    return nullptr;
}

CoreObject* ObjectList::FindByName(const ClassDescriptor* objectClass, const String& name, const String& file,
                                   bool exactName) const
{
    for (CoreObject* object : *this)
    {
        if (object->GetClassDescriptor()->IsKindOf(objectClass) && NameMatches(object, name, file, exactName))
        {
            return object;
        }
    }
    return nullptr;
}

void ObjectList::SendMessage(MsgBase& message) const
{
    for (CoreObject* object : *this)
    {
        object->SendMessage(message);
    }
}

// Construction and teardown.

ObjectDatabase::ObjectDatabase()
    : mLocator(&ResourceLocator::GetGlobal()), mClassManagers(2, 80), mClassManagerLists(2, 80)
{
    // The base manager takes the ordinary route: it is created, listed, bound to its managed class
    // and sent MsgInit while this constructor is still running.
    AddManagerOfClass(&ObjectManager::StaticClassDescriptor);
}

ObjectDatabase::~ObjectDatabase()
{
    // From here RemoveObject returns at once, so a hook that tries to remove objects cannot
    // disturb the teardown. The hooks run while the managers still hold the objects; only then are
    // the managers emptied and released.
    mClearing = true;
    // Listed first: a hook may change the managers it is told about.
    Array<CoreObject*> objects;
    ObjectDatabaseIterator it;
    for (it.Begin(*this); !it.IsAtEnd(); it.Next())
    {
        objects.Add(it.GetObject());
    }
    for (CoreObject* object : objects)
    {
        object->OnRemovedFromDatabase(this);
    }
    for (ObjectManager* manager : mManagers)
    {
        manager->RemoveAllObjects();
    }
    mClassManagerLists.Clear();
    // The managers leave the member before their references are released, so nothing reached from
    // a manager's destruction walks a list of half-released managers.
    Array<ObjectManager*> managers(std::move(mManagers));
    ReleaseCounted(managers);
    mClearing = false;
    ClearDispatchCache();
    mClassManagers.Clear();
    ReleasePending();
}

// Drops the waiting changes without applying them. The explicit Clear fixes the order: locals are
// destroyed in reverse order of declaration, which by itself would release the removals first.
void ObjectDatabase::ReleasePending()
{
    Array<PendingObject> additions(std::move(mPendingAdditions));
    Array<PendingObject> removals(std::move(mPendingRemovals));
    // The additions' references go first, then the removals'.
    additions.Clear(false);
}

// Each bucket is added here before its source manager is emptied, so the source still holds the
// objects while they change hands. When a batch is open on this database, the pending entries hold
// them from then on.
void ObjectDatabase::MergeFrom(ObjectDatabase& source)
{
    Array<ObjectManager*> managers(source.mManagers);
    for (ObjectManager* manager : managers)
    {
        Array<Array<CoreObject*>*> lists;
        manager->GetObjectLists(lists);
        // Copies: adding may reach hooks that change the source.
        Array<Array<CoreObject*>> buckets;
        for (const Array<CoreObject*>* list : lists)
        {
            buckets.Add(*list);
        }
        for (const Array<CoreObject*>& bucket : buckets)
        {
            AddObjects(bucket);
        }
        manager->RemoveAllObjects();
    }
}

// Managers.

bool ObjectDatabase::AddManager(ObjectManager* manager)
{
    manager->GetClassDescriptor()->EnsureRegistered();
    manager->GetManagedClass()->EnsureRegistered();
    AddCounted(mManagers, manager);
    // Binding at once, rather than with the first object, gives the managed class and its
    // ancestors their manager lists, so class searches and dispatch plans can already reach this
    // manager.
    ResolveClassManager(manager->GetManagedClass());
    return true;
}

bool ObjectDatabase::AddManagerAndInit(ObjectManager* manager)
{
    AddManager(manager);
    // The manager is listed and bound before it hears MsgInit, so its handler can already find it
    // through the database named in the message.
    MsgInit init(nullptr, this);
    manager->SendMessage(init);
    return true;
}

// Null when the class yields no object or the object is not a manager. In the second case nothing
// has been listed yet, so there is nothing to undo in the database.
ObjectManager* ObjectDatabase::AddManagerOfClass(ClassDescriptor* managerClass)
{
    SendCreateCallback callback(this);
    CoreObject* created = ClassRegistry::CreateObject(managerClass, callback);
    if (created == nullptr)
    {
        return nullptr;
    }
    ObjectManager* manager = RttiCast<ObjectManager>(created);
    if (manager == nullptr)
    {
        // Not a manager class; the new object has no other holder than this handle.
        Counted<CoreObject> unowned(created);
        return nullptr;
    }
    AddManagerAndInit(manager);
    return manager;
}

ObjectManager* ObjectDatabase::GetManagerOfClass(ClassDescriptor* managerClass)
{
    ObjectManager* manager = FindManagerOfClass(managerClass);
    return manager != nullptr ? manager : AddManagerOfClass(managerClass);
}

// Compares the manager's own class, not the class it manages, and compares it exactly: a manager
// of a derived class is not an answer. To get from an object's class to its manager, use
// GetClassManager.
ObjectManager* ObjectDatabase::FindManagerOfClass(const ClassDescriptor* managerClass) const
{
    for (ObjectManager* manager : mManagers)
    {
        if (manager->GetClassDescriptor()->GetNameHash() == managerClass->GetNameHash())
        {
            return manager;
        }
    }
    return nullptr;
}

// The first request for a class binds it. A failed request leaves no entry behind, so the class is
// looked up afresh next time and can be served by a manager added in between.
ObjectManager* ObjectDatabase::GetClassManager(ClassDescriptor* objectClass)
{
    ObjectManager** manager = mClassManagers.Find(objectClass->GetNameHash());
    return manager != nullptr ? *manager : ResolveClassManager(objectClass);
}

bool ObjectDatabase::HasClassManager(const ClassDescriptor* objectClass) const
{
    return mClassManagers.Contains(objectClass->GetNameHash());
}

const Array<ObjectManager*>* ObjectDatabase::GetManagerList(const ClassDescriptor* objectClass) const
{
    return mClassManagerLists.Find(objectClass->GetNameHash());
}

// The nearest managed level wins, whatever the order of mManagers. Say M0 manages CoreObject, M1
// manages B, and D derives from B, which derives from CoreObject. Resolving D finds nothing at
// level D and M1 at level B, so D is bound to M1. Afterwards the lists are D {M1}, B {M1} and
// CoreObject {M0, M1}, and a search for CoreObject objects also visits M1.
ObjectManager* ObjectDatabase::ResolveClassManager(ClassDescriptor* objectClass)
{
    objectClass->EnsureRegistered();
    ObjectManager* manager = nullptr;
    for (const ClassDescriptor* level = objectClass; level != nullptr && manager == nullptr; level = level->GetParent())
    {
        for (ObjectManager* candidate : mManagers)
        {
            if (candidate->GetManagedClass()->GetNameHash() == level->GetNameHash())
            {
                manager = candidate;
                break;
            }
        }
    }
    if (manager == nullptr)
    {
        return nullptr;
    }

    // A class keeps the manager it was bound to first.
    uint32_t hash = objectClass->GetNameHash();
    mClassManagers.Insert(hash, manager);
    Array<ObjectManager*> single;
    single.Add(manager);
    mClassManagerLists.Insert(hash, single);
    MessageOrderTable::GetInstance().AddClass(objectClass);

    // The ancestors' lists name every manager that holds objects of their derived classes.
    for (ClassDescriptor* ancestor = objectClass->GetParent();
         ancestor != nullptr && ancestor->IsKindOf(&CoreObject::StaticClassDescriptor);
         ancestor = ancestor->GetParent())
    {
        // An ancestor is bound before its list is extended, so its own manager comes first there.
        // FindOrInsert below still provides a list when no manager serves the ancestor itself.
        if (!HasClassManager(ancestor))
        {
            ResolveClassManager(ancestor);
        }
        Array<ObjectManager*>* list = mClassManagerLists.FindOrInsert(ancestor->GetNameHash(), Array<ObjectManager*>());
        // A manager in an ancestor's list has already been passed on to the lists above it, so the
        // walk can stop here. This also keeps a manager from being listed twice.
        if (list->Contains(manager))
        {
            break;
        }
        list->Add(manager);
    }

    // The change count moves only for a class new to the table, and another database may have
    // listed this one already. Stepping the stamp away from the count makes this database rebuild
    // its plans in either case.
    --mDispatchStamp;
    // Read back from the map, because a class bound earlier keeps its manager even when the search
    // above found a different one.
    return *mClassManagers.Find(hash);
}

// Objects.

bool ObjectDatabase::IsPendingRemoval(const CoreObject* object) const
{
    for (const PendingObject& removal : mPendingRemovals)
    {
        if (removal.mObject == object)
        {
            return true;
        }
    }
    return false;
}

int ObjectDatabase::FindPendingAddition(const CoreObject* object) const
{
    for (int i = 0; i < mPendingAdditions.GetCount(); ++i)
    {
        if (mPendingAdditions[i].mObject == object)
        {
            return i;
        }
    }
    return -1;
}

// An object whose class has no manager is ignored, and its hook is not called. In a batch the
// entry stores the manager found now and holds a reference, so the object lives until EndBatch
// even if the caller lets go of it.
void ObjectDatabase::AddObject(CoreObject* object)
{
    ObjectManager* manager = GetClassManager(object->GetClassDescriptor());
    if (manager == nullptr)
    {
        return;
    }
    if (mBatchDepth > 0)
    {
        mPendingAdditions.Add(PendingObject{manager, Counted<CoreObject>(object)});
    }
    else
    {
        manager->AddObject(object);
    }
    // The hook runs at once, also in a batch, when the object may so far be no more than a pending
    // entry.
    object->OnAddedToDatabase(this);
}

void ObjectDatabase::AddObjects(const Array<CoreObject*>& objects)
{
    for (CoreObject* object : objects)
    {
        AddObject(object);
    }
}

// The hook runs first, before the pending lists or the manager are touched. An object that is
// still a pending addition is then simply taken off that list: adding X and removing X within one
// batch leaves no entry, and EndBatch has nothing to do for X.
void ObjectDatabase::RemoveObject(CoreObject* object)
{
    if (object == nullptr || mClearing)
    {
        return;
    }
    object->OnRemovedFromDatabase(this);
    int pending = FindPendingAddition(object);
    if (pending >= 0)
    {
        // The pending entry's reference goes with it.
        mPendingAdditions.RemoveAt(pending);
        return;
    }
    ObjectManager* manager = GetClassManager(object->GetClassDescriptor());
    if (manager == nullptr)
    {
        return;
    }
    if (mBatchDepth > 0)
    {
        // One removal entry per object is enough, so a repeated request adds none. The entry's
        // reference keeps the object alive until the manager is told.
        for (const PendingObject& removal : mPendingRemovals)
        {
            if (removal.mManager == manager && removal.mObject == object)
            {
                return;
            }
        }
        mPendingRemovals.Add(PendingObject{manager, Counted<CoreObject>(object)});
    }
    else
    {
        manager->RemoveObject(object);
    }
}

void ObjectDatabase::RemoveObjects(const Array<CoreObject*>& objects)
{
    for (CoreObject* object : objects)
    {
        RemoveObject(object);
    }
}

// Answers as if the open batch were already applied: a pending removal counts as gone although the
// manager still holds the object, and a pending addition counts as present. Managers themselves
// are never reported as contents.
bool ObjectDatabase::Contains(CoreObject* object)
{
    ObjectManager::StaticClassDescriptor.EnsureRegistered();
    const ClassDescriptor* objectClass = object->GetClassDescriptor();
    if (objectClass->IsKindOf(&ObjectManager::StaticClassDescriptor))
    {
        return false;
    }
    if (IsPendingRemoval(object))
    {
        return false;
    }
    // Only a bound class can have objects in a manager; asking does not bind it.
    ObjectManager* const* manager = mClassManagers.Find(objectClass->GetNameHash());
    if (manager != nullptr && (*manager)->ContainsObject(object))
    {
        return true;
    }
    return FindPendingAddition(object) >= 0;
}

void ObjectDatabase::RemoveAllObjects()
{
    // The batch makes additions from hooks wait, so the loops below do not chase objects that
    // hooks keep adding; they arrive with EndBatch. The clearing flag makes RemoveObject calls
    // from hooks do nothing, as the loop itself removes the objects.
    BeginBatch();
    mClearing = true;
    // The count is read on each pass, so a manager that a hook adds at the end is visited too.
    for (int i = 0; i < mManagers.GetCount(); ++i)
    {
        ObjectManager* manager = mManagers[i];
        while (true)
        {
            // A fresh iterator for each object, since the hook and the removal both may change the
            // buckets an older one points into. The removal goes straight to the manager and does
            // not wait for the batch.
            ObjectManagerIterator it = manager->Begin(nullptr);
            if (!it.IsValid())
            {
                break;
            }
            CoreObject* object = it.GetObject();
            object->OnRemovedFromDatabase(this);
            if (!manager->RemoveObject(object))
            {
                // A manager that keeps an object it lists would be asked for ever.
                break;
            }
        }
    }
    mClearing = false;
    EndBatch();
}

void ObjectDatabase::BeginBatch()
{
    ++mBatchDepth;
}

// Batches nest, and only the outermost end applies the changes: from depth 2 the first call
// returns false at depth 1, the second reaches 0, applies them and returns true. Without an open
// batch the depth stays at 0 and the call still returns true. Additions are applied before
// removals, whatever the order in which they were requested.
bool ObjectDatabase::EndBatch()
{
    if (mBatchDepth > 0)
    {
        --mBatchDepth;
    }
    if (mBatchDepth > 0)
    {
        return false;
    }
    // Taken out first: the managers' listeners may change the database again.
    Array<PendingObject> additions(std::move(mPendingAdditions));
    Array<PendingObject> removals(std::move(mPendingRemovals));
    for (const PendingObject& addition : additions)
    {
        // The depth is already 0 here, so changes that listeners make go directly to the managers
        // and not into the lists being walked.
        addition.mManager->AddObject(addition.mObject.Get());
    }
    for (const PendingObject& removal : removals)
    {
        removal.mManager->RemoveObject(removal.mObject.Get());
    }
    // The additions' references go first, then the removals'.
    additions.Clear(false);
    return true;
}

// Finding.

CoreObject* ObjectDatabase::FindFirstObjectOfClass(ClassDescriptor* objectClass)
{
    // Objects in managers come before pending additions. An object that waits for its removal can
    // still be found here, unlike in LookupIdEntry.
    bool hasDerived = HasDerivedClasses(objectClass);
    if (const Array<ObjectManager*>* managers = GetManagerList(objectClass))
    {
        for (ObjectManager* manager : *managers)
        {
            for (const ObjectManagerBucket& bucket : manager->GetBuckets())
            {
                if (!bucket.mObjects.IsEmpty() && BucketMatches(bucket, objectClass, hasDerived))
                {
                    return bucket.mObjects[0];
                }
            }
        }
    }
    for (const PendingObject& addition : mPendingAdditions)
    {
        if (ClassMatches(addition.mObject->GetClassDescriptor(), objectClass, hasDerived))
        {
            return addition.mObject.Get();
        }
    }
    return nullptr;
}

// Looks for the exact class only, in the one manager the class is bound to, and binds nothing.
// Objects waiting for removal are passed over, so a replacement added in the same batch is found
// in place of the old object.
CoreObject* ObjectDatabase::LookupIdEntry(const ClassDescriptor* objectClass) const
{
    if (objectClass == nullptr)
    {
        return nullptr;
    }
    uint32_t hash = objectClass->GetNameHash();
    if (ObjectManager* const* manager = mClassManagers.Find(hash))
    {
        if (const ObjectManagerBucket* bucket = (*manager)->FindClassBucket(objectClass))
        {
            for (CoreObject* object : bucket->mObjects)
            {
                if (!IsPendingRemoval(object))
                {
                    return object;
                }
            }
        }
    }
    for (const PendingObject& addition : mPendingAdditions)
    {
        if (addition.mObject->GetClassDescriptor()->GetNameHash() == hash)
        {
            return addition.mObject.Get();
        }
    }
    return nullptr;
}

CoreObject* ObjectDatabase::FindObject(ClassDescriptor* objectClass, const String& name, const String& file,
                                       bool exactName)
{
    // The hashes are cached in the texts, for every comparison to come.
    name.GetHash();
    file.GetHash();
    bool hasDerived = HasDerivedClasses(objectClass);
    if (const Array<ObjectManager*>* managers = GetManagerList(objectClass))
    {
        // The managers' objects are tried before the pending additions, so when two objects share
        // a name the one already filed is returned.
        for (ObjectManager* manager : *managers)
        {
            for (const ObjectManagerBucket& bucket : manager->GetBuckets())
            {
                if (!BucketMatches(bucket, objectClass, hasDerived))
                {
                    continue;
                }
                for (CoreObject* object : bucket.mObjects)
                {
                    if (NameMatches(object, name, file, exactName))
                    {
                        return object;
                    }
                }
            }
        }
    }
    for (const PendingObject& addition : mPendingAdditions)
    {
        if (ClassMatches(addition.mObject->GetClassDescriptor(), objectClass, hasDerived) &&
            NameMatches(addition.mObject.Get(), name, file, exactName))
        {
            return addition.mObject.Get();
        }
    }
    return nullptr;
}

void ObjectDatabase::FindObjects(ClassDescriptor* objectClass, const String& name, const String& file,
                                 Array<CoreObject*>& out, bool exactName)
{
    // The results replace what the array held. Matches come manager by manager and bucket by
    // bucket, with pending additions last.
    out.Clear(true);
    name.GetHash();
    file.GetHash();
    bool hasDerived = HasDerivedClasses(objectClass);
    if (const Array<ObjectManager*>* managers = GetManagerList(objectClass))
    {
        for (ObjectManager* manager : *managers)
        {
            for (const ObjectManagerBucket& bucket : manager->GetBuckets())
            {
                if (!BucketMatches(bucket, objectClass, hasDerived))
                {
                    continue;
                }
                for (CoreObject* object : bucket.mObjects)
                {
                    if (NameMatches(object, name, file, exactName))
                    {
                        out.Add(object);
                    }
                }
            }
        }
    }
    for (const PendingObject& addition : mPendingAdditions)
    {
        if (ClassMatches(addition.mObject->GetClassDescriptor(), objectClass, hasDerived) &&
            NameMatches(addition.mObject.Get(), name, file, exactName))
        {
            out.Add(addition.mObject.Get());
        }
    }
}

void ObjectDatabase::FindAllObjectsOfClass(ClassDescriptor* objectClass, Array<CoreObject*>& out)
{
    out.Clear(true);
    bool hasDerived = HasDerivedClasses(objectClass);
    if (const Array<ObjectManager*>* managers = GetManagerList(objectClass))
    {
        for (ObjectManager* manager : *managers)
        {
            for (const ObjectManagerBucket& bucket : manager->GetBuckets())
            {
                if (BucketMatches(bucket, objectClass, hasDerived))
                {
                    // The class test was made for the bucket as a whole, so its objects are taken
                    // over without testing each one.
                    out.Append(bucket.mObjects);
                }
            }
        }
    }
    for (const PendingObject& addition : mPendingAdditions)
    {
        if (ClassMatches(addition.mObject->GetClassDescriptor(), objectClass, hasDerived))
        {
            out.Add(addition.mObject.Get());
        }
    }
}

CoreObject* ObjectDatabase::FindOrLoadObject(ClassDescriptor* objectClass, const String& name, const String& file,
                                             bool sendInit, bool exactName)
{
    CoreObject* object = FindObject(objectClass, name, file, exactName);
    if (object != nullptr)
    {
        return object;
    }
    // Loading is left to the manager responsible for the class, which is bound now if it was not
    // before. sendInit matters only on this path; an object that was found is returned as it is.
    ObjectManager* manager = GetClassManager(objectClass);
    return manager != nullptr ? manager->LoadObject(this, objectClass, name, file, sendInit) : nullptr;
}

// Messages.

bool ObjectDatabase::BroadcastMessage(MsgBase& message)
{
    // CoreObject as the target lets through each bound class that derives from it, so a broadcast
    // is a class message with the widest filter.
    return SendMessageToClass(message, &CoreObject::StaticClassDescriptor);
}

bool ObjectDatabase::SendMessageToClass(MsgBase& message, ClassDescriptor* targetClass)
{
    // The plan must be fetched before the batch opens, because GetDispatchList discards stale
    // plans only at depth 0. The lists are separate heap objects, so a message sent from a handler
    // may add cache entries without moving the records walked here.
    DispatchList* list = GetDispatchList(message.GetClassDescriptor(), targetClass);
    BeginBatch();
    // The list stays as it is while the batch is open: a stale plan is still used, and none is discarded.
    for (const DispatchRecord& record : list->mRecords)
    {
        // A manager hears the message once, at its first record and ahead of the objects of that
        // record's class; its later records only serve their classes.
        if (record.mFirstOfManager && record.mManagerHandler != nullptr)
        {
            record.mManagerHandler(record.mManager, message);
        }
        if (record.mClassHandler != nullptr)
        {
            record.mManager->SendMessageToClass(message, record.mClass, record.mClassHandler);
        }
    }
    // Objects that handlers added or removed take effect here, unless an outer batch is still
    // open.
    return EndBatch();
}

// The cache entries own their lists through plain pointers, so the lists must be deleted before
// the entries go.
void ObjectDatabase::ClearDispatchCache()
{
    for (const DispatchCacheEntry& entry : mDispatchCache)
    {
        delete entry.mList;
    }
    mDispatchCache.Clear(false);
}

DispatchList* ObjectDatabase::GetDispatchList(ClassDescriptor* messageClass, ClassDescriptor* targetClass)
{
    // Classes declare orders while they register, which moves the change count. Registering both
    // before the count is read keeps a new plan from being stale from the start.
    messageClass->EnsureRegistered();
    targetClass->EnsureRegistered();
    uint32_t changeCount = MessageOrderTable::GetInstance().GetChangeCount();
    if (mBatchDepth == 0 && mDispatchStamp != changeCount)
    {
        ClearDispatchCache();
        mDispatchStamp = changeCount;
    }
    uint32_t targetHash = targetClass->GetNameHash();
    for (const DispatchCacheEntry& entry : mDispatchCache)
    {
        if (entry.mMessageClass == messageClass && entry.mTargetHash == targetHash)
        {
            return entry.mList;
        }
    }
    DispatchList* list = new DispatchList();
    mDispatchCache.Add(DispatchCacheEntry{messageClass, targetHash, list});
    BuildDispatchList(*list, messageClass, targetClass);
    return list;
}

// Works in three passes: the declared classes become records in their declared order, the
// remaining handled classes are inserted between them, and the first record of each manager is
// marked.
void ObjectDatabase::BuildDispatchList(DispatchList& list, ClassDescriptor* messageClass, ClassDescriptor* targetClass)
{
    MessageOrderTable& table = MessageOrderTable::GetInstance();
    uint32_t messageHash = messageClass->GetNameHash();
    Array<DispatchRecord>& records = list.mRecords;

    // The declared order first, as it stands.
    Array<ClassDescriptor*> order;
    table.GetOrder(messageClass, order);
    for (ClassDescriptor* objectClass : order)
    {
        if (!HasClassManager(objectClass) || !objectClass->IsKindOf(targetClass))
        {
            continue;
        }
        ObjectManager* manager = *mClassManagers.Find(objectClass->GetNameHash());
        // A declared class is recorded even when neither it nor its manager has a handler. It then
        // serves as an anchor for its derived classes below, and the sending loop skips its null
        // handlers.
        records.Add(DispatchRecord{objectClass, FindClassHandler(objectClass, messageHash), manager,
                                   manager->GetClassDescriptor()->FindMessageHandler(messageHash), false});
    }
    // Whether each record is one of the declared order's.
    Array<bool> ordered(records.GetCount(), true);

    // Every other bound class that someone handles goes after its nearest ordered ancestor, next to records of its
    // own manager where it can.
    Array<ClassDescriptor*> classes(table.GetClasses());
    for (ClassDescriptor* objectClass : classes)
    {
        if (!HasClassManager(objectClass) || !objectClass->IsKindOf(targetClass) || order.Contains(objectClass))
        {
            continue;
        }
        ObjectManager* manager = *mClassManagers.Find(objectClass->GetNameHash());
        MessageHandler classHandler = FindClassHandler(objectClass, messageHash);
        MessageHandler managerHandler = manager->GetClassDescriptor()->FindMessageHandler(messageHash);
        if (classHandler == nullptr && managerHandler == nullptr)
        {
            continue;
        }

        // Finds the nearest ancestor among the declared records. Inserted records are skipped, so
        // a class is never placed relative to one that has no declared position. At equal depth a
        // record of the same manager is preferred.
        int best = -1;
        int32_t bestDepth = kNotAncestor;
        int lastOrdered = -1;
        for (int r = 0; r < records.GetCount(); ++r)
        {
            if (!ordered[r])
            {
                continue;
            }
            lastOrdered = r;
            int32_t depth = objectClass->GetInheritanceDepth(records[r].mClass, 0);
            if (depth == kNotAncestor)
            {
                continue;
            }
            if (depth < bestDepth || (depth == bestDepth && records[r].mManager == manager))
            {
                best = r;
                bestDepth = depth;
            }
        }
        if (best < 0)
        {
            // Without a declared ancestor the class goes after the last declared record. With no
            // declared records at all, best stays -1 and the scan below starts at position 0.
            best = lastOrdered;
        }
        // Moves past inserted records until the one before belongs to the same manager, but never
        // past the next declared record. Take declared A (manager M1) and B (M2), and let C (M2),
        // D (M1) and E (M2) derive from A. C goes to position 1, giving A C B. D stops at 1
        // because A is M1's: A D C B. E passes D and C and stops at 3 before B: A D C E B.
        int position = best + 1;
        while (position < records.GetCount() && !ordered[position] &&
               !(position > 0 && records[position - 1].mManager == manager))
        {
            ++position;
        }
        records.Insert(position, DispatchRecord{objectClass, classHandler, manager, managerHandler, false});
        // The flags run parallel to the records, so both arrays must receive the insertion at the
        // same position.
        ordered.Insert(position, false);
    }

    // Marked last, because the insertions above can put a new record ahead of what was a manager's
    // first one.
    Array<ObjectManager*> seen;
    for (DispatchRecord& record : records)
    {
        if (!seen.Contains(record.mManager))
        {
            seen.Add(record.mManager);
            record.mFirstOfManager = true;
        }
    }
}

// Hands back the previous setting, so a caller can restore it after a temporary change.
bool ObjectDatabase::SetEqualOrderShortcut(bool on)
{
    bool previous = sEqualOrderShortcut;
    sEqualOrderShortcut = on;
    return previous;
}

void ObjectDatabase::OrderByHandlingClass(Array<CoreObject*>& objects, MsgBase& message)
{
    // With fewer than two objects there is nothing to order, and no plan is fetched or built.
    if (objects.GetCount() < 2)
    {
        return;
    }
    DispatchList* list = GetDispatchList(message.GetClassDescriptor(), &CoreObject::StaticClassDescriptor);
    // The first record that names a class; each class is named by one record at most.
    HashMap<uint32_t, int, HashKeyFunction<&ObjectDatabase::KeyHash>> positions(16, 80);
    for (int r = 0; r < list->mRecords.GetCount(); ++r)
    {
        positions.Insert(list->mRecords[r].mClass->GetNameHash(), r);
    }
    // An object goes before another when its class is named by an earlier record, or named while the other's is not;
    // objects of one class, and of two classes that no record names, compare equal. That is the order of the records'
    // positions when an unnamed class takes a position past all of them, so each object's position is looked up once
    // and the sort compares numbers: the comparisons, and so the quicksort's steps and its result, stay the same.
    struct Placed
    {
        int mPosition;
        CoreObject* mObject;
    };
    // For example, with records A at 0 and B at 1, the objects b, x, a, where x's class is
    // unnamed, get the positions 1, INT32_MAX and 0, and come out as a, b, x.
    constexpr int kUnnamed = INT32_MAX;
    Array<Placed> placed;
    placed.SetCount(objects.GetCount());
    uint32_t lastClass = 0;
    int lastPosition = kUnnamed;
    bool onePosition = true;
    for (int i = 0; i < objects.GetCount(); ++i)
    {
        // Objects of one class usually come together: their class is looked up once.
        uint32_t objectClass = objects[i]->GetClassDescriptor()->GetNameHash();
        if (i == 0 || objectClass != lastClass)
        {
            const int* position = positions.Find(objectClass);
            lastClass = objectClass;
            lastPosition = position != nullptr ? *position : kUnnamed;
        }
        // Comparing each position with its neighbour's is enough: if no neighbours differ, all
        // positions are equal.
        onePosition = onePosition && (i == 0 || lastPosition == placed[i - 1].mPosition);
        placed[i] = Placed{lastPosition, objects[i]};
    }
    if (onePosition && sEqualOrderShortcut)
    {
        // A quicksort does not promise to leave equal elements where they are, so this case still
        // makes a sorting call and does not simply return.
        QuickSortEqual(objects.GetData(), 0, objects.GetCount() - 1);
        return;
    }
    QuickSort(placed.GetData(), 0, placed.GetCount() - 1,
              [](const Placed& a, const Placed& b) { return a.mPosition < b.mPosition; });
    for (int i = 0; i < placed.GetCount(); ++i)
    {
        objects[i] = placed[i].mObject;
    }
}

// Iteration.

void ObjectDatabaseIterator::Begin(ObjectDatabase& database, const ClassDescriptor* filterClass)
{
    // Without a filter the walk covers all CoreObject classes. The manager list is copied, so
    // classes bound during the walk do not alter it. Objects that are still pending additions are
    // not visited.
    mFilterClass = filterClass != nullptr ? filterClass : &CoreObject::StaticClassDescriptor;
    const Array<ObjectManager*>* managers = database.GetManagerList(mFilterClass);
    if (managers != nullptr)
    {
        mManagers = *managers;
    }
    else
    {
        mManagers.Clear(true);
    }
    mManager = 0;
    Settle();
}

// Afterwards either the inner iterator stands on an object of the manager at mManager, or mManager
// equals the count and the inner iterator is a default one. With managers holding 0, 2 and 0
// matching objects, Begin settles on index 1, and the second Next moves through 2 to 3, the end.
void ObjectDatabaseIterator::Settle()
{
    while (mManager < mManagers.GetCount())
    {
        mIterator = mManagers[mManager]->Begin(mFilterClass);
        if (mIterator.IsValid())
        {
            return;
        }
        ++mManager;
    }
    mIterator = ObjectManagerIterator();
}

void ObjectDatabaseIterator::Next()
{
    if (mIterator.IsValid())
    {
        mIterator.Next();
        if (mIterator.IsValid())
        {
            return;
        }
    }
    // The check keeps mManager from running past the count, so calling Next at the end changes
    // nothing.
    if (mManager < mManagers.GetCount())
    {
        ++mManager;
    }
    Settle();
}
