/*
 * Remembers which file each object belongs to, in one tracker shared by the whole program. Each
 * file name is stored once and counted by the objects that use it, and an object's entry holds
 * only the name's index. Setting a file finds or creates the name, then enters the object under
 * it; a name whose last user goes gives its index up for reuse. The static calls do nothing, or
 * return the empty string, while no tracker exists, so Create has to come first.
 */
#include "core/object/ObjectReferenceTracker.h"

#include "base/system/Assert.h"
#include "base/system/Heap.h"
#include "core/object/SerializableObject.h"
#include "host/system/GuestMemory.h"

namespace
{
constinit ObjectReferenceTracker* gTracker = nullptr;
} // namespace

ObjectReferenceTracker::ObjectReferenceTracker() : mFiles(2, 80), mNameIndexes(8, 80) {}

ObjectReferenceTracker::~ObjectReferenceTracker() = default;

void ObjectReferenceTracker::Create()
{
    // An existing tracker is dropped with all its entries.
    Destroy();
    gTracker = new ObjectReferenceTracker();
}

void ObjectReferenceTracker::Destroy()
{
    ObjectReferenceTracker* tracker = gTracker;
    // Cleared before the delete, so that static calls made during the destruction find no tracker.
    gTracker = nullptr;
    delete tracker;
}

void ObjectReferenceTracker::Reset()
{
    Destroy();
    Create();
}

ObjectReferenceTracker* ObjectReferenceTracker::GetInstance()
{
    return gTracker;
}

uint32_t ObjectReferenceTracker::HashObject(const CoreObject* object)
{
    // Engine objects have a guest address, the 32-bit address the hash is made for; anything else (objects on the
    // stack) is hashed by the low half of its host address.
    uint32_t key =
        Heap::Contains(object) ? GuestAddr(object) : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
    return HashObjectAddress(&key);
}

// A new name starts with a use count of 0, so the caller must enter at least one object under it,
// or the name would never be released.
uint32_t ObjectReferenceTracker::FindName(const String& file)
{
    if (const uint32_t* found = mNameIndexes.Find(file))
    {
        return *found;
    }
    uint32_t index;
    if (!mFreeNames.IsEmpty())
    {
        index = mFreeNames.GetLast();
        mFreeNames.RemoveAt(mFreeNames.GetCount() - 1);
        // The count of a reused index is already 0, as ReleaseName frees an index only then.
        mNames[static_cast<int>(index)] = file;
    }
    else
    {
        index = static_cast<uint32_t>(mNames.GetCount());
        mNames.Add(file);
        mNameUses.Add(0);
    }
    mNameIndexes.Insert(file, index);
    return index;
}

void ObjectReferenceTracker::ReleaseName(uint32_t index)
{
    int i = static_cast<int>(index);
    DROVMARK_ASSERT(mNameUses[i] > 0);
    if (--mNameUses[i] > 0)
    {
        return;
    }
    // The index entry goes first, because its key is read from the name that the next step wipes.
    mNameIndexes.Remove(mNames[i]);
    mNames[i] = String();
    mFreeNames.Add(index);
}

// Moving an object from name 0, used once, to the new name 1 frees name 0 and raises name 1 from 0
// to 1. Entering the same name again changes no count.
void ObjectReferenceTracker::Enter(const CoreObject* object, uint32_t name)
{
    bool inserted = false;
    uint32_t* entry = mFiles.FindOrInsert(object, name, &inserted);
    if (!inserted)
    {
        if (*entry == name)
        {
            return;
        }
        uint32_t old = *entry;
        *entry = name;
        ReleaseName(old);
    }
    ++mNameUses[static_cast<int>(name)];
}

void ObjectReferenceTracker::SetFile(const CoreObject* object, const String& file)
{
    if (gTracker != nullptr)
    {
        gTracker->Enter(object, gTracker->FindName(file));
    }
}

void ObjectReferenceTracker::SetFiles(CoreObject* const* objects, int count, const String& file)
{
    // Stopping at an empty list also avoids creating a name that no object uses.
    if (gTracker == nullptr || count <= 0)
    {
        return;
    }
    uint32_t name = gTracker->FindName(file);
    // The objects' slots lie scattered over a table as large as everything loaded: each entry would wait for its
    // memory, so the slots of the objects a few places on are fetched while this one is entered.
    constexpr int kAhead = 8;
    for (int i = 0; i < count; ++i)
    {
        // With 10 objects, entries 8 and 9 are fetched while 0 and 1 are entered; later steps have
        // nothing left to fetch.
        if (i + kAhead < count)
        {
            gTracker->mFiles.Prefetch(objects[i + kAhead]);
        }
        gTracker->Enter(objects[i], name);
    }
}

String ObjectReferenceTracker::Lookup(const CoreObject* object)
{
    if (gTracker == nullptr)
    {
        return String::Empty;
    }
    const uint32_t* name = gTracker->mFiles.Find(object);
    return name != nullptr ? gTracker->mNames[static_cast<int>(*name)] : String::Empty;
}

// Entries are keyed by address, so one left behind would pass its file on to a later object at the
// same address.
void ObjectReferenceTracker::Remove(const CoreObject* object)
{
    if (gTracker == nullptr)
    {
        return;
    }
    const uint32_t* entry = gTracker->mFiles.Find(object);
    if (entry == nullptr)
    {
        return;
    }
    // Copied out, since the entry pointer leads into the table and is no longer valid after the
    // removal.
    uint32_t name = *entry;
    gTracker->mFiles.Remove(object);
    gTracker->ReleaseName(name);
}
