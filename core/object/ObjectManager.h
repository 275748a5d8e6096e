#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class ObjectDatabase;

// The objects of one exact class that a manager holds.
struct ObjectManagerBucket
{
    uint32_t mClassHash = 0; // the class descriptor's name hash
    // Each entry holds a reference, taken by AddObject and given back by RemoveObject: bare pointers counted through
    // CountedLists.h, as the lists go out as plain lists to the walkers and the database's merge.
    Array<CoreObject*> mObjects;
};

// Told of every object a manager takes (event 0) and gives up (event 1), with the data it was registered with: a
// pointer, since what listens is usually an object.
using ObjectManagerListenerFunction = void (*)(CoreObject* object, int event, void* userData);

struct ObjectManagerListener
{
    ObjectManagerListenerFunction mFunction;
    void* mUserData;
};

// Walks the objects of a manager's buckets that pass a class filter: with no filter every bucket, with a class that
// has derived classes the buckets of that class and of its derived classes, otherwise the bucket of exactly that
// class. Valid only while the buckets do not change.
class ObjectManagerIterator
{
public:
    // Starts nowhere: an object database starts its embedded iterator later.
    ObjectManagerIterator() = default;
    // Positioned on the first object that passes the filter.
    ObjectManagerIterator(const ClassDescriptor* filterClass, const Array<ObjectManagerBucket>* buckets);
    ObjectManagerIterator(const ObjectManagerIterator&) = default;
    ObjectManagerIterator& operator=(const ObjectManagerIterator&) = default;

    bool IsValid() const;
    CoreObject* GetObject() const;
    void Next();

private:
    bool Passes(const ObjectManagerBucket& bucket) const;
    // From the current bucket on, the first non-empty bucket that passes, at its first object.
    void Settle();

    const ClassDescriptor* mFilterClass = nullptr;
    const Array<ObjectManagerBucket>* mBuckets = nullptr;
    int mBucket = 0;
    int mSlot = 0;
};

// The container of an object database's objects of the classes it manages: it holds one reference on each object,
// groups them by exact class in buckets sorted by the classes' name hashes, finds them by name, walks them with a
// class filter, delivers a message to every object of one class and tells listeners of additions and removals. The
// resource, entity and AI managers derive from it; every class derived from it is a manager class, of which every
// object database has one manager.
class ObjectManager : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ObjectManager)

public:
    // The plain manager takes every CoreObject class; derived managers name the class they take.
    ObjectManager();
    explicit ObjectManager(ClassDescriptor* managedClass);
    // Releases every object still held.
    ~ObjectManager() override;

    // Releases every object; the buckets stay, empty. No listener is told and the change count stays.
    virtual void RemoveAllObjects();
    // Appends the object to its class's bucket and takes a reference. An object added twice is listed twice.
    virtual void AddObject(CoreObject* object);
    // False when the object is not held. Listeners are told before the object leaves; the manager's reference is
    // released last, which may destroy the object.
    virtual bool RemoveObject(CoreObject* object);
    // The output holds one list per bucket, of the bucket's objects that are not flagged; empty lists are left out.
    virtual void GetUnflaggedObjectsByClass(Array<Array<CoreObject*>>& lists);
    // Called by the object database when a search by class, name and file found nothing; the plain manager loads
    // nothing.
    virtual CoreObject* LoadObject(ObjectDatabase* database, ClassDescriptor* objectClass, const String& name,
                                   const String& file, bool sendInit);
    // Calls the handler with the message on every object of exactly that class, in bucket order.
    virtual void SendMessageToClass(MsgBase& message, const ClassDescriptor* objectClass, MessageHandler handler);

    // On every object held.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // Appends every object held, bucket by bucket.
    void CollectReferences(Array<CoreObject*>& objects) override;

    // The first object, over all classes, with that name (case matters) and, unless the file is empty, from that
    // file (case ignored).
    CoreObject* FindObject(const String& name, const String& file);
    bool ContainsObject(const CoreObject* object) const;
    // One pointer per bucket to its object list.
    void GetObjectLists(Array<Array<CoreObject*>*>& lists);
    ObjectManagerBucket* FindClassBucket(const ClassDescriptor* objectClass);
    // False when the function is registered already (whatever its user data).
    bool AddListener(ObjectManagerListenerFunction function, void* userData);

    ClassDescriptor* GetManagedClass() const { return mManagedClass; }
    uint32_t GetChangeCount() const { return mChangeCount; }
    const Array<ObjectManagerBucket>& GetBuckets() const { return mBuckets; }
    ObjectManagerIterator Begin(const ClassDescriptor* filterClass) const
    {
        return ObjectManagerIterator(filterClass, &mBuckets);
    }

protected:
    // Lower bound of the hash among the buckets (unsigned order).
    int FindBucketPosition(uint32_t classHash) const;
    void TellListeners(CoreObject* object, int event);

    ClassDescriptor* mManagedClass;
    uint32_t mChangeCount = 0;
    Array<ObjectManagerBucket> mBuckets;
    Array<ObjectManagerListener> mListeners;
};
