/*
 * Holds references to objects in one bucket per exact class, with the buckets sorted by class name
 * hash, so that finding a class is a binary search. Adding, removing, messaging and membership
 * tests go through that search, while name searches walk the buckets with the iterator. Empty
 * buckets can exist after RemoveAllObjects, so code that reads a bucket's first object must check
 * for one. Adding the first object of a class or removing its last inserts or erases a bucket,
 * which makes iterators and bucket pointers stale. Listeners run inside additions and removals and
 * may change the buckets themselves.
 */
#include "core/object/ObjectManager.h"

#include "base/containers/Counted.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectReferenceTracker.h"

#include <utility>

DROVMARK_DEFINE_CLASS(ObjectManager, CoreObject) {}

// Iterator.

ObjectManagerIterator::ObjectManagerIterator(const ClassDescriptor* filterClass,
                                             const Array<ObjectManagerBucket>* buckets)
    : mFilterClass(filterClass), mBuckets(buckets), mBucket(0), mSlot(0)
{
    // The first bucket may be empty or fail the filter, so the start position has to be searched
    // for as well.
    Settle();
}

bool ObjectManagerIterator::IsValid() const
{
    return mBuckets != nullptr && mBucket < mBuckets->GetCount() && mSlot < (*mBuckets)[mBucket].mObjects.GetCount();
}

CoreObject* ObjectManagerIterator::GetObject() const
{
    return (*mBuckets)[mBucket].mObjects[mSlot];
}

void ObjectManagerIterator::Next()
{
    if (!IsValid())
    {
        return;
    }
    ++mSlot;
    if (mSlot < (*mBuckets)[mBucket].mObjects.GetCount())
    {
        return;
    }
    ++mBucket;
    mSlot = 0;
    // Settle moves only the bucket index, so the slot must already be back at 0 here.
    Settle();
}

bool ObjectManagerIterator::Passes(const ObjectManagerBucket& bucket) const
{
    if (mFilterClass == nullptr)
    {
        return true;
    }
    // A bucket holds one exact class, so its first object answers for all of them. The bucket must
    // not be empty; Settle tests that before calling.
    const ClassDescriptor* objectClass = bucket.mObjects[0]->GetClassDescriptor();
    if (mFilterClass->GetRttiNode() != nullptr && mFilterClass->GetRttiNode()->HasDerived())
    {
        return objectClass->IsKindOf(mFilterClass);
    }
    // Without derived classes only the class itself can match, and comparing hashes is enough.
    return objectClass->GetNameHash() == mFilterClass->GetNameHash();
}

void ObjectManagerIterator::Settle()
{
    if (mBuckets == nullptr)
    {
        return;
    }
    while (mBucket < mBuckets->GetCount())
    {
        const ObjectManagerBucket& bucket = (*mBuckets)[mBucket];
        if (!bucket.mObjects.IsEmpty() && Passes(bucket))
        {
            return;
        }
        ++mBucket;
    }
}

// Manager.

ObjectManager::ObjectManager() : mManagedClass(&CoreObject::StaticClassDescriptor) {}

ObjectManager::ObjectManager(ClassDescriptor* managedClass) : mManagedClass(managedClass) {}

ObjectManager::~ObjectManager()
{
    // Taken out first: an object destroyed by its release must not find itself still listed.
    Array<ObjectManagerBucket> buckets(std::move(mBuckets));
    for (ObjectManagerBucket& bucket : buckets)
    {
        ReleaseCounted(bucket.mObjects);
    }
    mListeners.Clear(false);
}

// Returns the first position whose hash is not below the one sought, which is also where a new
// bucket belongs. With hashes 10, 20, 30 and 25 sought, the range goes from [0,3) to [2,3) to
// [2,2), giving 2; for 40 the result is 3, the bucket count. Callers must therefore check both the
// range and the hash at the returned position.
int ObjectManager::FindBucketPosition(uint32_t classHash) const
{
    int low = 0;
    int high = mBuckets.GetCount();
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        if (mBuckets[middle].mClassHash < classHash)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    return low;
}

// The result points into the bucket array, so it holds only until a bucket is inserted or erased.
// It may point to an empty bucket after RemoveAllObjects.
ObjectManagerBucket* ObjectManager::FindClassBucket(const ClassDescriptor* objectClass)
{
    uint32_t hash = objectClass->GetNameHash();
    int position = FindBucketPosition(hash);
    if (position < mBuckets.GetCount() && mBuckets[position].mClassHash == hash)
    {
        return &mBuckets[position];
    }
    return nullptr;
}

void ObjectManager::TellListeners(CoreObject* object, int event)
{
    // A listener may add another one; the ones present when the change happened are told.
    int count = mListeners.GetCount();
    for (int i = 0; i < count && i < mListeners.GetCount(); ++i)
    {
        // Copied because the called function may add a listener, which can move the array while
        // this entry is still in use.
        ObjectManagerListener listener = mListeners[i];
        listener.mFunction(object, event, listener.mUserData);
    }
}

void ObjectManager::AddObject(CoreObject* object)
{
    uint32_t hash = object->GetClassDescriptor()->GetNameHash();
    int position = FindBucketPosition(hash);
    if (position == mBuckets.GetCount() || mBuckets[position].mClassHash != hash)
    {
        ObjectManagerBucket bucket;
        bucket.mClassHash = hash;
        // Inserting at the lower bound keeps the buckets sorted, which every later search relies
        // on.
        mBuckets.Insert(position, bucket);
    }
    AddCounted(mBuckets[position].mObjects, object);
    ++mChangeCount;
    // Listeners are told last, when the object is already listed and counted, so a listener that
    // asks the manager finds it.
    TellListeners(object, 0);
}

