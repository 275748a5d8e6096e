#include "core/object/ObjectReferenceTracker.h"

#include "base/system/Heap.h"
#include "core/object/SerializableObject.h"
#include "host/system/GuestMemory.h"

namespace
{
constinit ObjectReferenceTracker* gTracker = nullptr;
} // namespace

ObjectReferenceTracker::ObjectReferenceTracker() : mFiles(2, 80) {}

ObjectReferenceTracker::~ObjectReferenceTracker() = default;

void ObjectReferenceTracker::Create()
{
    Destroy();
    gTracker = new ObjectReferenceTracker();
}

void ObjectReferenceTracker::Destroy()
{
    ObjectReferenceTracker* tracker = gTracker;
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

void ObjectReferenceTracker::SetFile(const CoreObject* object, const String& file)
{
    if (gTracker == nullptr)
    {
        return;
    }
    *gTracker->mFiles.FindOrInsert(object, String()) = file;
}

String ObjectReferenceTracker::Lookup(const CoreObject* object)
{
    if (gTracker == nullptr)
    {
        return String::Empty;
    }
    const String* file = gTracker->mFiles.Find(object);
    return file != nullptr ? *file : String::Empty;
}

void ObjectReferenceTracker::Remove(const CoreObject* object)
{
    if (gTracker != nullptr)
    {
        gTracker->mFiles.Remove(object);
    }
}