bool ObjectManager::RemoveObject(CoreObject* object)
{
    ObjectManagerBucket* bucket = FindClassBucket(object->GetClassDescriptor());
    if (bucket == nullptr)
    {
        return false;
    }
    // An object that was added twice loses one entry and one reference per call.
    int slot = bucket->mObjects.Find(object);
    if (slot < 0)
    {
        return false;
    }
    // The object is still listed and referenced during this call, so listeners can use it.
    TellListeners(object, 1);

    // Listeners may have changed the buckets: look again.
    bucket = FindClassBucket(object->GetClassDescriptor());
    slot = bucket != nullptr ? bucket->mObjects.Find(object) : -1;
    if (slot < 0)
    {
        return false;
    }
    // Held here until the manager is done with its buckets: the release may destroy the object.
    Counted<CoreObject> removed = AdoptCounted(object);
    Array<CoreObject*>& objects = bucket->mObjects;
    // The last entry fills the gap, which avoids shifting but does not keep the order: removing B
    // from A, B, C, D leaves A, D, C.
    objects[slot] = objects.GetLast();
    objects.SetCount(objects.GetCount() - 1);
    if (objects.IsEmpty())
    {
        // The pointer's distance from the start of the array is the bucket's index. Neither the
        // bucket pointer nor the list reference may be used after this.
        mBuckets.RemoveAt(static_cast<int>(bucket - mBuckets.GetData()));
        if (mBuckets.IsEmpty())
        {
            mBuckets.Clear(false);
        }
    }
    ++mChangeCount;
    return true;
}

void ObjectManager::RemoveAllObjects()
{
    // The count is read anew on each pass, as a release can run code that changes the buckets.
    for (int i = 0; i < mBuckets.GetCount(); ++i)
    {
        // Emptied before the releases: an object destroyed by its release must not find itself still listed.
        Array<CoreObject*> objects(std::move(mBuckets[i].mObjects));
        ReleaseCounted(objects);
    }
}

void ObjectManager::GetUnflaggedObjectsByClass(Array<Array<CoreObject*>>& lists)
{
    lists.Clear(true);
    for (const ObjectManagerBucket& bucket : mBuckets)
    {
        // The lists are copies of bare pointers: they take no references, but they stay intact
        // when the buckets change.
        Array<CoreObject*> unflagged;
        for (CoreObject* object : bucket.mObjects)
        {
            if (!object->IsFlagged())
            {
                unflagged.Add(object);
            }
        }
        if (!unflagged.IsEmpty())
        {
            lists.Add(unflagged);
        }
    }
}

CoreObject* ObjectManager::LoadObject(ObjectDatabase*, ClassDescriptor*, const String&, const String&, bool)
{
    return nullptr;
}

// The handler is called unchecked and must not be null. Objects added to the class's bucket during
// the walk are reached too, since the count is read on every step.
void ObjectManager::SendMessageToClass(MsgBase& message, const ClassDescriptor* objectClass, MessageHandler handler)
{
    // Object databases hold additions and removals back while they deliver. A direct caller whose handler changes
    // the buckets moves them: the bucket is looked up again for every object, and the walk ends where it ends.
    for (int i = 0;; ++i)
    {
        ObjectManagerBucket* bucket = FindClassBucket(objectClass);
        if (bucket == nullptr || i >= bucket->mObjects.GetCount())
        {
            return;
        }
        handler(bucket->mObjects[i], message);
    }
}

// Only the references held by the objects themselves are offered for replacement. The buckets keep
// their entries, so an old object held here stays listed.
void ObjectManager::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    for (ObjectManagerBucket& bucket : mBuckets)
    {
        for (CoreObject* object : bucket.mObjects)
        {
            object->ReplaceReferences(oldObject, newObject);
        }
    }
}

// The output is not cleared, because a graph walk gathers the references of many objects in one
// list.
void ObjectManager::CollectReferences(Array<CoreObject*>& objects)
{
    for (const ObjectManagerBucket& bucket : mBuckets)
    {
        objects.Append(bucket.mObjects);
    }
}

// Buckets are walked in hash order, so when objects of different classes share a name, the class
// with the lower hash wins. The file is looked up only for objects whose name matches.
CoreObject* ObjectManager::FindObject(const String& name, const String& file)
{
    for (ObjectManagerIterator it = Begin(nullptr); it.IsValid(); it.Next())
    {
        CoreObject* object = it.GetObject();
        if (object->GetName() == name &&
            (file.GetLength() == 0 || ObjectReferenceTracker::Lookup(object).EqualsNoCase(file)))
        {
            return object;
        }
    }
    return nullptr;
}

bool ObjectManager::ContainsObject(const CoreObject* object) const
{
    uint32_t hash = object->GetClassDescriptor()->GetNameHash();
    int position = FindBucketPosition(hash);
    return position < mBuckets.GetCount() && mBuckets[position].mClassHash == hash &&
           mBuckets[position].mObjects.Find(const_cast<CoreObject*>(object)) >= 0;
}

// The pointers lead into the buckets themselves and become stale once a bucket is inserted or
// erased.
void ObjectManager::GetObjectLists(Array<Array<CoreObject*>*>& lists)
{
    lists.Clear(true);
    for (ObjectManagerBucket& bucket : mBuckets)
    {
        lists.Add(&bucket.mObjects);
    }
}

// A refused registration leaves the first one in place with its original user data.
bool ObjectManager::AddListener(ObjectManagerListenerFunction function, void* userData)
{
    for (const ObjectManagerListener& listener : mListeners)
    {
        if (listener.mFunction == function)
        {
            return false;
        }
    }
    mListeners.Add(ObjectManagerListener{function, userData});
    return true;
}
